// Construction, text and integer forms, and chaining of TData.
#include "core/Data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace core {

TData TData::FromInt(int64_t value)
{
    TData d;
    d.Kind = TDataKind::Integer;
    d.Int = value;
    return d;
}

TData TData::FromText(std::string_view value)
{
    TData d;
    d.Kind = TDataKind::Text;
    d.Str = value;
    return d;
}

std::string_view TData::TextView(std::string& scratch) const
{
    if (Kind == TDataKind::Text)
        return Str;
    scratch = ToText();
    return scratch;
}

// The old text buffer is moved aside before the reset, because assigning a fresh TData would drop
// its capacity. The reset also clears the other fields and lets go of the chain.
void TData::SetText(std::string_view value)
{
    std::string buffer = std::move(Str);
    *this = TData();
    Kind = TDataKind::Text;
    Str = std::move(buffer);
    Str.assign(value);
}

TData TData::FromText(std::string&& value)
{
    TData d;
    d.Kind = TDataKind::Text;
    d.Str = std::move(value);
    return d;
}

TData TData::FromReal(double value)
{
    TData d;
    d.Kind = TDataKind::Real;
    d.Real = value;
    return d;
}

TData TData::FromStream(keel::TStream* stream)
{
    TData d;
    d.Kind = TDataKind::Stream;
    d.Stream = stream;
    return d;
}

TData TData::FromArray(TArray* array)
{
    TData d;
    d.Kind = TDataKind::Array;
    d.Array = array;
    return d;
}

TData TData::FromRows(TRows rows)
{
    TData d;
    d.Kind = TDataKind::Rows;
    d.Rows = std::move(rows);
    // A null list becomes an empty one, since ToText dereferences Rows without checking it.
    if (!d.Rows)
        d.Rows = std::make_shared<TVectorRows>(std::vector<std::string>());
    return d;
}

TData TData::NoValue()
{
    TData d;
    d.Kind = TDataKind::NoValue;
    return d;
}

static std::string FormatReal(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    char buffer[64];
    // 15 significant digits hide the binary noise of values like 0.1 + 0.2.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    if (ec != std::errc())
        return {};
    return std::string(buffer, end);
}

std::string TData::TakeText()
{
    if (Kind != TDataKind::Text)
        return ToText();
    std::string taken = std::move(Str);
    // A moved-from string has unspecified content, so the clear is what guarantees the empty text.
    Str.clear();
    return taken;
}

std::string TData::ToText() const
{
    switch (Kind) {
    case TDataKind::Integer:
        return std::to_string(Int);
    case TDataKind::Text:
        return Str;
    case TDataKind::Real:
        return FormatReal(Real);
    case TDataKind::Rows:
        return Rows->Text();
    default:
        return {};
    }
}

int64_t TData::ToInt() const
{
    switch (Kind) {
    case TDataKind::Integer:
        return Int;
    case TDataKind::Real: {
        // NaN would pass through clamp unchanged, and casting it to an integer is undefined.
        if (std::isnan(Real))
            return 0;
        // Casting a double beyond the range is undefined too, so 1e19 is clamped and gives
        // 9200000000000000000.
        constexpr double limit = 9.2e18; // inside int64_t's range
        return static_cast<int64_t>(std::clamp(std::trunc(Real), -limit, limit));
    }
    case TDataKind::Text: {
        std::string_view s = Str;
        // from_chars accepts a leading minus but not a plus.
        if (!s.empty() && s.front() == '+')
            s.remove_prefix(1);
        int64_t n = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
        // The whole text must be one number that fits: 12a, a leading space or an overflow gives
        // 0, not a partial result.
        if (ec != std::errc() || end != s.data() + s.size() || s.empty())
            return 0;
        return n;
    }
    default:
        return 0;
    }
}

// The walk ends at a node that copies may share. With a chain already present, those copies see
// the new value too; without one, only this value gets it.
void TData::Append(TData value)
{
    TData* last = this;
    while (last->Next)
        last = last->Next.get();
    last->Next = std::make_shared<TData>(std::move(value));
}

void TData::Consume()
{
    if (!Next) {
        *this = TData();
        return;
    }
    TData next = *Next; // copy first: assigning releases the chain that holds it
    *this = std::move(next);
}

} // namespace core
