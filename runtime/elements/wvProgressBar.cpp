// ProgressBar: range, position, marquee.
#include "elements/wvProgressBar.h"

#include <algorithm>
#include <limits>

namespace {
// Keeps position, range and marquee state in fields, so values that arrive before the control
// exists are not lost. Each point stores its value first and calls the backend only once the
// control is realized; AfterRealize then hands over what was stored. Integers are clamped rather
// than cut to 32 bits: 3000000000 becomes 2147483647, not a negative number.
int32_t ToInt32(const core::TData& value)
{
    const int64_t n = value.ToInt();
    return static_cast<int32_t>(
        std::clamp<int64_t>(n, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
} // namespace

void TWVProgressBar::doPosition(core::TData& value, uint16_t)
{
    Pos = ToInt32(value);
    if (Realized())
        UseBackend().SetProgressPosition(Handle(), Pos);
}

void TWVProgressBar::doMax(core::TData& value, uint16_t)
{
    RangeMax = ToInt32(value);
    if (Realized())
        UseBackend().SetProgressRange(Handle(), RangeMax);
}

void TWVProgressBar::doStateMarquee(core::TData& value, uint16_t)
{
    // The kind is tested before Int, so only an integer value can stop the movement.
    Moving = !(value.Kind == core::TDataKind::Integer && value.Int == 0);
    if (Realized())
        UseBackend().SetProgressMarquee(Handle(), Moving);
}

ui::TControlDesc TWVProgressBar::Desc() const
{
    ui::TControlDesc desc;
    desc.Kind = ui::TControlKind::ProgressBar;
    return desc;
}

void TWVProgressBar::AfterRealize()
{
    ui::TBackend& backend = UseBackend();
    backend.SetProgressRange(Handle(), RangeMax);
    backend.SetProgressPosition(Handle(), Pos);
    if (Moving)
        backend.SetProgressMarquee(Handle(), true);
}
