// ArrayEnum: walk an array forward.
#include "elements/wvArrayEnum.h"

void TWVArrayEnum::doEnum(core::TData&, uint16_t)
{
    core::TData pulled = Array.Pull();
    if (pulled.Kind != core::TDataKind::Array || pulled.Array == nullptr)
        return;
    core::TData item;
    // Item checks its bounds at each step: a receiver may change the list as we go.
    for (int32_t k = 0; pulled.Array->Item(k, item); ++k)
        onItem.Send(item);
}
