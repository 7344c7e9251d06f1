// Placement of aligned child controls inside a parent's client area.
//   Passes, each in creation order: top and bottom children, then left and right,
//   then client. Each takes its edge of the space still free; Margin lies between
//   the parent's edges and the children and between neighbours. Top/bottom keep
//   their height, left/right their width; client takes what is left; Align None
//   keeps its own bounds.
#pragma once
#include "elements/Backend.h"

#include <cstdint>
#include <vector>

namespace ui {

enum class TAlign : uint8_t { None = 0, Left = 1, Top = 2, Right = 3, Bottom = 4, Client = 5 };

struct TLayoutItem {
    TAlign Align = TAlign::None;
    TRect Bounds; // the child's own bounds (only the kept dimension counts when aligned)
};

// The bounds of each item, in the items' order.
std::vector<TRect> LayoutAligned(TRect client, int margin, const std::vector<TLayoutItem>& items);

} // namespace ui
