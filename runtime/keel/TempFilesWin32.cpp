// Removing the noted temporary files on Windows: DeleteFileW on their full paths
// (the safe writer opens them with FILE_SHARE_DELETE, so a file still being
// written goes as soon as its handle closes, at the latest when the process ends),
// and a console control handler for the ways a console program is interrupted.
#include "keel/TempFiles.h"

#include <windows.h>

namespace keel {

namespace {

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        RemoveTempFiles();
        break;
    default:
        break;
    }
    return FALSE; // the next handler, in the end the system's own, ends the process
}

} // namespace

namespace detail {

bool RemoveNotedFile(int, const char* name)
{
    // No allocation: a console handler may run this while another thread allocates.
    // A noted name is shorter than TempNameCapacity bytes, so as many UTF-16 units hold it.
    wchar_t wide[TempNameCapacity];
    const int n =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide, static_cast<int>(TempNameCapacity));
    return n > 0 && DeleteFileW(wide) != 0;
}

} // namespace detail

void RemoveTempFilesWhenInterrupted()
{
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

} // namespace keel
