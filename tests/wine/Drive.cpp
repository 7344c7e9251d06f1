// The automation: drives unzipview.exe and unzipdemo.exe through window messages as
// a user would, and checks what their windows show and what lands on disk.
//   drive view  EXE FOLDER   FOLDER holds sample.zip, names.txt (its file entries in
//                            order, '\' separators) and src\ (the files it was made of)
//   drive info  EXE FOLDER   "/ih": the information box and no main window
//   drive demo  EXE FOLDER   the embedded archive is listed at start
//   drive close EXE FOLDER   closing during an extraction of FOLDER\large.zip (made of
//                            FOLDER\large-src\) ends the program and leaves no partial file
//   drive second EXE FOLDER  FOLDER\second.zip (made of FOLDER\second-src\, its file
//                            entries in FOLDER\second-names.txt) chosen after
//                            FOLDER\large.zip replaces it in list, table and status bar
//   drive dialog EXE FOLDER  the open dialog's filters and empty name box; cancelled, then
//                            FOLDER\library.jar (a copy of sample.zip) typed into it opens
//   drive drop  EXE FOLDER   FOLDER\sample.zip dropped on the text pane opens; the pane is
//                            read-only and Tab leaves it
//   drive cancel EXE FOLDER  Cancel and Escape during the extraction of FOLDER\big.zip (one
//                            entry of 2,000 MiB), Escape in a row's edit boxes, and the
//                            window closed inside the entry
//   drive unicode EXE FOLDER FOLDER\Архив Ελληνικά 中文\пример.zip (entries with UTF-8 names,
//                            each holding "text of " and its name) opens through the open
//                            dialog, list and table show the names, each entry's text shows,
//                            and UnZipAll writes them below FOLDER\Выход 出力
//   drive password EXE FOLDER password_check.exe: the dialog masks, shows and masks again,
//                            Enter answers OK with what was typed, Escape cancels; the
//                            answers land in FOLDER\password.txt
//   drive bench EXE ZIP      time of ZIP to the summary and until list and table hold every
//                            entry, the window's longest answer time and the program's
//                            peak memory
//   drive browse EXE FOLDER  header clicks, the find box, the folder view (BrowseScenario.cpp)
//   drive extract|cancel-picked|test|properties|open|settings EXE FOLDER
//                            the commands on picked entries and the settings (ActionsScenario.cpp)
//   drive shot  EXE ZIP      opens ZIP, shows its third entry, screenshot browser.png
//                            beside ZIP (the picture in the README)
// FOLDER also receives the screenshots (through the script that runs us).
#include "Browser.h"
#include "Remote.h"

#include <commctrl.h>
// GetProcessMemoryInfo from kernel32 (Windows 7 on), not from psapi.dll
#define PSAPI_VERSION 2
#include <psapi.h>
#include <shellapi.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

using namespace remote;
using namespace drive;

namespace {

int ViewScenario(const std::string& exe, const std::string& folder)
{
    const std::vector<std::string> names = Lines(folder + "\\names.txt");
    TProgram program(exe, "");
    TBrowser b = Find(program.WaitWindow(MainCaption));

    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring fallback = std::wstring(temp) + L"UnZIPTMP";
    Expect(WaitFor([&] { return Text(b.DestBox) == fallback; }, 5000),
           "the destination box shows the temporary folder + UnZIPTMP");

    OpenArchive(program, b, folder + "\\sample.zip");
    WaitListed(b);
    Expect(Text(b.PathBox) == Wide(folder + "\\sample.zip"), "the path box shows the chosen archive");
    // the table shows new rows a few times a second: they come just after the summary
    const int rows = int(names.size());
    Expect(WaitFor([&] { return Count(b.List) == rows && Count(b.Table) == rows; }, 2000),
           "one list item and one table row per file entry (" + std::to_string(names.size()) + ")");
    for (size_t k = 0; k < names.size(); ++k) {
        if (ListBoxItem(b.List, int(k)) != Wide(names[k]) ||
            Cell(program.Process(), b.Table, int(k), 4) != Wide(names[k]))
            Fail("item " + std::to_string(k) + " is not " + names[k]);
    }
    Expect(true, "list items and table names follow the archive's order");
    Expect(Text(b.Status).find(L"sample.zip") != std::wstring::npos, "the status bar summary names the archive");

    // Selecting names with the keyboard shows each entry in the text pane.
    for (size_t k = 0; k < std::min<size_t>(names.size(), 3); ++k) {
        Key(b.List, VK_DOWN);
        const std::string expected = WithoutCr(ReadFile(folder + "\\src\\" + names[k]));
        if (!WaitFor([&] { return WithoutCr(Narrow(Text(b.Memo))) == expected; }, 5000))
            Fail("the text pane does not show " + names[k]);
    }
    Expect(true, "the arrow keys select entries and the text pane shows their content");

    // In-place editing of the first table row changes only what the table shows.
    Key(b.Table, VK_DOWN);
    const int row = static_cast<int>(SendMessageW(b.Table, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    Key(b.Table, VK_RETURN);
    std::vector<HWND> editors;
    WaitFor([&] { return (editors = Children(b.Table, "Edit")).size() == 5; }, 5000);
    Expect(row >= 0 && editors.size() == 5, "Enter on a table row opens one edit box per cell");
    SetText(editors[4], L"edited in place");
    Key(editors[4], VK_RETURN);
    Expect(WaitFor([&] { return Children(b.Table, "Edit").empty(); }, 5000) &&
               Cell(program.Process(), b.Table, row, 4) == L"edited in place" &&
               ListBoxItem(b.List, row) == Wide(names[size_t(row)]),
           "Enter writes the cells back into the table, and only there");

    // Extract everything into a typed folder.
    const std::string out = folder + "\\out";
    SetText(b.DestBox, Wide(out));
    Press(ChildWithText(b.Main, "Button", L"UnZipAll to folder"));
    Expect(WaitFor([&] { return SendMessageW(b.Progress, PBM_GETRANGE, FALSE, 0) == 1000; }, 10000),
           "the progress bar counts thousandths of the bytes: its maximum becomes 1000");
    auto allWritten = [&] {
        for (const std::string& name : names)
            if (ReadFile(out + "\\" + name) != ReadFile(folder + "\\src\\" + name))
                return false;
        return true;
    };
    Expect(WaitFor(allWritten, 30000), "every entry is written below the typed folder, byte for byte");
    Expect(WaitFor([&] { return SendMessageW(b.Progress, PBM_GETPOS, 0, 0) == 0; }, 10000),
           "the progress bar returns to 0 at the end");

    Screenshot(folder, "unzipview", b.Main);
    PostMessageW(b.Main, WM_CLOSE, 0, 0);
    Expect(program.WaitExit() == 0, "closing the window ends the program");
    return 0;
}

int CloseScenario(const std::string& exe, const std::string& folder)
{
    TProgram program(exe, "");
    const TBrowser b = WaitBrowser(program);
    OpenArchive(program, b, folder + "\\large.zip");
    WaitListed(b);
    const std::string out = folder + "\\interrupted";
    SetText(b.DestBox, Wide(out));
    Press(ChildWithText(b.Main, "Button", L"UnZipAll to folder"));
    std::vector<std::string> written;
    Expect(WaitFor(
               [&] {
                   written.clear();
                   FilesBelow(out, "", written);
                   return written.size() >= 50;
               },
               30000),
           "the extraction has begun");
    const auto asked = std::chrono::steady_clock::now();
    PostMessageW(b.Main, WM_CLOSE, 0, 0);
    const int code = program.WaitExit(10000);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    Expect(code == 0, "closing during the extraction ends the program (" + std::to_string(ms.count()) + " ms)");
    written.clear();
    FilesBelow(out, "", written);
    int partial = 0;
    for (const std::string& name : written)
        if (ReadFile(out + "\\" + name) != ReadFile(folder + "\\large-src\\" + name))
            ++partial;
    std::printf("     %zu files were written before the window closed\n", written.size());
    Expect(partial == 0, "no partial file is left behind (" + std::to_string(partial) + " differ from their source)");
    return 0;
}

// The summary's counts as the status bar writes them: "Folder count - 6  FileCount - 3 000".
std::wstring SummaryCounts(int folders, int files)
{
    auto grouped = [](int n) {
        std::string digits = std::to_string(n);
        for (int at = int(digits.size()) - 3; at > 0; at -= 3)
            digits.insert(size_t(at), " ");
        return digits;
    };
    return Wide("Folder count - " + grouped(folders) + "  FileCount - " + grouped(files));
}

// Sizes and date of the archive's first entry from its local header (the sizes are
// below 1 Kb): the cells its table row shows before the name.
std::vector<std::wstring> FirstRowCells(const std::string& zip, const std::string& date)
{
    const std::string bytes = ReadFile(zip);
    Expect(bytes.size() > 30 && bytes.compare(0, 4, "PK\x03\x04") == 0, zip + " starts with a local header");
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t k = 4; k-- > 0;)
            v = v << 8 | static_cast<unsigned char>(bytes[at + k]);
        return v;
    };
    const uint32_t packed = u32(18), size = u32(22);
    Expect(size > 0 && size < 1024 && packed <= size, "the first entry is below 1 Kb and does not grow");
    return {Wide(date), Wide(std::to_string(size) + " Byte"), Wide(std::to_string(packed) + " Byte"),
            Wide(std::to_string(100 - packed * 100 / size) + "%")};
}

int SecondScenario(const std::string& exe, const std::string& folder)
{
    const std::vector<std::string> names = Lines(folder + "\\second-names.txt");
    const int rows = int(names.size());
    std::set<std::string> folders; // of files: the status bar counts no other
    for (const std::string& name : names)
        if (const size_t slash = name.find_last_of('\\'); slash != std::string::npos)
            folders.insert(name.substr(0, slash));
    const std::string large = folder + "\\large.zip", second = folder + "\\second.zip";
    // run.sh gives the second archive's files this date
    std::vector<std::wstring> firstRow = FirstRowCells(second, "29.02.2024  13:05:08");
    firstRow.push_back(Wide(names[0]));

    TProgram program(exe, "");
    const TBrowser b = WaitBrowser(program);
    auto openLarge = [&] {
        OpenArchive(program, b, large);
        // the list follows the table's rows: it fills just after the summary
        Expect(
            WaitFor([&] { return Text(b.Status).find(SummaryCounts(6, 3000)) == 0 && Count(b.List) == 3000; }, 30000),
            "the large archive is listed: 3 000 names in 6 folders");
    };
    // Chooses the second archive in the dialog and checks that it alone is shown.
    auto openSecond = [&] {
        OpenArchive(program, b, second);
        WaitFor([&] { return Text(b.Status).find(SummaryCounts(int(folders.size()), rows)) == 0; }, 30000);
        const std::wstring status = Text(b.Status);
        Expect(status.find(SummaryCounts(int(folders.size()), rows)) == 0 && status.ends_with(Wide(second)) &&
                   Text(b.PathBox) == Wide(second),
               "the status bar counts and names only the second archive: " + Narrow(status));
        Sleep(1000); // rows of the first archive, were any still to come, would be shown by now
        Expect(Count(b.List) == rows && Count(b.Table) == rows,
               "list and table hold " + std::to_string(rows) + " items, only the second archive's (" +
                   std::to_string(Count(b.List)) + " and " + std::to_string(Count(b.Table)) + ")");
        for (int k = 0; k < rows; ++k)
            if (ListBoxItem(b.List, k) != Wide(names[size_t(k)]) ||
                Cell(program.Process(), b.Table, k, 4) != Wide(names[size_t(k)]))
                Fail("item " + std::to_string(k) + " is not " + names[size_t(k)]);
        Expect(true, "list items and table names are the second archive's, in its order");
        for (int column = 0; column < 5; ++column)
            if (const std::wstring cell = Cell(program.Process(), b.Table, 0, column); cell != firstRow[size_t(column)])
                Fail("table cell 0," + std::to_string(column) + " is " + Narrow(cell) + ", not " +
                     Narrow(firstRow[size_t(column)]));
        Expect(true, "the first row shows the first entry's date, sizes, ratio and name");
        Expect(SendMessageW(b.List, LB_GETTOPINDEX, 0, 0) == 0 && SendMessageW(b.Table, LVM_GETTOPINDEX, 0, 0) == 0,
               "list and table show their first row");
    };

    // At once, while the table may still be taking the large archive's rows.
    openLarge();
    std::printf("     the table had %d rows of the large archive when the second was chosen\n", Count(b.Table));
    openSecond();
    // Again once the large archive fills the table, scrolled to its end as a user would.
    openLarge();
    Expect(WaitFor([&] { return Count(b.Table) == 3000; }, 10000), "the table shows the large archive's 3 000 rows");
    SendMessageW(b.List, LB_SETTOPINDEX, 2999, 0);
    SendMessageW(b.Table, LVM_ENSUREVISIBLE, 2999, FALSE);
    Expect(SendMessageW(b.Table, LVM_GETTOPINDEX, 0, 0) > 2900 && Cell(program.Process(), b.Table, 2999, 1) == L"8 Kb",
           "scrolled to the large archive's last row");
    openSecond();

    for (int k = 0; k < rows; ++k) {
        Key(b.List, VK_DOWN);
        const std::string expected = WithoutCr(ReadFile(folder + "\\second-src\\" + names[size_t(k)]));
        if (!WaitFor([&] { return WithoutCr(Narrow(Text(b.Memo))) == expected; }, 5000))
            Fail("the text pane does not show " + names[size_t(k)]);
    }
    Expect(true, "selecting each name shows its text from the second archive");
    Screenshot(folder, "unzipview-second", b.Main);
    PostMessageW(b.Main, WM_CLOSE, 0, 0);
    Expect(program.WaitExit() == 0, "closing the window ends the program");
    return 0;
}

// The Linux path of a file that wine shows under drive Z:.
std::string LinuxPath(const std::string& path)
{
    std::string linux = path.starts_with("Z:") || path.starts_with("z:") ? path.substr(2) : path;
    for (char& c : linux)
        if (c == '\\')
            c = '/';
    return linux;
}

POINT CentreOf(HWND control)
{
    RECT r{};
    GetWindowRect(control, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

int DialogScenario(const std::string& exe, const std::string& folder)
{
    TProgram program(exe, "");
    const TBrowser b = WaitBrowser(program);
    Press(ChildWithText(b.Main, "Button", L"Load ZIP archive"));
    HWND dialog = program.WaitWindow("Open Dialog", "#32770");
    HWND types = GetDlgItem(dialog, 0x470); // the file type box: cmb1
    Expect(types != nullptr, "the open dialog has a file type box");
    std::vector<std::wstring> filters;
    for (int k = 0; k < SendMessageW(types, CB_GETCOUNT, 0, 0); ++k) {
        std::wstring text(size_t(SendMessageW(types, CB_GETLBTEXTLEN, k, 0)) + 1, L'\0');
        text.resize(size_t(SendMessageW(types, CB_GETLBTEXT, k, reinterpret_cast<LPARAM>(text.data()))));
        filters.push_back(text);
    }
    const std::wstring zipTypes = L"ZIP archives (*.zip, *.jar, *.war, *.ear, *.apk, *.aar, *.whl, *.epub, *.docx, "
                                  L"*.xlsx, *.pptx, *.odt, *.ods, *.odp, *.xpi, *.cbz)";
    Expect(filters == std::vector<std::wstring>{zipTypes, L"All files (*)"},
           "the file types: the ZIP-based formats, then all files (" + std::to_string(filters.size()) + ")");
    HWND name = GetDlgItem(dialog, 0x47c);
    if (name == nullptr)
        name = GetDlgItem(dialog, 0x480);
    Expect(name != nullptr && Text(name).empty(), "no file name is proposed: \"" + Narrow(Text(name)) + "\"");
    Sleep(500);
    Screenshot(folder, "unzipview-open-dialog", dialog);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    Expect(WaitFor([&] { return !IsWindow(dialog); }, 5000) && Text(b.PathBox).empty() && Count(b.List) == 0,
           "cancelling the dialog changes nothing");

    OpenArchive(program, b, folder + "\\library.jar");
    WaitListed(b);
    Expect(Text(b.PathBox) == Wide(folder + "\\library.jar") &&
               Count(b.List) == int(Lines(folder + "\\names.txt").size()),
           "a typed .jar path opens: the path box shows it and its names are listed");
    PostMessageW(b.Main, WM_CLOSE, 0, 0);
    Expect(program.WaitExit() == 0, "closing the window ends the program");
    return 0;
}

int DropScenario(const std::string& exe, const std::string& folder)
{
    const std::vector<std::string> names = Lines(folder + "\\names.txt");
    TProgram program(exe, "");
    const TBrowser b = WaitBrowser(program);
    Expect((GetWindowLongW(b.Memo, GWL_STYLE) & ES_READONLY) != 0, "the text pane is read-only");
    Expect((GetWindowLongW(b.Main, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0, "the window takes dropped files");

    // Dropped on the text pane: the window opens it, the pane takes nothing.
    const std::string archive = folder + "\\sample.zip";
    DropFile(folder, LinuxPath(archive), CentreOf(b.Memo));
    Expect(WaitFor([&] { return Count(b.List) == int(names.size()); }, 10000) && Text(b.PathBox) == Wide(archive),
           "the dropped archive is listed (" + std::to_string(Count(b.List)) +
               " names) and the path box shows it: " + Narrow(Text(b.PathBox)) + " " + Narrow(Text(b.Memo)));
    Expect(Text(b.Memo).empty(), "the text pane does not take the dropped file's name");

    // Typing does nothing in the pane; Tab moves the focus on.
    Key(b.List, VK_DOWN);
    const std::string first = WithoutCr(ReadFile(folder + "\\src\\" + names[0]));
    Expect(WaitFor([&] { return WithoutCr(Narrow(Text(b.Memo))) == first; }, 5000), "the first entry is shown");
    PostMessageW(b.Memo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    PostMessageW(b.Memo, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    Expect(WaitFor([&] { return FocusOf(b.Main) == b.Memo; }, 5000), "a click puts the focus in the text pane");
    for (wchar_t c : std::wstring(L"typed"))
        PostMessageW(b.Memo, WM_CHAR, c, 1);
    PressKey(b.Memo, VK_BACK);
    PressKey(b.Memo, VK_TAB);
    Expect(WaitFor([&] { return FocusOf(b.Main) != b.Memo && FocusOf(b.Main) != nullptr; }, 5000),
           "Tab moves the focus out of the text pane");
    Expect(WithoutCr(Narrow(Text(b.Memo))) == first, "typing does not change the text pane");
    Screenshot(folder, "unzipview-dropped", b.Main);
    PostMessageW(b.Main, WM_CLOSE, 0, 0);
    Expect(program.WaitExit() == 0, "closing the window ends the program");
    return 0;
}

int CancelScenario(const std::string& exe, const std::string& folder)
{
    TProgram program(exe, "");
    const TBrowser b = WaitBrowser(program);
    OpenArchive(program, b, folder + "\\big.zip");
    WaitListed(b);
    HWND cancel = ChildWithText(b.Main, "Button", L"Cancel");
    Expect(cancel != nullptr && !IsWindowVisible(cancel), "Cancel is hidden before an extraction");
    const std::string out = folder + "\\cancelled";
    SetText(b.DestBox, Wide(out));
    auto extract = [&] {
        Press(ChildWithText(b.Main, "Button", L"UnZipAll to folder"));
        Expect(
            WaitFor([&] { return IsWindowVisible(cancel) && SendMessageW(b.Progress, PBM_GETPOS, 0, 0) > 0; }, 10000),
            "Cancel shows while the extraction runs, and the bar moves");
    };
    auto stopped = [&] {
        std::vector<std::string> files;
        const bool hidden = WaitFor([&] { return !IsWindowVisible(cancel); }, 10000);
        Sleep(300);
        FilesBelow(out, "", files);
        return hidden && files.empty();
    };

    extract();
    RECT bar{}, button{}, box{};
    GetWindowRect(b.Progress, &bar);
    GetWindowRect(cancel, &button);
    GetWindowRect(b.PathBox, &box);
    Expect(button.right <= bar.left && button.left >= box.right && button.top == bar.top,
           "Cancel sits in the archive row between the path box and the bar, covering neither");
    Screenshot(folder, "unzipview-extracting", b.Main);
    Press(cancel);
    Expect(stopped(), "Cancel stops the extraction; the entry being written leaves no file");
    Screenshot(folder, "unzipview-cancelled", b.Main);

    // Escape in a table row's edit boxes closes them, and only that.
    Key(b.List, VK_DOWN);
    Key(b.Table, VK_DOWN);
    Key(b.Table, VK_RETURN);
    std::vector<HWND> editors;
    WaitFor([&] { return (editors = Children(b.Table, "Edit")).size() == 5; }, 5000);
    Expect(editors.size() == 5, "Enter on a table row opens its edit boxes");
    extract();
    PressKey(editors[0], VK_ESCAPE);
    Expect(WaitFor([&] { return Children(b.Table, "Edit").empty(); }, 5000), "Escape closes the edit boxes");
    Sleep(200);
    Expect(IsWindowVisible(cancel) && BytesBelow(out) < (2000ll << 20), "and the extraction goes on");
    PressKey(b.List, VK_ESCAPE);
    Expect(stopped(), "Escape in the window cancels the extraction");

    // Closed inside the entry: the window goes at once, the program soon after.
    extract();
    Expect(WaitFor([&] { return BytesBelow(out) > (100ll << 20); }, 10000), "100 MiB of the entry are written");
    const auto asked = std::chrono::steady_clock::now();
    PostMessageW(b.Main, WM_CLOSE, 0, 0);
    WaitFor([&] { return !IsWindowVisible(b.Main); }, 10000);
    const auto gone = std::chrono::steady_clock::now();
    const int code = program.WaitExit(10000);
    const auto ended = std::chrono::steady_clock::now();
    auto ms = [&](auto at) { return std::chrono::duration_cast<std::chrono::milliseconds>(at - asked).count(); };
    Expect(ms(gone) < 100,
           "closed inside the entry, the window is gone within 100 ms (" + std::to_string(ms(gone)) + " ms)");
    Expect(code == 0, "and the program ends (after " + std::to_string(ms(ended)) + " ms)");
    std::vector<std::string> files;
    FilesBelow(out, "", files);
    Expect(files.empty(), "the entry it was writing leaves no file");
    return 0;
}

int InfoScenario(const std::string& exe, const std::string& folder)
{
    TProgram program(exe, "/ih");
    HWND box = program.WaitWindow("Weaver Info", "#32770");
    // "Сделано в Weaver." whatever the ANSI code page
    const std::wstring expected = L"\x0421\x0434\x0435\x043b\x0430\x043d\x043e \x0432 Weaver.";
    bool found = false;
    for (HWND text : Children(box, "Static"))
        found = found || Text(text) == expected;
    Expect(found, "\"/ih\" shows the information box with its text");
    Expect(!program.HasWindow(MainCaption), "and no main window");
    std::string name = exe.substr(exe.find_last_of("\\/") + 1);
    name.resize(name.size() - 4); // without ".exe"
    Screenshot(folder, "infobox-" + name, box);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    Expect(program.WaitExit() == 0, "closing the box ends the program");
    return 0;
}

int DemoScenario(const std::string& exe, const std::string& folder)
{
    TProgram program(exe, "");
    TBrowser b = Find(program.WaitWindow(MainCaption));
    WaitListed(b);
    const int n = Count(b.List);
    Expect(n > 0 && WaitFor([&] { return Count(b.Table) == n; }, 2000),
           "the embedded archive is listed: " + std::to_string(n) + " entries");
    for (int k = 0; k < n; ++k)
        if (Cell(program.Process(), b.Table, k, 4) != ListBoxItem(b.List, k))
            Fail("table row " + std::to_string(k) + " does not describe list item " + std::to_string(k));
    Expect(true, "table row k describes list item k");
    bool shown = false;
    for (int k = 0; k < std::min(n, 5) && !shown; ++k) {
        Key(b.List, VK_DOWN);
        shown = WaitFor([&] { return !Text(b.Memo).empty(); }, 2000);
    }
    Expect(shown, "selecting a name shows its content");
    Screenshot(folder, "unzipdemo", b.Main);
    PostMessageW(b.Main, WM_CLOSE, 0, 0);
    Expect(program.WaitExit() == 0, "closing the window ends the program");
    return 0;
}

int BenchScenario(const std::string& exe, const std::string& zip)
{
    TProgram program(exe, "");
    const TBrowser b = WaitBrowser(program);
    OpenArchive(program, b, zip);
    const auto start = std::chrono::steady_clock::now();
    // Meanwhile a second thread asks the window for an answer every few milliseconds.
    std::atomic<bool> listed{false};
    std::atomic<long long> longest{0};
    std::thread probe([&] {
        while (!listed) {
            const auto asked = std::chrono::steady_clock::now();
            DWORD_PTR answer = 0;
            SendMessageTimeoutW(b.Main, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer);
            const auto us =
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - asked);
            longest = std::max<long long>(longest, us.count());
            Sleep(5);
        }
    });
    // The summary is shown; then listed: list and table hold every entry.
    WaitFor([&] { return !Text(b.Status).empty(); }, 120000);
    const auto summary =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    WaitFor([&] { return Count(b.List) == Count(b.Table); }, 120000);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    listed = true;
    probe.join();
    Sleep(500); // the rows in sight are drawn
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    const double peakMb = GetProcessMemoryInfo(program.Process(), &memory, sizeof memory)
                              ? static_cast<double>(memory.PeakWorkingSetSize) / (1024 * 1024)
                              : -1;
    std::printf("summary after %lld ms; listed %d entries (%d table rows) in %lld ms; longest answer to a message "
                "%.1f ms; peak memory %.1f MB\n",
                static_cast<long long>(summary.count()), Count(b.List), Count(b.Table),
                static_cast<long long>(ms.count()), longest / 1000.0, peakMb);
    PostMessageW(b.Main, WM_CLOSE, 0, 0);
    program.WaitExit();
    return 0;
}

int ShotScenario(const std::string& exe, const std::string& zip)
{
    TProgram program(exe, "");
    const TBrowser b = WaitBrowser(program);
    OpenArchive(program, b, zip);
    WaitListed(b);
    for (int k = 0; k < 3; ++k)
        Key(b.List, VK_DOWN);
    Sleep(500);
    Screenshot(zip.substr(0, zip.find_last_of("\\/")), "browser", b.Main);
    PostMessageW(b.Main, WM_CLOSE, 0, 0);
    return program.WaitExit() == 0 ? 0 : 1;
}

// The folder and the names of the archive with UTF-8 names (made by tests/wine/run.sh).
const std::wstring UnicodeFolder = L"\u0410\u0440\u0445\u0438\u0432 \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac "
                                   L"\u4e2d\u6587";                              // Архив Ελληνικά 中文
const std::wstring UnicodeArchive = L"\u043f\u0440\u0438\u043c\u0435\u0440.zip"; // пример.zip
const std::wstring UnicodeOut = L"\u0412\u044b\u0445\u043e\u0434 \u51fa\u529b";  // Выход 出力
const std::vector<std::wstring> UnicodeNames = {
    L"\u20ac_for_Dollar.txt",                                        // €_for_Dollar.txt
    L"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.txt",         // Ελληνικά.txt
    L"\u65e5\u672c\u8a9e.txt",                                       // 日本語.txt
    L"\u043f\u0430\u043f\u043a\u0430\\\u0444\u0430\u0439\u043b.txt", // папка\файл.txt
};

// A whole file read through the wide calls (the name may be any Unicode).
std::optional<std::string> ReadWide(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::string bytes;
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0)
        bytes.append(buffer, n);
    CloseHandle(file);
    return bytes;
}

std::string Utf8Of(const std::wstring& text)
{
    std::string out(text.size() * 3, '\0');
    out.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                       out.data(), static_cast<int>(out.size()), nullptr, nullptr)));
    return out;
}

int UnicodeScenario(const std::string& exe, const std::string& folder)
{
    TProgram program(exe, "");
    const TBrowser b = WaitBrowser(program);
    const std::wstring archive = Wide(folder) + L"\\" + UnicodeFolder + L"\\" + UnicodeArchive;
    Press(ChildWithText(b.Main, "Button", L"Load ZIP archive"));
    HWND dialog = program.WaitWindow("Open Dialog", "#32770");
    HWND name = GetDlgItem(dialog, 0x47c);
    if (name == nullptr)
        name = GetDlgItem(dialog, 0x480);
    Expect(name != nullptr, "the open dialog has a file name box");
    SetText(name, archive);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    WaitListed(b);
    Expect(Text(b.PathBox) == archive, "the path box shows the archive's Cyrillic, Greek and CJK path");
    Expect(Text(b.Status).find(UnicodeArchive) != std::wstring::npos, "the status bar names the archive");
    const int rows = int(UnicodeNames.size());
    Expect(WaitFor([&] { return Count(b.List) == rows && Count(b.Table) == rows; }, 2000),
           "one list item and one table row per entry");
    for (int k = 0; k < rows; ++k)
        Expect(ListBoxItem(b.List, k) == UnicodeNames[size_t(k)] &&
                   Cell(program.Process(), b.Table, k, 4) == UnicodeNames[size_t(k)],
               "list item and table name " + std::to_string(k) + " are the entry's UTF-8 name");
    for (int k = 0; k < rows; ++k) {
        Key(b.List, VK_DOWN);
        const std::wstring expected = L"text of " + UnicodeNames[size_t(k)];
        Expect(WaitFor([&] { return Text(b.Memo) == expected; }, 5000),
               "the text pane shows entry " + std::to_string(k) + "'s UTF-8 text");
    }
    Screenshot(folder, "unzipview-unicode", b.Main);

    const std::wstring out = Wide(folder) + L"\\" + UnicodeOut;
    SetText(b.DestBox, out);
    Press(ChildWithText(b.Main, "Button", L"UnZipAll to folder"));
    auto allWritten = [&] {
        for (const std::wstring& entry : UnicodeNames)
            if (ReadWide(out + L"\\" + entry) != Utf8Of(L"text of " + entry))
                return false;
        return true;
    };
    Expect(WaitFor(allWritten, 30000), "every entry is written under its own name below the Cyrillic and CJK folder");
    PostMessageW(b.Main, WM_CLOSE, 0, 0);
    Expect(program.WaitExit() == 0, "closing the window ends the program");
    return 0;
}

std::string Hex(const std::string& bytes)
{
    static const char Digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += Digits[c >> 4];
        out += Digits[c & 15];
    }
    return out;
}

HWND PasswordEntry(HWND dialog)
{
    const std::vector<HWND> edits = Children(dialog, "Edit");
    Expect(edits.size() == 1, "the dialog has one entry");
    return edits[0];
}

int PasswordScenario(const std::string& exe, const std::string& folder)
{
    const std::string answers = folder + "\\password.txt";
    DeleteFileW(Wide(answers).c_str());
    TProgram program(exe, "\"" + answers + "\"");
    const std::wstring typed = L"\u041f\u0430\u0440\u043e\u043b\u044c 1\u20ac"; // Пароль 1€

    HWND dialog = program.WaitWindow("Encrypted entry", "#32770");
    HWND entry = PasswordEntry(dialog);
    Expect(ChildWithText(dialog, "Static",
                         L"Password for \u0441\u0435\u043a\u0440\u0435\u0442.txt in \u6587\u6863.zip:") != nullptr,
           "the prompt names the entry and the archive");
    Expect((GetWindowLongW(entry, GWL_STYLE) & ES_PASSWORD) != 0 && FocusOf(dialog) == entry,
           "the entry is a password box and has the focus");
    const auto dot = SendMessageW(entry, EM_GETPASSWORDCHAR, 0, 0);
    Expect(dot != 0, "the entry shows dots");
    for (const wchar_t c : typed)
        SendMessageW(entry, WM_CHAR, c, 1);
    Screenshot(folder, "password-masked", dialog);
    HWND show = ChildWithText(dialog, "Button", L"&Show password");
    Press(show);
    Expect(WaitFor([&] { return SendMessageW(entry, EM_GETPASSWORDCHAR, 0, 0) == 0; }, 5000),
           "\"Show password\" shows the text");
    Screenshot(folder, "password-shown", dialog);
    Press(show);
    Expect(WaitFor([&] { return SendMessageW(entry, EM_GETPASSWORDCHAR, 0, 0) == dot; }, 5000),
           "unticking it shows dots again");
    // Enter in the entry: the dialog manager presses the default button, OK.
    PostMessageW(entry, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(entry, WM_KEYUP, VK_RETURN, 0xC0000001);
    Expect(WaitFor([&] { return !IsWindow(dialog); }, 5000), "Enter closes the dialog");

    dialog = program.WaitWindow("Encrypted entry", "#32770");
    entry = PasswordEntry(dialog);
    SendMessageW(entry, WM_CHAR, L'x', 1);
    PostMessageW(entry, WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageW(entry, WM_KEYUP, VK_ESCAPE, 0xC0000001);
    Expect(program.WaitExit() == 0, "Escape closes the second dialog and the program ends");
    const std::vector<std::string> got = Lines(answers);
    const std::vector<std::string> expected = {"password " + Hex(Utf8Of(typed)), "cancelled"};
    Expect(got == expected, "OK sent the typed text as UTF-8, Escape sent cancel (got: " +
                                (got.empty() ? std::string("nothing") : got[0]) + ")");
    return 0;
}

// secret.zip, which 7-Zip encrypted with AES-256 under "right": the password
// dialog comes for its entry, a wrong answer brings it back, the right one shows
// the text, and UnZipAll writes the entry with the password known.
int SecretScenario(const std::string& exe, const std::string& folder)
{
    TProgram program(exe, "");
    const TBrowser b = WaitBrowser(program);
    OpenArchive(program, b, folder + "\\secret.zip");
    WaitListed(b);
    // the first entry, secret.txt; posted, as the dialog that it opens keeps the
    // program inside its handler
    PressKey(b.List, VK_DOWN);
    for (const wchar_t* answer : {L"wrong", L"right"}) {
        HWND dialog = program.WaitWindow("Password", "#32770");
        Expect(ChildWithText(dialog, "Static",
                             std::wstring(answer[0] == L'w' ? L"" : L"Wrong password. ") +
                                 L"Password for secret.txt in secret.zip:") != nullptr,
               "the dialog asks for secret.txt's password");
        HWND entry = PasswordEntry(dialog);
        for (const wchar_t* c = answer; *c != 0; ++c)
            SendMessageW(entry, WM_CHAR, *c, 1);
        Screenshot(folder, answer[0] == L'w' ? "unzipview-password" : "unzipview-password-again", dialog);
        PostMessageW(entry, WM_KEYDOWN, VK_RETURN, 1);
        PostMessageW(entry, WM_KEYUP, VK_RETURN, 0xC0000001);
        Expect(WaitFor([&] { return !IsWindow(dialog); }, 5000), "Enter closes the dialog");
    }
    Expect(WaitFor([&] { return Text(b.Memo).starts_with(L"The decrypted text."); }, 5000),
           "the text pane shows the decrypted text");
    Screenshot(folder, "unzipview-decrypted", b.Main);

    const std::wstring out = Wide(folder) + L"\\secret-out";
    SetText(b.DestBox, out);
    Press(ChildWithText(b.Main, "Button", L"UnZipAll to folder"));
    Expect(WaitFor([&] { return ReadWide(out + L"\\secret.txt") == "The decrypted text.\n"; }, 30000),
           "UnZipAll writes the decrypted entry without asking again");
    PostMessageW(b.Main, WM_CLOSE, 0, 0);
    Expect(program.WaitExit() == 0, "closing the window ends the program");
    return 0;
}

} // namespace

int main()
{
    // The arguments as UTF-8, whatever the ANSI code page.
    int argc = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(Narrow(wide[i]));
    LocalFree(wide);
    const std::vector<std::string>& argv = arguments;
    if (argc != 4) {
        std::printf(
            "usage: drive view|dialog|drop|cancel|info|demo|close|second|unicode|password|secret|browse|argument|"
            "extract|cancel-picked|test|properties|open|settings|bench|shot EXE FOLDER-or-ZIP\n");
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "view")
        return ViewScenario(argv[2], argv[3]);
    if (mode == "info")
        return InfoScenario(argv[2], argv[3]);
    if (mode == "demo")
        return DemoScenario(argv[2], argv[3]);
    if (mode == "dialog")
        return DialogScenario(argv[2], argv[3]);
    if (mode == "drop")
        return DropScenario(argv[2], argv[3]);
    if (mode == "cancel")
        return CancelScenario(argv[2], argv[3]);
    if (mode == "close")
        return CloseScenario(argv[2], argv[3]);
    if (mode == "second")
        return SecondScenario(argv[2], argv[3]);
    if (mode == "unicode")
        return UnicodeScenario(argv[2], argv[3]);
    if (mode == "password")
        return PasswordScenario(argv[2], argv[3]);
    if (mode == "browse")
        return BrowseScenario(argv[2], argv[3]);
    if (mode == "argument")
        return ArgumentScenario(argv[2], argv[3]);
    if (mode == "secret")
        return SecretScenario(argv[2], argv[3]);
    if (mode == "extract")
        return ExtractPickedScenario(argv[2], argv[3]);
    if (mode == "cancel-picked")
        return CancelPickedScenario(argv[2], argv[3]);
    if (mode == "test")
        return TestScenario(argv[2], argv[3]);
    if (mode == "properties")
        return PropertiesScenario(argv[2], argv[3]);
    if (mode == "open")
        return OpenEntryScenario(argv[2], argv[3]);
    if (mode == "settings")
        return SettingsScenario(argv[2], argv[3]);
    if (mode == "bench")
        return BenchScenario(argv[2], argv[3]);
    if (mode == "shot")
        return ShotScenario(argv[2], argv[3]);
    std::printf("unknown mode %s\n", mode.c_str());
    return 2;
}
