// What the automation needs to work another program's windows the way a user
// would, through window messages: start it, find its windows and controls, read
// their texts (the wide calls: texts cross processes intact only that way; our own
// strings are UTF-8), read
// list view cells through the other process's memory, and ask for screenshots.
#pragma once
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

namespace remote {

// Stops the run with a message (the check failed or the program did not answer).
[[noreturn]] void Fail(const std::string& why);
void Expect(bool ok, const std::string& what);

class TProgram {
public:
    TProgram(const std::string& exe, const std::string& arguments);
    ~TProgram();
    // The first visible top-level window of the program with this caption (waits).
    HWND WaitWindow(const char* caption, const char* className = nullptr, int timeoutMs = 20000);
    // True while no such window exists.
    bool HasWindow(const char* caption);
    // Waits for the process to end; its exit code, or -1 when it did not end.
    int WaitExit(int timeoutMs = 20000);
    HANDLE Process() const { return Info.hProcess; }

private:
    PROCESS_INFORMATION Info{};
};

// Children of a window of one window class, in z order (creation order).
std::vector<HWND> Children(HWND parent, const char* className);
// The child of that class whose text is text.
HWND ChildWithText(HWND parent, const char* className, const std::wstring& text);
std::wstring Text(HWND hwnd);
std::wstring ListBoxItem(HWND list, int index);
int Count(HWND control); // items of a list box or a list view
// One cell of a list view of another process.
std::wstring Cell(HANDLE process, HWND view, int row, int column);
// Sets a text as typing would leave it (the box reports the change).
void SetText(HWND hwnd, const std::wstring& text);
// Presses a button as a click does, without waiting for what it starts.
void Press(HWND button);
void Key(HWND hwnd, WPARAM key);

// Polls until done() is true; false after timeoutMs.
template <class F> bool WaitFor(F done, int timeoutMs = 20000)
{
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (done())
            return true;
        Sleep(20);
    }
    return done();
}

// Asks the script that runs us for a screenshot of window's client area (as it
// lies on the screen), saved as name.png in folder, and waits until it is taken.
void Screenshot(const std::string& folder, const std::string& name, HWND window);
// The same for a part of the screen (a whole window with its frame, a menu beside it).
void Screenshot(const std::string& folder, const std::string& name, RECT screen);

// Asks the script that runs us to drag the file at linuxPath from a file window
// and drop it at the screen point `to`, with the mouse, and waits until it is done.
void DropFile(const std::string& folder, const std::string& linuxPath, POINT to);
// The window that has the keyboard focus in the thread that owns window.
HWND FocusOf(HWND window);

std::wstring Wide(const std::string& text);
std::string Narrow(const std::wstring& text);

} // namespace remote
