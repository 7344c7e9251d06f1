// Delivery through event points and data points, checked at the gate.
#include "core/Points.h"

#include "core/Runtime.h"

namespace core {

namespace {

// Sends and pulls share this counter, so a chain that mixes both still counts toward one limit on
// its thread.
thread_local int DeliveryDepth = 0;

// Lowers the count on every way out, also when the receiver throws.
struct TDepthGuard {
    TDepthGuard() { ++DeliveryDepth; }
    ~TDepthGuard() { --DeliveryDepth; }
};

} // namespace

void TEvent::Send(TData& value) const
{
    if (!IsLinked() || !DeliveryOpen() || DeliveryDepth >= MaxDeliveryDepth)
        return;
    TDepthGuard depth;
    const TLink link = Link; // the receiver may relink or destroy this point's owner
    (link.Target->*link.Method)(value, link.Index);
}

TData TDataPoint::Pull() const
{
    if (!IsLinked())
        return TData::NoValue();
    // This answer differs from the unlinked one for Read: NoValue lets it fall back to the
    // setting, while the empty value here counts as an answer and ends its search.
    if (!DeliveryOpen() || DeliveryDepth >= MaxDeliveryDepth)
        return TData();
    TDepthGuard depth;
    const TDataLink link = Link;
    if (link.Field != nullptr)
        return TData::FromText(link.Target->*link.Field);
    TData out;
    (link.Target->*link.Getter)(out, link.Index);
    return out;
}

std::string TTextInput::Read(TData& request) const
{
    if (IsLinked()) {
        TData pulled = Pull();
        if (pulled.Kind != TDataKind::NoValue)
            return pulled.ToText();
    }
    if (!Setting.empty())
        return Setting;
    if (request.HasValue()) {
        // The text is taken first, because Consume replaces the request with its next chained
        // value.
        std::string text = request.ToText();
        request.Consume();
        return text;
    }
    return {};
}

} // namespace core
