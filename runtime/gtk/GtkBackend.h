// The GTK 4 backend. This header stays free of GTK types, so programs install the
// backend without seeing a native type.
#pragma once
#include "elements/Backend.h"

#include <memory>
#include <string_view>

namespace ui {

// Opens the display; false when there is none. Call once, before CreateGtkBackend.
// programName names the program to the desktop; iconName is the themed icon of its
// windows.
bool InitGtk(std::string_view programName, std::string_view iconName);
std::unique_ptr<TBackend> CreateGtkBackend();

} // namespace ui
