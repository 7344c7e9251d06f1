// A memo's text in a fixed-pitch font: the memo's own font, made fixed-pitch.
#include "win32/Native.h"
#include "win32/Win32Backend.h"

#include <map>

namespace ui {

namespace {

// The fixed-pitch form of a font, made once per font and kept for the process.
HFONT FixedPitchOf(HFONT font)
{
    static std::map<HFONT, HFONT> made;
    if (auto it = made.find(font); it != made.end())
        return it->second;
    LOGFONTW shape{};
    if (font == nullptr || GetObjectW(font, sizeof shape, &shape) == 0)
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof shape, &shape);
    shape.lfWidth = 0;
    shape.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    wcscpy_s(shape.lfFaceName, L"Courier New");
    HFONT fixed = CreateFontIndirectW(&shape);
    if (fixed == nullptr)
        fixed = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
    made.emplace(font, fixed);
    return fixed;
}

} // namespace

void TWin32Backend::SetFixedPitch(THandle memo, bool fixed)
{
    if (memo->Kind != TControlKind::Memo || fixed == memo->FixedPitch)
        return;
    memo->FixedPitch = fixed;
    if (fixed)
        memo->Font = reinterpret_cast<HFONT>(SendMessageW(memo->Hwnd, WM_GETFONT, 0, 0));
    HFONT font = fixed ? FixedPitchOf(memo->Font) : memo->Font;
    SendMessageW(memo->Hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

} // namespace ui
