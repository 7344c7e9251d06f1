// Checks of the Win32 backend in its own process, run under wine (or on Windows):
// each check drives real controls through the backend and reads them back with
// window messages. Prints one line per check; exits 1 when any failed.
#include "BackendCheck.h"
#include "keel/FileStream.h"
#include "keel/FileSystem.h"
#include "keel/SafeFile.h"
#include "keel/WideText.h"

#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace check {

namespace {
int Failures = 0;
} // namespace

void Check(bool ok, const std::string& what)
{
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    std::fflush(stdout);
    Failures += ok ? 0 : 1;
}

HWND Hwnd(ui::THandle control)
{
    return *reinterpret_cast<HWND*>(control); // the native record starts with its window
}

void Pump(keel::TMessageLoop& loop)
{
    for (int i = 0; i < 5; ++i)
        loop.ProcessMessages();
}

} // namespace check

using namespace check;

namespace {

ui::TWin32Backend* Backend = nullptr;

ui::THandle Make(ui::TControlKind kind, ui::THandle parent, ui::TControlEvents events = {}, std::string text = {})
{
    ui::TControlDesc desc;
    desc.Kind = kind;
    desc.Parent = parent;
    desc.Text = std::move(text);
    desc.Bounds = {0, 0, 300, 200};
    desc.MinWidth = 600;
    desc.MinHeight = 400;
    desc.RowEditing = true;
    return Backend->CreateControl(desc, std::move(events));
}

std::string ItemText(HWND list, int row, int column)
{
    wchar_t buffer[256] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = 256;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return keel::Utf8(buffer);
}

std::string ListBoxText(HWND list, int index)
{
    wchar_t buffer[256] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
    return keel::Utf8(buffer);
}

BOOL CALLBACK CollectEditors(HWND child, LPARAM out)
{
    wchar_t name[32] = {};
    GetClassNameW(child, name, 32);
    if (lstrcmpiW(name, L"Edit") == 0)
        reinterpret_cast<std::vector<HWND>*>(out)->push_back(child);
    return TRUE;
}

} // namespace

// BackendCheck [SHOTS]: SHOTS is the folder for screenshots (through the script that
// runs us); without it none are taken.
int main(int argc, char** argv)
{
    ui::TWin32Backend backend;
    Backend = &backend;
    auto loop = backend.CreateMessageLoop();

    // Main window: the minimum size holds from the first sizing on.
    int closes = 0;
    ui::TControlEvents mainEvents;
    mainEvents.Close = [&] { ++closes; };
    ui::THandle main = Make(ui::TControlKind::MainWindow, nullptr, mainEvents, "Check window");
    ui::TRect first = backend.GetBounds(main);
    Check(first.Width >= 600 && first.Height >= 400, "main window made at least 600 x 400");
    SetWindowPos(Hwnd(main), nullptr, 0, 0, 100, 100, SWP_NOZORDER | SWP_NOMOVE);
    ui::TRect shrunk = backend.GetBounds(main);
    Check(shrunk.Width == 600 && shrunk.Height == 400, "sizing below the minimum stops at 600 x 400");
    backend.SetBounds(main, {10, 10, 1024, 400});
    backend.SetVisible(main, true);
    PostMessageW(Hwnd(main), WM_CLOSE, 0, 0);
    Pump(*loop);
    Check(closes == 1 && IsWindow(Hwnd(main)), "closing reports Close and leaves the window to its element");

    // Edit: no Change for the first text, one per SetText.
    int changes = 0;
    ui::TControlEvents editEvents;
    editEvents.Change = [&] { ++changes; };
    ui::THandle edit = Make(ui::TControlKind::Edit, main, editEvents, "first");
    Check(changes == 0 && backend.GetText(edit) == "first", "an edit box reports no Change for its first text");
    backend.SetText(edit, "second");
    Check(changes == 1 && backend.GetText(edit) == "second", "SetText reports one Change");

    // Texts are UTF-8: each kind of control shows them as UTF-16 and gives back the
    // same bytes; a byte that is no UTF-8 shows as U+FFFD.
    struct TTextCase {
        const char* What;
        std::string Utf8;
        std::wstring Shown;
    };
    const TTextCase texts[] = {
        {"Cyrillic, Greek and CJK",
         "\xD0\x90\xD1\x80\xD1\x85\xD0\xB8\xD0\xB2 \xCE\x95\xCE\xBB \xE4\xB8\xAD\xE6\x96\x87",
         L"\u0410\u0440\u0445\u0438\u0432 \u0395\u03bb \u4e2d\u6587"},
        {"a character beyond the BMP", "\xF0\x9F\x93\xA6 box", L"\U0001F4E6 box"},
        {"bytes that are no UTF-8",
         "a\xFF"
         "b\xC3",
         L"a\ufffdb\ufffd"},
    };
    ui::THandle texts1 = Make(ui::TControlKind::Edit, main);
    ui::THandle items = Make(ui::TControlKind::ListBox, main);
    for (const TTextCase& t : texts) {
        backend.SetText(texts1, t.Utf8);
        wchar_t shown[64] = {};
        GetWindowTextW(Hwnd(texts1), shown, 64);
        const bool valid = t.Shown.find(L'\ufffd') == std::wstring::npos;
        Check(shown == t.Shown && (!valid || backend.GetText(texts1) == t.Utf8),
              (std::string("an edit box shows UTF-8 as UTF-16 and gives it back: ") + t.What).c_str());
        backend.SetListItems(items, {t.Utf8});
        Pump(*loop);
        wchar_t item[64] = {};
        SendMessageW(Hwnd(items), LB_GETTEXT, 0, reinterpret_cast<LPARAM>(item));
        Check(item == t.Shown, (std::string("a list item shows UTF-8: ") + t.What).c_str());
    }
    backend.DestroyControl(items);
    backend.DestroyControl(texts1);

    // File names are UTF-8: a file named in Cyrillic and CJK is written and read under
    // that name; a name that is no UTF-8 is refused, not written under another one.
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        const std::string root = keel::Utf8(temp) + "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0 \xE6\x96\x87"; // папка 文
        const std::wstring wideRoot = std::wstring(temp) + L"\u043f\u0430\u043f\u043a\u0430 \u6587";
        keel::CreateFolder(root);
        keel::TDestination destination(root);
        keel::TSafeFile file(destination, "\xE6\x97\xA5\xE6\x9C\xAC.txt"); // 日本.txt
        file.Write("abc", 3);
        const bool committed = file.Commit(true);
        keel::TFileStream back(root + "\\\xE6\x97\xA5\xE6\x9C\xAC.txt", keel::TFileMode::OpenRead);
        char bytes[4] = {};
        Check(committed && GetFileAttributesW((wideRoot + L"\\\u65e5\u672c.txt").c_str()) != INVALID_FILE_ATTRIBUTES &&
                  back.Read(bytes, 3) == 3 && std::string(bytes) == "abc",
              "a file named in UTF-8 is written and read under its Unicode name");
        keel::TSafeFile bad(destination, "bad\xFF.txt");
        bad.Write("x", 1);
        Check(!bad.Commit(true) && bad.Status() == keel::TWriteStatus::Refused, "a name that is no UTF-8 is refused");
        Check(!keel::TFileStream("a\xFF.zip", keel::TFileMode::OpenRead).IsOpen(),
              "a path that is no UTF-8 opens nothing");
    }

    // ListBox: 65,000 items in one update; a key press moves the selection.
    std::vector<std::string> names;
    for (int i = 0; i < 65000; ++i)
        names.push_back("folder\\file" + std::to_string(i) + ".txt");
    int32_t selected = -2;
    ui::TControlEvents listEvents;
    listEvents.Select = [&](int32_t item) { selected = item; };
    ui::THandle list = Make(ui::TControlKind::ListBox, main, listEvents);
    // A refill drops what a fill under way would still add.
    backend.SetListItems(list, names);
    backend.SetListItems(list, {"a", "b", "c"});
    Pump(*loop);
    Check(SendMessageW(Hwnd(list), LB_GETCOUNT, 0, 0) == 3, "a refill replaces a fill under way");
    auto start = std::chrono::steady_clock::now();
    backend.SetListItems(list, names);
    const auto atOnce = SendMessageW(Hwnd(list), LB_GETCOUNT, 0, 0);
    int turns = 0;
    for (; SendMessageW(Hwnd(list), LB_GETCOUNT, 0, 0) < 65000 && turns < 5000; ++turns) {
        loop->ProcessMessages();
        Sleep(1);
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("     65,000 list items in %lld ms, over %d turns of the loop\n", static_cast<long long>(ms.count()),
                turns);
    Check(atOnce > 0 && atOnce < 65000 && turns > 1, "a long list goes in a chunk at a time, between other messages");
    Check(SendMessageW(Hwnd(list), LB_GETCOUNT, 0, 0) == 65000, "the list box holds 65,000 items");
    Check(ListBoxText(Hwnd(list), 64999) == "folder\\file64999.txt", "in order");
    SetFocus(Hwnd(list));
    SendMessageW(Hwnd(list), WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(Hwnd(list), WM_KEYDOWN, VK_DOWN, 0);
    Check(selected == 1, "the down arrow key moves the selection and reports it");

    // StringTable: a virtual list view fed 65,000 rows.
    ui::THandle table = Make(ui::TControlKind::StringTable, main);
    for (const char* column : {"Date/Time", "FileSize", "CompSize", "Ratio", "FileName"})
        backend.AddColumn(table, column, 80);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < 65000; ++i)
        backend.AddRow(table, {"07.05.2024  13:45:08", std::to_string(i), "1 Kb", "50%", names[size_t(i)]});
    // The list view learns its new count from a timer a few times a second, so the
    // rows may be added before it is first due: wait for it (2 s at most).
    HWND view = Hwnd(table);
    for (int turns = 0; SendMessageW(view, LVM_GETITEMCOUNT, 0, 0) < 65000 && turns < 2000; ++turns) {
        loop->ProcessMessages();
        Sleep(1);
    }
    ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("     65,000 table rows in %lld ms\n", static_cast<long long>(ms.count()));
    Check(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0) == 65000, "the table shows 65,000 rows");
    Check(ItemText(view, 64999, 4) == "folder\\file64999.txt", "the last row's name cell");

    // Row editing: Enter opens one editor per cell; Enter keeps, Escape drops.
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(view, LVM_SETITEMSTATE, 3, reinterpret_cast<LPARAM>(&state));
    for (bool keep : {true, false}) {
        SetFocus(view);
        SendMessageW(view, WM_KEYDOWN, VK_RETURN, 0);
        std::vector<HWND> editors;
        EnumChildWindows(view, CollectEditors, reinterpret_cast<LPARAM>(&editors));
        Check(editors.size() == 5, "Enter opens five cell editors");
        if (editors.size() != 5)
            break;
        SetWindowTextW(editors[4], keep ? L"renamed.txt" : L"dropped.txt");
        SendMessageW(editors[4], WM_KEYDOWN, keep ? VK_RETURN : VK_ESCAPE, 0);
        Pump(*loop);
        editors.clear();
        EnumChildWindows(view, CollectEditors, reinterpret_cast<LPARAM>(&editors));
        Check(editors.empty() && ItemText(view, 3, 4) == "renamed.txt",
              keep ? "Enter writes the cells back" : "Escape leaves the row as it was");
    }
    backend.ClearRows(table);
    Check(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0) == 0, "ClearRows empties the table");

    // Progress: the marquee style comes and goes.
    ui::THandle bar = Make(ui::TControlKind::ProgressBar, main);
    backend.SetProgressRange(bar, 10);
    backend.SetProgressPosition(bar, 4);
    backend.SetProgressMarquee(bar, true);
    Check((GetWindowLongPtrW(Hwnd(bar), GWL_STYLE) & PBS_MARQUEE) != 0, "the marquee sets PBS_MARQUEE");
    backend.SetProgressMarquee(bar, false);
    Check((GetWindowLongPtrW(Hwnd(bar), GWL_STYLE) & PBS_MARQUEE) == 0 &&
              SendMessageW(Hwnd(bar), PBM_GETPOS, 0, 0) == 4,
          "stopping it returns to the bar at its position");

    CheckBrowsing(backend, *loop, argc > 1 ? argv[1] : "");
    CheckDragOut(backend, *loop, main);

    // Post from a worker reaches the window thread inside a modal loop.
    const DWORD windowThread = GetCurrentThreadId();
    DWORD ranOn = 0;
    std::thread worker([&] {
        Sleep(300);
        loop->Post([&] {
            ranOn = GetCurrentThreadId();
            if (HWND box = FindWindowW(nullptr, L"Modal check"))
                PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
    });
    MessageBoxW(nullptr, L"closed by a posted call", L"Modal check", MB_OK);
    worker.join();
    Check(ranOn == windowThread, "a call posted during a message box runs on the window thread");

    // Quit from another thread; a pass of ProcessMessages keeps the quit for Run.
    std::thread([&] { loop->Quit(); }).join();
    loop->ProcessMessages();
    loop->ProcessMessages();
    bool ended = false;
    std::thread watchdog([&] {
        for (int i = 0; i < 100 && !ended; ++i)
            Sleep(50);
        if (!ended) {
            std::printf("FAIL Run did not return after Quit\n");
            std::fflush(stdout);
            ExitProcess(2);
        }
    });
    loop->Run();
    ended = true;
    watchdog.join();
    Check(true, "Run returns after a Quit that ProcessMessages saw first");

    for (ui::THandle c : {bar, table, list, edit, main})
        backend.DestroyControl(c);
    std::printf("%s\n", Failures == 0 ? "all checks passed" : "some checks failed");
    return Failures == 0 ? 0 : 1;
}
