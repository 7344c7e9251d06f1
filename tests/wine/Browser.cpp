// The archive browser's window as the automation works it; see Browser.h.
#include "Browser.h"

#include <commctrl.h>

#include <fstream>
#include <sstream>

using namespace remote;

namespace drive {

// Locates the window's controls once and then works them through the TBrowser handles, by messages
// posted or sent to the program. The usual path is WaitBrowser, which calls Find, then OpenArchive
// and WaitListed, after which clicks and keys go to the list or table. Posted input returns before
// the program has handled it, so a caller must wait for its effect. The file helpers share no
// state with the window and read what is on disk.
TBrowser Find(HWND main)
{
    TBrowser b{main, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    b.List = Children(main, "ListBox").at(0);
    b.Table = Children(main, "SysListView32").at(0);
    b.Status = Children(main, "msctls_statusbar32").at(0);
    const auto bars = Children(main, "msctls_progress32");
    b.Progress = bars.empty() ? nullptr : bars[0];
    // Edits are told apart by style and parent, and the order of the tests matters: the find box
    // is taken as a direct child of main before the read-only style separates path from
    // destination.
    for (HWND edit : Children(main, "Edit")) {
        const auto style = GetWindowLongW(edit, GWL_STYLE);
        if (GetParent(edit) == b.Table)
            continue; // a row editor
        if (style & ES_MULTILINE)
            b.Memo = edit;
        else if (GetParent(edit) == main)
            b.FindBox = edit;
        else if (style & ES_READONLY)
            b.PathBox = edit;
        else
            b.DestBox = edit;
    }
    // A missing list, table or status bar has already thrown in at(0), so only Memo needs the test
    // here.
    Expect(b.Memo != nullptr, "the window has its list, table, status bar and text pane");
    return b;
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps CR LF as stored; a file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string WithoutCr(std::string text)
{
    std::erase(text, '\r');
    return text;
}

std::vector<std::string> Lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(WithoutCr(line));
    return lines;
}

// relative is empty or ends in a backslash: "docs\" searches folder\docs\* and adds names like
// docs\long.txt. Results are appended, and files is not cleared first.
void FilesBelow(const std::string& folder, const std::string& relative, std::vector<std::string>& files)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Wide(folder + "\\" + relative + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = Narrow(found.cFileName);
        // Following these two entries would recurse without end.
        if (name == "." || name == "..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            FilesBelow(folder, relative + name + "\\", files);
        else
            files.push_back(relative + name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

long long BytesBelow(const std::string& folder)
{
    std::vector<std::string> files;
    FilesBelow(folder, "", files);
    long long total = 0;
    for (const std::string& name : files) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        // The cast comes before the shift because the high part has only 32 bits: high 1 and low 5
        // give 4294967301. A file whose attributes cannot be read adds nothing.
        if (GetFileAttributesExW(Wide(folder + "\\" + name).c_str(), GetFileExInfoStandard, &data))
            total += (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    return total;
}

void OpenArchive(TProgram& program, const TBrowser& b, const std::string& path)
{
    Press(ChildWithText(b.Main, "Button", L"Load ZIP archive"));
    HWND dialog = program.WaitWindow("Open Dialog", "#32770");
    HWND name = GetDlgItem(dialog, 0x47c); // the file name box: cmb13, or edt1 in older layouts
    if (name == nullptr)
        name = GetDlgItem(dialog, 0x480);
    Expect(name != nullptr, "the open dialog \"Open Dialog\" has a file name box");
    SetText(name, Wide(path));
    // Posted, so this returns before the dialog has acted on the path.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

TBrowser WaitBrowser(TProgram& program)
{
    TBrowser b = Find(program.WaitWindow(MainCaption));
    Sleep(500); // the destination default has come
    return b;
}

void WaitListed(const TBrowser& b)
{
    // Any text ends the wait, including one left from an earlier archive.
    if (!WaitFor([&] { return !Text(b.Status).empty(); }, 30000))
        Fail("the status bar never showed the summary");
}

// A double-click on a list item (its place from the item height and the top item).
void DoubleClickItem(const TBrowser& b, int item)
{
    const auto height = static_cast<int>(SendMessageW(b.List, LB_GETITEMHEIGHT, 0, 0));
    const auto top = static_cast<int>(SendMessageW(b.List, LB_GETTOPINDEX, 0, 0));
    // With height 16 and top item 3, item 5 gives y = 2 * 16 + 8 = 40, its middle. The item must
    // be scrolled into view.
    const LPARAM at = MAKELPARAM(10, (item - top) * height + height / 2);
    for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
        PostMessageW(b.List, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, at);
}

// A table row's place on the screen: LVM_GETITEMRECT writes through a pointer,
// which must lie in the table's own process.
RECT RowOnScreen(TProgram& program, HWND table, int row)
{
    auto* there =
        static_cast<RECT*>(VirtualAllocEx(program.Process(), nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE));
    // The message reads which part of the row is wanted from the left field, so the rectangle is
    // written across before it is sent.
    RECT r{LVIR_BOUNDS, 0, 0, 0};
    WriteProcessMemory(program.Process(), there, &r, sizeof r, nullptr);
    SendMessageW(table, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(there));
    ReadProcessMemory(program.Process(), there, &r, sizeof r, nullptr);
    VirtualFreeEx(program.Process(), there, 0, MEM_RELEASE);
    // The two corners are converted as two points, from the table's client coordinates.
    MapWindowPoints(table, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void PressKey(HWND control, WPARAM key)
{
    PostMessageW(control, WM_KEYDOWN, key, 1);
    // Repeat count 1, with the top two bits marking a key that was down and is now released.
    PostMessageW(control, WM_KEYUP, key, 0xC0000001);
}

bool PressChord(HWND control, WPARAM key, bool shift, const std::function<bool()>& done)
{
    const DWORD mine = GetCurrentThreadId();
    const DWORD theirs = GetWindowThreadProcessId(control, nullptr);
    AttachThreadInput(mine, theirs, TRUE);
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    PressKey(control, key);
    // The key is only posted, so the modifiers must stay down until the program has handled it.
    const bool ok = WaitFor(done, 10000);
    // Released while the threads are still attached; otherwise the program would go on seeing Ctrl
    // held.
    keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    AttachThreadInput(mine, theirs, FALSE);
    return ok;
}

} // namespace drive
