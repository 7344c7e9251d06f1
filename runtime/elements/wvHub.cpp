// Hub: one value out to several receivers.
#include "elements/wvHub.h"

void TWVHub::doEvent1(core::TData& value, uint16_t)
{
    for (int k = 0; k < OutCount && k < MaxOut; ++k) {
        core::TData copy = value; // a receiver may consume or change its value
        Events[k]->Send(copy);
    }
}
