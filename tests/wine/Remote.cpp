// Working another program's windows through messages; see Remote.h.
#include "Remote.h"

#include <commctrl.h>

#include <cstdio>
#include <fstream>

namespace remote {

// Drives another program's windows from a test. A TProgram starts the process and finds its
// top-level windows, the free functions read and change its controls through messages, and
// Screenshot and DropFile pass requests to an outside script as files in a folder. Whatever takes
// time is polled with WaitFor. A check that does not hold ends in Fail, which exits the whole test
// process with code 1, so callers handle no error from it.
void Fail(const std::string& why)
{
    std::printf("FAIL %s\n", why.c_str());
    // ExitProcess does not go through the C runtime's exit, so a line still buffered for a pipe
    // could be lost without this flush.
    std::fflush(stdout);
    ExitProcess(1);
}

void Expect(bool ok, const std::string& what)
{
    if (!ok)
        Fail(what);
    std::printf("ok   %s\n", what.c_str());
    std::fflush(stdout);
}

std::wstring Wide(const std::string& text)
{
    // One UTF-16 unit per byte is always enough: even a four-byte UTF-8 character becomes only two
    // units. The conversion returns the real length, 0 for an empty text.
    std::wstring out(text.size(), L'\0');
    out.resize(static_cast<size_t>(
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), int(out.size()))));
    return out;
}

std::string Narrow(const std::wstring& text)
{
    // A UTF-16 unit needs at most three bytes of UTF-8; a surrogate pair takes four for its two
    // units.
    std::string out(text.size() * 3, '\0');
    out.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                       out.data(), int(out.size()), nullptr, nullptr)));
    return out;
}

TProgram::TProgram(const std::string& exe, const std::string& arguments)
{
    const std::string command = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
    // CreateProcessW may write into its command line, so it gets a modifiable buffer.
    std::wstring wide = Wide(command);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &Info))
        Fail("cannot start " + command);
    // The result is not checked: WaitWindow polls for the window itself.
    WaitForInputIdle(Info.hProcess, 20000);
}

TProgram::~TProgram()
{
    // A zero timeout only asks whether the process still runs. Closing the handles would not end
    // it, so a program still open is terminated first.
    if (WaitForSingleObject(Info.hProcess, 0) == WAIT_TIMEOUT)
        TerminateProcess(Info.hProcess, 9);
    CloseHandle(Info.hThread);
    CloseHandle(Info.hProcess);
}

namespace {

struct TSearch {
    DWORD Process;
    const char* Caption;
    const char* ClassName;
    HWND Found = nullptr;
};

// Called by EnumWindows for each top-level window; returning FALSE stops the enumeration at the
// first match. The caption must be equal in full, while the class name is compared without regard
// to case, and a null ClassName accepts every class.
BOOL CALLBACK MatchTopLevel(HWND hwnd, LPARAM data)
{
    auto& search = *reinterpret_cast<TSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    wchar_t caption[256] = {}, name[64] = {};
    GetWindowTextW(hwnd, caption, 256);
    GetClassNameW(hwnd, name, 64);
    if (owner == search.Process && IsWindowVisible(hwnd) && caption == Wide(search.Caption) &&
        (search.ClassName == nullptr || lstrcmpiW(name, Wide(search.ClassName).c_str()) == 0)) {
        search.Found = hwnd;
        return FALSE;
    }
    return TRUE;
}

struct TChildren {
    const char* ClassName;
    std::vector<HWND> Found;
};

// Returns TRUE each time, so the enumeration collects all matches. EnumChildWindows also visits
// children of children, so controls nested in panels are found too.
BOOL CALLBACK MatchChild(HWND hwnd, LPARAM data)
{
    auto& search = *reinterpret_cast<TChildren*>(data);
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    if (lstrcmpiW(name, Wide(search.ClassName).c_str()) == 0)
        search.Found.push_back(hwnd);
    return TRUE;
}

} // namespace

HWND TProgram::WaitWindow(const char* caption, const char* className, int timeoutMs)
{
    TSearch search{Info.dwProcessId, caption, className};
    // Each poll enumerates afresh, since the window may not exist yet; search keeps the match for
    // the code after the wait.
    WaitFor(
        [&] {
            EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
            return search.Found != nullptr;
        },
        timeoutMs);
    if (search.Found == nullptr)
        Fail(std::string("no window \"") + caption + "\" appeared");
    return search.Found;
}

// Looks once, without waiting, and is true when a visible window with this caption exists at that
// moment.
bool TProgram::HasWindow(const char* caption)
{
    TSearch search{Info.dwProcessId, caption, nullptr};
    EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.Found != nullptr;
}

int TProgram::WaitExit(int timeoutMs)
{
    if (WaitForSingleObject(Info.hProcess, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    GetExitCodeProcess(Info.hProcess, &code);
    return static_cast<int>(code);
}

std::vector<HWND> Children(HWND parent, const char* className)
{
    TChildren search{className, {}};
    EnumChildWindows(parent, MatchChild, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

HWND ChildWithText(HWND parent, const char* className, const std::wstring& text)
{
    for (HWND child : Children(parent, className))
        if (Text(child) == text)
            return child;
    // Fail does not return, so no value is needed here.
    Fail("no " + std::string(className) + " \"" + Narrow(text) + "\"");
}

std::wstring Text(HWND hwnd)
{
    const auto n = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
    // The length leaves out the terminating null, which WM_GETTEXT writes as well: "OK" needs a
    // buffer of three, and the returned count of two trims it again.
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    text.resize(
        static_cast<size_t>(SendMessageW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

std::wstring ListBoxItem(HWND list, int index)
{
    const auto n = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    // LB_GETTEXTLEN gives LB_ERR, which is -1, for an index outside the list; the result is then
    // an empty text.
    if (n < 0)
        return {};
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    text.resize(static_cast<size_t>(
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

int Count(HWND control)
{
    wchar_t name[64] = {};
    GetClassNameW(control, name, 64);
    // Anything that is not a list box is asked as a list view.
    const UINT message = lstrcmpiW(name, L"ListBox") == 0 ? LB_GETCOUNT : LVM_GETITEMCOUNT;
    return static_cast<int>(SendMessageW(control, message, 0, 0));
}

std::wstring Cell(HANDLE process, HWND view, int row, int column)
{
    // LVM_GETITEMTEXT writes through a pointer, which must lie in the list view's
    // own process: the request and its buffer are placed there.
    constexpr size_t Chars = 1024;
    const size_t bytes = sizeof(LVITEMW) + Chars * sizeof(wchar_t);
    auto* there = static_cast<char*>(VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT, PAGE_READWRITE));
    if (there == nullptr)
        Fail("VirtualAllocEx");
    LVITEMW item{};
    item.iSubItem = column;
    item.cchTextMax = Chars;
    // An address in the other process, just behind the LVITEMW; it is never dereferenced here.
    // Both processes need the same pointer size for the structure to match.
    item.pszText = reinterpret_cast<wchar_t*>(there + sizeof(LVITEMW));
    WriteProcessMemory(process, there, &item, sizeof item, nullptr);
    // SendMessageW returns only after the list view has handled the request, so the text is
    // complete when it is read back. The row travels in the message, the column in the item.
    const auto n = SendMessageW(view, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(there));
    std::wstring text(Chars, L'\0');
    ReadProcessMemory(process, there + sizeof(LVITEMW), text.data(), Chars * sizeof(wchar_t), nullptr);
    // MEM_RELEASE demands size 0 and frees the whole allocation.
    VirtualFreeEx(process, there, 0, MEM_RELEASE);
    text.resize(static_cast<size_t>(n));
    return text;
}

void SetText(HWND hwnd, const std::wstring& text)
{
    SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void Press(HWND button)
{
    // Posted, because a sent click would block until its handler returns, for instance while a
    // modal dialog it opened is still up.
    PostMessageW(button, BM_CLICK, 0, 0);
}

void Key(HWND hwnd, WPARAM key)
{
    SendMessageW(hwnd, WM_KEYDOWN, key, 1);
    // Bits 30 and 31 say that the key was down and is being released; the low word is a repeat
    // count of 1.
    SendMessageW(hwnd, WM_KEYUP, key, 0xC0000001);
}

void Screenshot(const std::string& folder, const std::string& name, HWND window)
{
    // The client area: without a window manager nobody draws the frame.
    RECT r{};
    GetClientRect(window, &r);
    // Given two points, it converts both corners of the rectangle to screen coordinates.
    MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
    Screenshot(folder, name, r);
}

void Screenshot(const std::string& folder, const std::string& name, RECT r)
{
    // The script answers a request file with a done file. A rectangle from (100,50) to (740,530)
    // is requested as 640x480+100+50. A missing answer is only noted and does not fail the run.
    const std::string request = folder + "/" + name + ".request";
    const std::string done = folder + "/" + name + ".done";
    Sleep(300); // the last repaints land first
    // the part of the screen to keep, as ImageMagick's geometry WxH+X+Y
    std::ofstream(request) << r.right - r.left << 'x' << r.bottom - r.top << '+' << r.left << '+' << r.top << '\n';
    const bool taken =
        WaitFor([&] { return GetFileAttributesW(Wide(done).c_str()) != INVALID_FILE_ATTRIBUTES; }, 15000);
    std::printf("%s screenshot %s.png\n", taken ? "    " : "note", name.c_str());
}

void DropFile(const std::string& folder, const std::string& linuxPath, POINT to)
{
    const std::string request = folder + "/drop.drag";
    const std::string done = folder + "/drop.done";
    // The file names are the same for each drop, so an earlier answer must go before the new
    // request, or the wait would end at once.
    DeleteFileW(Wide(done).c_str());
    std::ofstream(request) << linuxPath << '\n' << to.x << ' ' << to.y << '\n';
    const bool taken =
        WaitFor([&] { return GetFileAttributesW(Wide(done).c_str()) != INVALID_FILE_ATTRIBUTES; }, 60000);
    Expect(taken, "the script dragged " + linuxPath);
}

HWND FocusOf(HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // GetGUIThreadInfo fails unless cbSize is set. The result is also null when no window of that
    // thread has the focus.
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info))
        return nullptr;
    return info.hwndFocus;
}

} // namespace remote
