// Browsing unzipview as a user: header clicks sort the table both ways and the list
// follows; Ctrl+F shows the find box, typing narrows the rows and the status bar
// says how many are shown, Escape hides it and shows every row again; Ctrl+D
// switches to the folder view, a double-click opens a folder and BackSpace goes up.
#include "Browser.h"

#include <commctrl.h>

#include <algorithm>

using namespace remote;

namespace drive {

namespace {

constexpr int NameColumn = 4;

std::vector<std::wstring> TableNames(TProgram& program, const TBrowser& b)
{
    std::vector<std::wstring> names;
    for (int k = 0; k < Count(b.Table); ++k)
        names.push_back(Cell(program.Process(), b.Table, k, NameColumn));
    return names;
}

std::vector<std::wstring> ListNames(const TBrowser& b)
{
    std::vector<std::wstring> names;
    for (int k = 0; k < Count(b.List); ++k)
        names.push_back(ListBoxItem(b.List, k));
    return names;
}

// A click on a column's header, where the user would click: past the columns before it.
void ClickHeader(const TBrowser& b, int column)
{
    auto header = reinterpret_cast<HWND>(SendMessageW(b.Table, LVM_GETHEADER, 0, 0));
    int x = 12;
    for (int c = 0; c < column; ++c)
        x += static_cast<int>(SendMessageW(b.Table, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
    RECT r{};
    GetClientRect(header, &r);
    const LPARAM at = MAKELPARAM(x, r.bottom / 2);
    PostMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(header, WM_LBUTTONUP, 0, at);
}

bool Contains(const std::wstring& text, const wchar_t* part)
{
    return text.find(part) != std::wstring::npos;
}

} // namespace

int BrowseScenario(const std::string& exe, const std::string& folder)
{
    std::vector<std::wstring> names;
    for (const std::string& name : Lines(folder + "\\names.txt"))
        names.push_back(Wide(name));
    const int rows = static_cast<int>(names.size());
    TProgram program(exe, "");
    const TBrowser b = WaitBrowser(program);
    Expect(b.FindBox != nullptr && !IsWindowVisible(b.FindBox), "the find box is there, hidden");
    OpenArchive(program, b, folder + "\\sample.zip");
    WaitListed(b);
    Expect(WaitFor([&] { return Count(b.List) == rows && Count(b.Table) == rows; }), "the archive is listed");

    // The name column's header: up, then down; the list shows the table's order.
    std::vector<std::wstring> ascending = names;
    std::sort(ascending.begin(), ascending.end(),
              [](const std::wstring& x, const std::wstring& y) { return lstrcmpiW(x.c_str(), y.c_str()) < 0; });
    std::vector<std::wstring> descending(ascending.rbegin(), ascending.rend());
    for (const auto* order : {&ascending, &descending}) {
        ClickHeader(b, NameColumn);
        Expect(WaitFor([&] { return TableNames(program, b) == *order && ListNames(b) == *order; }, 5000),
               order == &ascending ? "a click on the name header sorts the table by name, the list follows"
                                   : "a second click sorts it the other way");
    }
    Screenshot(folder, "unzipview-sorted", b.Main);

    // A right-click on a row picks it (the list follows) and opens the menu; its sixth
    // item, "Find…", shows the find box. (Wine keeps a menu's items from other
    // processes: the screenshot shows them, the backend checks read them.)
    const RECT row = RowOnScreen(program, b.Table, 1);
    PostMessageW(b.Table, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(b.Table),
                 MAKELPARAM((row.left + row.right) / 4, (row.top + row.bottom) / 2));
    HWND menu = nullptr;
    Expect(WaitFor([&] { return (menu = FindWindowW(L"#32768", nullptr)) != nullptr && IsWindowVisible(menu); }, 5000),
           "a right-click on a table row opens the context menu");
    RECT around{}, place{};
    GetWindowRect(b.Main, &around);
    GetWindowRect(menu, &place);
    UnionRect(&around, &around, &place);
    Screenshot(folder, "unzipview-menu", around);
    Expect(ListBoxItem(b.List, static_cast<int>(SendMessageW(b.List, LB_GETCARETINDEX, 0, 0))) == descending[1] &&
               SendMessageW(b.List, LB_GETSELCOUNT, 0, 0) == 1,
           "the row under the click is picked, in the list too");
    for (int k = 0; k < 6; ++k)
        PressKey(menu, VK_DOWN);
    PressKey(menu, VK_RETURN);
    Expect(WaitFor([&] { return IsWindowVisible(b.FindBox) && FocusOf(b.Main) == b.FindBox; }, 5000),
           "its Find item shows the find box");
    PressKey(b.FindBox, VK_ESCAPE);
    Expect(WaitFor([&] { return !IsWindowVisible(b.FindBox); }, 5000), "Escape hides it");

    // Ctrl+F shows the find box with the focus; typing narrows the rows.
    Expect(PressChord(b.List, 'F', false, [&] { return IsWindowVisible(b.FindBox) && FocusOf(b.Main) == b.FindBox; }),
           "Ctrl+F shows the find box and puts the focus in it");
    SetText(b.FindBox, L"read");
    Expect(WaitFor([&] {
               return TableNames(program, b) == std::vector<std::wstring>{L"readme.txt"} && Count(b.List) == 1 &&
                      Contains(Text(b.Status), L"1 of 4 entries");
           }),
           "typing \"read\" shows only readme.txt, and the status bar says 1 of 4 entries");
    SetText(b.FindBox, L"*.TXT");
    Expect(WaitFor([&] { return Count(b.Table) == rows && Contains(Text(b.Status), L"4 of 4 entries"); }),
           "a pattern picks the names it matches");
    SetText(b.FindBox, L"docs\\*");
    Expect(WaitFor([&] { return Count(b.Table) == 2 && Contains(Text(b.Status), L"2 of 4 entries"); }),
           "a pattern with a folder picks that folder's entries");
    Screenshot(folder, "unzipview-find", b.Main);
    PressKey(b.FindBox, VK_ESCAPE);
    Expect(WaitFor([&] {
               return !IsWindowVisible(b.FindBox) && Count(b.Table) == rows && !Contains(Text(b.Status), L" of ") &&
                      FocusOf(b.Main) == b.List;
           }),
           "Escape hides the find box, shows every row again and gives the focus to the list");

    // Ctrl+D: the folder view of the top folder; a double-click opens a folder,
    // BackSpace goes up, Ctrl+D again shows every row.
    Expect(PressChord(b.List, 'D', false, [&] { return Contains(Text(b.Status), L"Folder /   2 of 4 entries"); }),
           "Ctrl+D switches to the folder view of the top folder");
    std::vector<std::wstring> top = TableNames(program, b);
    Expect(top.size() == 3 && std::count(top.begin(), top.end(), L"docs\\") == 1 &&
               std::count(top.begin(), top.end(), L"readme.txt") == 1 && ListNames(b) == top,
           "the top folder shows its subfolder and its two files, in the list too");
    const auto docs = static_cast<int>(std::find(top.begin(), top.end(), L"docs\\") - top.begin());
    DoubleClickItem(b, docs);
    Expect(WaitFor([&] {
               const std::vector<std::wstring> shown = TableNames(program, b);
               return Contains(Text(b.Status), L"Folder docs/") && shown.size() == 3 &&
                      std::count(shown.begin(), shown.end(), L"..") == 1 &&
                      std::count(shown.begin(), shown.end(), L"docs\\long.txt") == 1;
           }),
           "a double-click on the folder opens it: .., its subfolder and its file");
    Screenshot(folder, "unzipview-folder", b.Main);
    PressKey(b.List, VK_BACK);
    Expect(WaitFor([&] { return Contains(Text(b.Status), L"Folder /   ") && TableNames(program, b) == top; }),
           "BackSpace goes up to the top folder");
    Expect(PressChord(b.List, 'D', false, [&] { return Count(b.Table) == rows && !Contains(Text(b.Status), L" of "); }),
           "Ctrl+D again shows every entry");
    PostMessageW(b.Main, WM_CLOSE, 0, 0);
    Expect(program.WaitExit() == 0, "the program ends");
    return 0;
}

} // namespace drive

namespace drive {

// drive argument EXE FOLDER: unzipview.exe started with FOLDER\pictures.zip as its
// argument, as "Open with" starts it, lists it; a PNG entry shows as a picture in the
// text pane's place, binary data as a hex view, and text takes the pane back.
int ArgumentScenario(const std::string& exe, const std::string& folder)
{
    TProgram program(exe, "\"" + folder + "\\pictures.zip\"");
    const TBrowser b = WaitBrowser(program);
    WaitListed(b);
    Expect(WaitFor([&] { return Count(b.List) == 3; }), "the archive given as the argument is listed");
    Expect(Text(b.PathBox).find(L"pictures.zip") != std::wstring::npos, "the path box shows it");

    // the picture: a window of its own over the hidden text pane
    Key(b.List, VK_DOWN); // logo.png
    HWND picture = nullptr;
    Expect(WaitFor([&] {
               picture = ChildWithText(b.Main, "QuillonPicture", L"Picture preview");
               return picture != nullptr && IsWindowVisible(picture) && !IsWindowVisible(b.Memo);
           }),
           "a PNG entry shows as a picture in the text pane's place");
    Screenshot(folder, "unzipview-picture.png", b.Main);
    Key(b.List, VK_DOWN); // data.bin
    Expect(
        WaitFor([&] { return IsWindowVisible(b.Memo) && Narrow(Text(b.Memo)).starts_with("00000000  00 01 02 03"); }),
        "binary data shows as a hex view, the picture gone");
    Screenshot(folder, "unzipview-hex.png", b.Main);
    Key(b.List, VK_DOWN); // notes.txt
    Expect(WaitFor([&] { return WithoutCr(Narrow(Text(b.Memo))) == "Plain text.\n"; }), "text shows as text");
    PostMessageW(b.Main, WM_CLOSE, 0, 0);
    Expect(program.WaitExit() == 0, "unzipview ends");
    return 0;
}

} // namespace drive
