// What the backend checks share: one printed line per check, the native window of
// a control, a few turns of the loop. The browsing checks live in BrowseCheck.cpp.
#pragma once
#include "win32/Win32Backend.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace check {

void Check(bool ok, const std::string& what);
HWND Hwnd(ui::THandle control);
void Pump(keel::TMessageLoop& loop);

// Lists, tables and edit boxes as the archive browser uses them: picked rows, header
// clicks, activation, shortcuts, the find box, context menus, accessible names, the
// question dialog. Screenshots go to shots (a Windows path; empty: none).
// The data that rows dragged out of a table give a drop target (CF_HDROP), read
// directly and through a drag with the mouse, in a table made inside main.
void CheckDragOut(ui::TWin32Backend& backend, keel::TMessageLoop& loop, ui::THandle main);
void CheckBrowsing(ui::TWin32Backend& backend, keel::TMessageLoop& loop, const std::string& shots);

} // namespace check
