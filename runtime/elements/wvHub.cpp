// Hub: one value out to several receivers.
#include "elements/wvHub.h"

void TWVHub::doEvent1(core::TData& value, uint16_t)
{
    const int last = (OutCount < MaxOut ? OutCount : MaxOut) - 1;
    for (int k = 0; k <= last; ++k) {
        if (!Events[k]->IsLinked())
            continue;
        if (k == last) {
            // Nobody reads the value after the last receiver: it takes the value
            // itself, as over a direct link, and a text of megabytes is not copied.
            Events[k]->Send(value);
            return;
        }
        core::TData copy = value; // a receiver may consume or change its value
        Events[k]->Send(copy);
    }
}
