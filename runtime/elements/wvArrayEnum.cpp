// ArrayEnum: walk an array forward.
#include "elements/wvArrayEnum.h"

#include "keel/Application.h"

void TWVArrayEnum::doEnum(core::TData&, uint16_t)
{
    core::TData pulled = Array.Pull();
    if (pulled.Kind != core::TDataKind::Array || pulled.Array == nullptr)
        return;
    keel::TApplication* app = keel::TApplication::Instance();
    const bool pump = app != nullptr && app->IsUiThread();
    core::TData item;
    // Item checks its bounds at each step: a receiver, or what runs while messages
    // are processed, may change the list as we go.
    for (int32_t k = 0; pulled.Array->Item(k, item); ++k) {
        onItem.Send(item);
        if (pump && (k + 1) % 100 == 0)
            app->ProcessMessages();
    }
}
