// Alignment layout.
#include "elements/Layout.h"

#include <algorithm>

namespace ui {

// Each placed child shrinks the free space by its kept dimension plus one margin. In a 100 by 100
// client at 0, 0 with margin 4, a Top child of height 20 gets {4, 4, 92, 20}, a Left child of
// width 30 then gets {4, 28, 30, 68}, and a Client child {38, 28, 58, 68}.
std::vector<TRect> LayoutAligned(TRect client, int margin, const std::vector<TLayoutItem>& items)
{
    std::vector<TRect> out(items.size());
    // The space still free; sizes never go below 0.
    int left = client.Left + margin;
    int top = client.Top + margin;
    int right = client.Left + client.Width - margin;
    int bottom = client.Top + client.Height - margin;
    auto width = [&] { return std::max(right - left, 0); };
    auto height = [&] { return std::max(bottom - top, 0); };

    for (size_t i = 0; i < items.size(); ++i) {
        const TLayoutItem& item = items[i];
        const int h = item.Bounds.Height;
        if (item.Align == TAlign::Top) {
            out[i] = {left, top, width(), h};
            top += h + margin;
        } else if (item.Align == TAlign::Bottom) {
            out[i] = {left, bottom - h, width(), h};
            bottom -= h + margin;
        }
    }
    // Heights here span the final top and bottom, so this loop must follow the one above.
    for (size_t i = 0; i < items.size(); ++i) {
        const TLayoutItem& item = items[i];
        const int w = item.Bounds.Width;
        if (item.Align == TAlign::Left) {
            out[i] = {left, top, w, height()};
            left += w + margin;
        } else if (item.Align == TAlign::Right) {
            out[i] = {right - w, top, w, height()};
            right -= w + margin;
        }
    }
    // Client takes no space away, so two such children get the same rectangle.
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].Align == TAlign::Client)
            out[i] = {left, top, width(), height()};
        else if (items[i].Align == TAlign::None)
            out[i] = items[i].Bounds;
    }
    return out;
}

} // namespace ui
