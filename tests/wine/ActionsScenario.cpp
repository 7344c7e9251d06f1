// unzipview's commands on picked entries, worked as a user works them: rows picked
// with (Ctrl+)clicks, the keys of the menu, the folder dialog and the question
// before a file is replaced answered with their buttons; what lands on disk, what
// the dialogs say and what comes back after a restart is checked.
#include "Browser.h"

#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <fstream>

using namespace remote;

namespace drive {

namespace {

// Looked for in the dialog's static texts, not in its caption.
const std::wstring PickedFolderTitle = L"Extract selected to folder";

// Handed to MatchDialog through the LPARAM of EnumWindows: Process and Text say what to look for,
// and Found stays null until a window matches.
struct TDialogSearch {
    DWORD Process;
    std::wstring Text;
    HWND Found = nullptr;
};

// An empty part is found in every text, so a search with empty Text accepts any visible dialog of
// the process.
bool Contains(const std::wstring& text, const std::wstring& part)
{
    return text.find(part) != std::wstring::npos;
}

// The texts of a dialog's static controls, one a line: a message box's text, the
// question of the ask dialog, the folder dialog's title.
std::wstring DialogText(HWND dialog)
{
    // Labels without text are left out, so they add no blank line. A label that has line breaks of
    // its own keeps them.
    std::wstring text;
    for (HWND label : Children(dialog, "Static"))
        if (const std::wstring line = Text(label); !line.empty())
            text += (text.empty() ? L"" : L"\n") + line;
    return text;
}

// Called by EnumWindows for each top-level window; FALSE ends the enumeration at the first match.
// The dialog's texts are fetched last, once process, visibility and class fit, so windows of other
// programs are not asked for theirs.
BOOL CALLBACK MatchDialog(HWND hwnd, LPARAM data)
{
    auto& search = *reinterpret_cast<TDialogSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    wchar_t name[64] = {};
    // #32770 is the window class of standard dialogs, message boxes included.
    GetClassNameW(hwnd, name, 64);
    if (owner == search.Process && IsWindowVisible(hwnd) && lstrcmpW(name, L"#32770") == 0 &&
        Contains(DialogText(hwnd), search.Text)) {
        search.Found = hwnd;
        return FALSE;
    }
    return TRUE;
}

struct TWindowCount {
    DWORD Process;
    int Found = 0;
};

// Returns TRUE for every window, since a count has to see them all.
BOOL CALLBACK CountVisible(HWND hwnd, LPARAM data)
{
    auto& count = *reinterpret_cast<TWindowCount*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    count.Found += owner == count.Process && IsWindowVisible(hwnd) ? 1 : 0;
    return TRUE;
}

// Visible top-level windows of the program.
int VisibleWindows(TProgram& program)
{
    TWindowCount count{GetProcessId(program.Process())};
    EnumWindows(CountVisible, reinterpret_cast<LPARAM>(&count));
    return count.Found;
}

// A whole window with the frame wine draws for it.
void ShotWindow(const std::string& folder, const std::string& name, HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    Screenshot(folder, name, r);
}

// Posts the command that a click on OK would send. Posting returns at once, so the wait below can
// watch the dialog go away.
void Close(HWND dialog)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    Expect(WaitFor([&] { return !IsWindow(dialog); }, 5000), "OK closes the dialog");
}

// A left click on a table row, on its first cell, with Ctrl held when `add`.
void ClickRow(TProgram& program, const TBrowser& b, int row, bool add)
{
    // The row's place is known in screen coordinates, but mouse messages carry client coordinates,
    // hence the conversion. The point lies 20 pixels in from the row's left edge and at half its
    // height.
    const RECT r = RowOnScreen(program, b.Table, row);
    POINT at{r.left + 20, (r.top + r.bottom) / 2};
    ScreenToClient(b.Table, &at);
    // Posted messages do not change the keyboard state; the Ctrl key is told through the wParam of
    // the click itself.
    const WPARAM held = add ? MK_CONTROL : 0;
    PostMessageW(b.Table, WM_LBUTTONDOWN, MK_LBUTTON | held, MAKELPARAM(at.x, at.y));
    PostMessageW(b.Table, WM_LBUTTONUP, held, MAKELPARAM(at.x, at.y));
}

// Picks rows as clicks do: the first alone, the others added with Ctrl; the list follows.
void PickRows(TProgram& program, const TBrowser& b, const std::vector<int>& rows)
{
    // The first click comes without Ctrl and so replaces any earlier selection; the later ones add
    // to it.
    for (size_t k = 0; k < rows.size(); ++k)
        ClickRow(program, b, rows[k], k > 0);
    // Equal counts plus each wanted row being selected mean that exactly these rows are picked.
    // For {0, 1, 3} both controls must report 3 selected, and rows 0, 1 and 3 among them.
    // LB_GETSEL gives a negative value on error, so that counts as not selected.
    auto picked = [&] {
        if (SendMessageW(b.Table, LVM_GETSELECTEDCOUNT, 0, 0) != static_cast<LRESULT>(rows.size()) ||
            SendMessageW(b.List, LB_GETSELCOUNT, 0, 0) != static_cast<LRESULT>(rows.size()))
            return false;
        for (int row : rows)
            if (!(SendMessageW(b.Table, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) & LVIS_SELECTED) ||
                SendMessageW(b.List, LB_GETSEL, static_cast<WPARAM>(row), 0) <= 0)
                return false;
        return true;
    };
    Expect(WaitFor(picked, 5000),
           "clicks pick " + std::to_string(rows.size()) + " table rows, and the same items in the list");
}

// Alt+Return as the keyboard sends it: system keys, the Alt bit in their data.
void PressAltReturn(HWND control)
{
    // In the key data, 1 is the repeat count and bit 29 says that Alt is down. The release adds
    // bits 30 and 31: the key was down before and is now going up.
    PostMessageW(control, WM_SYSKEYDOWN, VK_RETURN, 1 | 1 << 29);
    PostMessageW(control, WM_SYSKEYUP, VK_RETURN, 1 | 1 << 29 | 0xC0000000);
}

// The text of a tree view's selected item; TVM_GETITEMW writes through a pointer,
// which must lie in the tree's own process.
std::wstring SelectedTreeItem(TProgram& program, HWND tree)
{
    // The item handle belongs to the other process; here it is only passed back to the tree.
    const auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (item == nullptr)
        return {};
    constexpr size_t Chars = 260;
    // One block in the program's memory holds the request and, right behind it, room for 260
    // characters of text.
    auto* there = static_cast<char*>(VirtualAllocEx(
        program.Process(), nullptr, sizeof(TVITEMW) + Chars * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE));
    TVITEMW request{};
    request.mask = TVIF_TEXT;
    request.hItem = item;
    // An address in the program's process: the tree writes there, and this process must fetch the
    // text with ReadProcessMemory.
    request.pszText = reinterpret_cast<wchar_t*>(there + sizeof(TVITEMW));
    request.cchTextMax = Chars;
    WriteProcessMemory(program.Process(), there, &request, sizeof request, nullptr);
    // Filled with zeros, so that a failed request ends as an empty text.
    std::wstring text(Chars, L'\0');
    if (SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(there)))
        ReadProcessMemory(program.Process(), there + sizeof(TVITEMW), text.data(), Chars * sizeof(wchar_t), nullptr);
    VirtualFreeEx(program.Process(), there, 0, MEM_RELEASE);
    // Cuts the text at its terminating zero; without this the comparison with a folder name would
    // fail on the trailing zeros.
    text.resize(wcsnlen(text.c_str(), Chars));
    return text;
}

// Ctrl+E on the picked rows: the folder dialog.
HWND AskPickedFolder(TProgram& program, const TBrowser& b)
{
    HWND dialog = nullptr;
    // Lives outside the condition below, which may run several times until the dialog shows up.
    TDialogSearch search{GetProcessId(program.Process()), PickedFolderTitle};
    Expect(PressChord(b.Table, 'E', false,
                      [&] {
                          // The first match is kept in both search.Found and dialog; a null handle
                          // means the condition is not met yet.
                          EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
                          return (dialog = search.Found) != nullptr;
                      }),
           "Ctrl+E asks for the folder to extract the picked entries to");
    return dialog;
}

// Ctrl+E on the picked rows; the folder dialog starts in the destination box's
// folder, and OK chooses it.
void ExtractPicked(TProgram& program, const TBrowser& b, const std::string& out)
{
    // For out "C:\picked" the tree has to select the item "picked", the part after the last
    // backslash.
    HWND dialog = AskPickedFolder(program, b);
    // the dialog selects its start folder in its tree (made as the dialog starts)
    const std::wstring name = Wide(out.substr(out.find_last_of('\\') + 1));
    // Declared outside the wait so that the message can tell what was selected last when the
    // expected folder is not reached.
    std::wstring selected;
    // OK takes the folder selected at that moment, so it must not be pressed before the tree has
    // reached the start folder. A dialog without exactly one tree counts as not ready.
    const bool started = WaitFor(
        [&] {
            const std::vector<HWND> trees = Children(dialog, "SysTreeView32");
            selected = trees.size() == 1 ? SelectedTreeItem(program, trees[0]) : std::wstring();
            return selected == name;
        },
        10000);
    Expect(started,
           "the folder dialog starts in the destination box's folder (it selects \"" + Narrow(selected) + "\")");
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // The destination box is compared as well: a closed dialog alone does not show which folder
    // was chosen.
    const bool chosen = WaitFor([&] { return !IsWindow(dialog) && Text(b.DestBox) == Wide(out); }, 5000);
    Expect(chosen, "OK chooses it: " + Narrow(Text(b.DestBox)));
}

// A fresh, empty folder at the top of drive C:. (Wine's folder dialog selects its
// start folder by walking its tree: below drive Z:, and at times below the
// temporary folder, it does not get there and stays on the desktop.)
std::string FreshFolder(const std::string& name)
{
    // CreateDirectoryW fails when the folder exists, so leftovers of an earlier run fail the check
    // here and are not mistaken for extracted files. Each scenario therefore needs a name of its
    // own.
    const std::string path = "C:\\" + name;
    Expect(CreateDirectoryW(Wide(path).c_str(), nullptr) != 0, "a fresh folder " + path + " is made");
    return path;
}

std::string Listed(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// Waits until the list and the table both show the expected number of rows, because the scenarios
// address entries by row number in either control.
TBrowser OpenSample(TProgram& program, const std::string& archive, int rows)
{
    const TBrowser b = WaitBrowser(program);
    OpenArchive(program, b, archive);
    WaitListed(b);
    Expect(WaitFor([&] { return Count(b.List) == rows && Count(b.Table) == rows; }),
           "the archive is listed: " + std::to_string(rows) + " rows");
    return b;
}

// Posts the close request to the main window and expects exit code 0, so a program that ends with
// an error fails its scenario here.
void End(TProgram& program, const TBrowser& b)
{
    PostMessageW(b.Main, WM_CLOSE, 0, 0);
    Expect(program.WaitExit() == 0, "the program ends");
}

} // namespace

// Extracts three of four entries, first cancelling the folder dialog, then for real, then twice
// more over existing files. The steps build on each other: each one starts from the files and the
// status text that the last one left. Line k of names.txt must name the entry in row k.
int ExtractPickedScenario(const std::string& exe, const std::string& folder)
{
    const std::vector<std::string> names = Lines(folder + "\\names.txt");
    TProgram program(exe, "");
    const TBrowser b = OpenSample(program, folder + "\\sample.zip", static_cast<int>(names.size()));
    // the first, second and last of the four files: the third must not come out
    const std::vector<int> rows = {0, 1, 3};
    std::vector<std::string> expected;
    for (int row : rows)
        expected.push_back(names[static_cast<size_t>(row)]);
    // Sorted like the result of written(), so the comparison does not depend on the order in which
    // files are found on disk.
    std::sort(expected.begin(), expected.end());
    const std::string out = FreshFolder("picked");
    // Reads the folder anew at each call, which lets the waits below follow the extraction.
    auto written = [&] {
        std::vector<std::string> files;
        FilesBelow(out, "", files);
        std::sort(files.begin(), files.end());
        return files;
    };
    // the picked files hold the archive's bytes, but for `except`
    auto sameBytes = [&](const std::string& except) {
        // Checks the expected names only; that no other file exists is what comparing written()
        // with expected shows.
        for (const std::string& name : expected)
            if (name != except && ReadFile(out + "\\" + name) != ReadFile(folder + "\\src\\" + name))
                return false;
        return true;
    };

    // Has to come before Ctrl+E, because the folder dialog takes its start folder from this box.
    SetText(b.DestBox, Wide(out));
    PickRows(program, b, rows);
    // Cancel in the folder dialog: nothing is extracted.
    HWND dialog = AskPickedFolder(program, b);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    Expect(WaitFor([&] { return !IsWindow(dialog); }, 5000), "Cancel closes the folder dialog");
    // Nothing signals that an extraction did not start, so one wrongly begun gets half a second to
    // show itself.
    Sleep(500);
    Expect(written().empty() && !Contains(Text(b.Status), L"Extract"), "and nothing is extracted");

    ExtractPicked(program, b, out);
    // A file's name can appear before all of its bytes are there, so the wait asks for both the
    // names and the contents.
    Expect(WaitFor([&] { return written() == expected && sameBytes(""); }),
           "exactly the three picked files are written, byte for byte");
    const bool counted = WaitFor([&] { return Contains(Text(b.Status), L"Extract: 3 files written"); });
    Expect(counted, "the status bar counts them: " + Narrow(Text(b.Status)));

    // Again into the same folder, one of them changed there: one question for all three.
    const std::string changed = out + "\\" + names[0];
    // The temporary stream is closed at the end of this statement, so the four bytes are on disk
    // before the next extraction meets the file.
    std::ofstream(changed, std::ios::binary | std::ios::trunc) << "mine";
    // The order matters: Keep all leaves "mine" in place, so Replace all still finds a changed
    // file to overwrite.
    for (const wchar_t* answer : {L"Keep all", L"Replace all"}) {
        const bool keep = answer[0] == L'K';
        ExtractPicked(program, b, out);
        HWND ask = program.WaitWindow("Replace file?", "#32770");
        const std::wstring question = DialogText(ask);
        Expect(Contains(question, Wide(names[0])) && Contains(question, Wide(out)),
               "the question names the file and the folder: " + Narrow(question));
        // Compared as a whole below, so a missing, extra or reordered button fails the check.
        std::vector<std::wstring> buttons;
        for (HWND button : Children(ask, "Button"))
            buttons.push_back(Text(button));
        Expect(buttons == std::vector<std::wstring>{L"Replace", L"Keep", L"Replace all", L"Keep all"},
               "it offers Replace, Keep, Replace all and Keep all");
        if (keep)
            ShotWindow(folder, "unzipview-ask-replace", ask);
        Press(ChildWithText(ask, "Button", answer));
        // Each round expects another count than the status bar shows from before: 3, then 0, then
        // 3 again. A text left from the previous extraction therefore cannot end the wait.
        const wchar_t* count = keep ? L"Extract: 0 files written" : L"Extract: 3 files written";
        const bool ended = WaitFor([&] { return !IsWindow(ask) && Contains(Text(b.Status), count); });
        Expect(ended, Narrow(answer) + " ends the extraction: " + Narrow(Text(b.Status)));
        // All three files exist already, so without the "all" answer being applied to the rest a
        // second question would appear.
        Expect(!program.HasWindow("Replace file?"), "the question came once");
        if (keep)
            Expect(Contains(Text(b.Status), L"3 kept") && ReadFile(changed) == "mine" && sameBytes(names[0]) &&
                       written() == expected,
                   "Keep all keeps the three files as they were, the changed one too (" + Listed(written()) +
                       "; the changed one holds \"" + ReadFile(changed).substr(0, 40) + "\")");
        else
            Expect(sameBytes("") && written() == expected,
                   "Replace all writes the three again: the changed one has the archive's bytes");
    }
    End(program, b);
    return 0;
}

// Stops an extraction halfway and checks that nothing of the unfinished file remains.
int CancelPickedScenario(const std::string& exe, const std::string& folder)
{
    TProgram program(exe, "");
    const TBrowser b = OpenSample(program, folder + "\\big.zip", 1);
    HWND cancel = ChildWithText(b.Main, "Button", L"Cancel");
    const std::string out = FreshFolder("picked-big");
    SetText(b.DestBox, Wide(out));
    PickRows(program, b, {0});
    ExtractPicked(program, b, out);
    // 100ll << 20 is 104,857,600 bytes. Waiting for more than that shows the writing is under way,
    // while about 1,900 MiB are still to come and leave time to press Cancel.
    Expect(WaitFor([&] { return IsWindowVisible(cancel) && BytesBelow(out) > (100ll << 20); }),
           "the picked entry of 2,000 MiB is being written, Cancel shows");
    Screenshot(folder, "unzipview-picked-extracting", b.Main);
    Press(cancel);
    // The button is visible while the extraction runs, so its disappearance is taken as the end.
    Expect(WaitFor([&] { return !IsWindowVisible(cancel); }, 10000), "Cancel stops the extraction");
    // Gives the program a moment more before the folder is searched for a partial file.
    Sleep(300);
    std::vector<std::string> files;
    FilesBelow(out, "", files);
    Expect(files.empty(), "no partial file is left (" + std::to_string(files.size()) + " files)");
    Expect(Contains(Text(b.Status), L"Extract cancelled: 0 files written"),
           "the status bar says it was cancelled: " + Narrow(Text(b.Status)));
    End(program, b);
    return 0;
}

// Runs the archive test on a sound archive and then, in the same program, on a damaged one with
// the same number of entries. The first report must be closed before the second archive is opened.
int TestScenario(const std::string& exe, const std::string& folder)
{
    const int rows = static_cast<int>(Lines(folder + "\\names.txt").size());
    TProgram program(exe, "");
    const TBrowser b = OpenSample(program, folder + "\\sample.zip", rows);
    // Presses Ctrl+T and returns the result dialog, which the caller has to close.
    auto test = [&] {
        Expect(PressChord(b.List, 'T', false, [&] { return program.HasWindow("Test archive"); }),
               "Ctrl+T tests the archive and shows the result");
        return program.WaitWindow("Test archive", "#32770");
    };
    HWND report = test();
    std::wstring text = DialogText(report);
    // Compared for equality, so the message may hold nothing more than this, and the sample must
    // have exactly four entries.
    Expect(text == L"No errors: 4 entries of sample.zip tested.", "every entry is fine: " + Narrow(text));
    ShotWindow(folder, "unzipview-test", report);
    Close(report);

    // docs/long.txt has a byte of its compressed data flipped
    OpenArchive(program, b, folder + "\\damaged.zip");
    // Both archives have the same number of rows, so the count alone could not tell the new
    // listing from the old one; the name in the status bar does.
    Expect(WaitFor([&] { return Contains(Text(b.Status), L"damaged.zip") && Count(b.Table) == rows; }),
           "the damaged archive is listed");
    report = test();
    text = DialogText(report);
    // The line break before docs\long.txt makes sure that the name begins a line of its own. The
    // other three names must not occur anywhere in the text.
    Expect(text.starts_with(L"1 of 4 entries of damaged.zip failed:") && Contains(text, L"\ndocs\\long.txt: ") &&
               !Contains(text, L"readme.txt") && !Contains(text, L"random.txt") && !Contains(text, L"two lines"),
           "the damaged entry is named, the others not: " + Narrow(text));
    ShotWindow(folder, "unzipview-test-damaged", report);
    Close(report);
    End(program, b);
    return 0;
}

// Compares the properties box with values that zipinfo reported, so the expected numbers do not
// come from the program being tested. Their order in the file is fixed: facts[0] is the method,
// facts[3] the uncompressed size.
int PropertiesScenario(const std::string& exe, const std::string& folder)
{
    // zipinfo's word for the method, CRC, compressed and uncompressed size of docs/long.txt
    const std::vector<std::string> facts = Lines(folder + "\\long-properties.txt");
    Expect(facts.size() == 4, "run.sh wrote zipinfo's values of docs/long.txt");
    // Puts a space between groups of three digits, working from the right so that an insertion
    // does not shift the places still to come. "1234567" becomes "1234 567" at 4 and "1 234 567"
    // at 1; "999" starts at 0 and stays as it is.
    auto grouped = [](std::string digits) {
        for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
            digits.insert(static_cast<size_t>(at), " ");
        return digits;
    };
    const std::vector<std::string> names = Lines(folder + "\\names.txt");
    // The position in names.txt serves as the row number. A name that is not found would give
    // names.size(), one past the last row.
    const int row = static_cast<int>(std::find(names.begin(), names.end(), "docs\\long.txt") - names.begin());
    TProgram program(exe, "");
    const TBrowser b = OpenSample(program, folder + "\\sample.zip", static_cast<int>(names.size()));
    PickRows(program, b, {row});
    PressAltReturn(b.Table);
    HWND box = program.WaitWindow("Properties", "#32770");
    std::vector<std::string> lines;
    {
        std::string line;
        for (const char c : WithoutCr(Narrow(DialogText(box)))) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        // The last line has no line break after it and so is added here.
        lines.push_back(line);
    }
    // True if a line begins with start, ignoring case, so that hex digits match in either form.
    // The length is compared first because std::equal reads start.size() characters of the line.
    // Sizes are looked up with " bytes" at the end, since a bare number would also match a longer
    // one.
    auto has = [&](const std::string& start) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.size() >= start.size() && std::equal(start.begin(), start.end(), l.begin(), [](char a, char b) {
                       return std::tolower(static_cast<unsigned char>(a)) ==
                              std::tolower(static_cast<unsigned char>(b));
                   });
        });
    };
    const std::string all = WithoutCr(Narrow(DialogText(box)));
    Expect(has("Name: docs\\long.txt"), "Alt+Return shows the picked entry's properties: " + all);
    Expect(has("Method: " + facts[0]), "the method is zipinfo's: " + facts[0]);
    Expect(has("CRC-32: " + facts[1]), "the CRC-32 is zipinfo's: " + facts[1]);
    Expect(has("Compressed: " + grouped(facts[2]) + " bytes"), "the compressed size is zipinfo's: " + facts[2]);
    Expect(has("Size: " + grouped(facts[3]) + " bytes"), "the size is zipinfo's: " + facts[3]);
    ShotWindow(folder, "unzipview-properties", box);
    Close(box);
    End(program, b);
    return 0;
}

// Opens one entry with a double-click and another with Return, and learns from the report file
// what the started application was given.
int OpenEntryScenario(const std::string& exe, const std::string& folder)
{
    const std::vector<std::string> names = Lines(folder + "\\names.txt");
    const std::string report = folder + "\\opened.txt";
    TProgram program(exe, "");
    const TBrowser b = OpenSample(program, folder + "\\sample.zip", static_cast<int>(names.size()));
    // Waits for the stand-in's report: the path it was given ends in the entry's
    // file name and holds the entry's bytes.
    auto opened = [&](const std::string& entry, const std::string& how) {
        // The existence of the report is the signal, so an old one must be gone before each
        // attempt.
        Expect(WaitFor([&] { return GetFileAttributesW(Wide(report).c_str()) != INVALID_FILE_ATTRIBUTES; }),
               how + " starts the application registered for .txt");
        const std::string got = ReadFile(report);
        // The first line is the path; everything after the first line break is the content of the
        // opened file.
        const std::string path = got.substr(0, got.find('\n'));
        const std::string name = entry.substr(entry.find_last_of('\\') + 1);
        // The backslash in front makes the whole file name count, not just its ending.
        Expect(path.ends_with("\\" + name) && path.find("quillon-open-") != std::string::npos,
               "with a copy of " + entry + " in a private folder: " + path);
        Expect(got.substr(got.find('\n') + 1) == ReadFile(folder + "\\src\\" + entry), "which holds its bytes");
        // Removed so that the next call waits for a new report and does not read this one again.
        DeleteFileW(Wide(report).c_str());
    };
    // A report left by an earlier run would satisfy the first wait at once.
    DeleteFileW(Wide(report).c_str());
    DoubleClickItem(b, 0);
    opened(names[0], "a double-click on " + names[0]);

    const int row =
        static_cast<int>(std::find(names.begin(), names.end(), "docs\\notes\\two lines.txt") - names.begin());
    // PickRows also confirms the selection in the list, which is where Return is pressed next.
    PickRows(program, b, {row});
    PressKey(b.List, VK_RETURN);
    opened(names[static_cast<size_t>(row)], "Return on " + names[static_cast<size_t>(row)] + " in the list");
    End(program, b);
    return 0;
}

// Starts the program three times on one profile: without settings, with those it saved itself, and
// with an unreadable file. The values seen at the first start are what the third is compared with.
int SettingsScenario(const std::string& exe, const std::string& folder)
{
    // A profile of its own: the first start below has no settings file.
    const std::string appData = folder + "\\settings-profile";
    // Set before the first start, because a process receives its environment when it is created.
    SetEnvironmentVariableW(L"APPDATA", Wide(appData).c_str());
    const std::string settings = appData + "\\Quillon\\unzipview.ini";
    const std::string archive = folder + "\\sample.zip", destination = folder + "\\remembered out";
    auto size = [](HWND window) {
        RECT r{};
        GetWindowRect(window, &r);
        return std::make_pair(r.right - r.left, r.bottom - r.top);
    };
    // The check after the restart tells something only if this differs from the size of the first
    // start.
    const std::pair<LONG, LONG> wanted{900, 560};

    // Declared outside the block, as they are needed again after the damaged file is written.
    std::pair<LONG, LONG> first;
    std::wstring firstDestination;
    {
        TProgram program(exe, "");
        const TBrowser b = WaitBrowser(program);
        // Taken before anything is changed, so they are the program's own defaults.
        first = size(b.Main);
        firstDestination = Text(b.DestBox);
        SetWindowPos(b.Main, nullptr, 0, 0, wanted.first, wanted.second, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Expect(WaitFor([&] { return size(b.Main) == wanted; }, 5000), "the window takes its new size");
        SetText(b.DestBox, Wide(destination));
        OpenArchive(program, b, archive);
        WaitListed(b);
        End(program, b);
    }
    // Looked for after the program has ended, so saving at exit is early enough.
    Expect(GetFileAttributesW(Wide(settings).c_str()) != INVALID_FILE_ATTRIBUTES,
           "the settings are written to %APPDATA%\\Quillon\\unzipview.ini");
    {
        TProgram program(exe, "");
        const TBrowser b = WaitBrowser(program);
        Expect(size(b.Main) == wanted, "after a restart the window has the size it was given (" +
                                           std::to_string(size(b.Main).first) + "x" +
                                           std::to_string(size(b.Main).second) + ")");
        const bool remembered = WaitFor([&] { return Text(b.DestBox) == Wide(destination); }, 5000);
        Expect(remembered, "the destination box shows the last destination: " + Narrow(Text(b.DestBox)));
        // the path box's menu holds the recent archive: its first item opens it again
        RECT box{};
        // WM_CONTEXTMENU carries screen coordinates, unlike the button messages, so the window
        // rectangle is used without conversion.
        GetWindowRect(b.PathBox, &box);
        PostMessageW(b.PathBox, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(b.PathBox),
                     MAKELPARAM(box.left + 40, (box.top + box.bottom) / 2));
        // #32768 is the window class of popup menus. The search is not limited to the program's
        // process, so no other menu may be open.
        HWND menu = nullptr;
        Expect(
            WaitFor([&] { return (menu = FindWindowW(L"#32768", nullptr)) != nullptr && IsWindowVisible(menu); }, 5000),
            "a right-click on the path box opens its menu");
        RECT around{}, place{};
        GetWindowRect(b.Main, &around);
        GetWindowRect(menu, &place);
        // The menu may reach beyond the main window; the picture covers both.
        UnionRect(&around, &around, &place);
        Screenshot(folder, "unzipview-recent", around);
        // A freshly opened menu has no item selected, so Down goes to the first one and Return
        // chooses it.
        PressKey(menu, VK_DOWN);
        PressKey(menu, VK_RETURN);
        WaitListed(b);
        // This start has not been given a path, so the archive's name in the box can come only
        // from the remembered entry.
        Expect(WaitFor([&] { return Text(b.PathBox) == Wide(archive) && Count(b.Table) == 4; }),
               "its first item is the archive opened last, and opens it");
        End(program, b);
    }

    // A damaged settings file: the first view, and no word about it.
    {
        // The surrounding block closes the file before the program starts and reads it.
        std::ofstream garbage(settings, std::ios::binary | std::ios::trunc);
        // The text begins with a zero byte, so its length must be passed along: sizeof noise - 1
        // keeps that byte and drops just the terminator.
        const char noise[] = "\0\xff window.width=zz [destination\n\x01";
        for (int k = 0; k < 1000; ++k)
            garbage << std::string(noise, sizeof noise - 1) << k;
    }
    TProgram program(exe, "");
    const TBrowser b = WaitBrowser(program);
    Expect(WaitFor([&] { return Text(b.DestBox) == firstDestination; }, 5000) && size(b.Main) == first,
           "with a damaged settings file the program starts with the first view's size and destination");
    // Time for an error dialog to come up, since its absence cannot be waited for.
    Sleep(1000);
    // Counts windows of any class, so a message would be noticed whatever its title.
    Expect(VisibleWindows(program) == 1, "and shows no error dialog, only its window");
    End(program, b);
    return 0;
}

} // namespace drive
