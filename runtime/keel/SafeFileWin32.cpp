// The safe writer on Win32: every folder of a path is checked for a reparse point
// (a junction or symbolic link) before anything is written below it, device names
// and parts that Windows would rename are refused, and the file is created new
// under a temporary name in its folder and moved over the final name.
#include "keel/SafeFile.h"
#include "keel/SafePath.h"
#include "keel/Thread.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <unordered_set>

namespace keel {

namespace {

std::string SystemText(DWORD error)
{
    char buffer[512] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, buffer,
                             sizeof buffer, nullptr);
    while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n' || buffer[n - 1] == '.' || buffer[n - 1] == ' '))
        --n;
    return n > 0 ? std::string(buffer, n) : "system error " + std::to_string(error);
}

std::atomic<uint32_t> TempCounter{0};

} // namespace

struct TDestination::TState {
    std::string Root;                        // ends in '\'
    std::unordered_set<std::string> Checked; // folders below Root known to be plain folders
};

struct TSafeFile::THandle {
    HANDLE File = INVALID_HANDLE_VALUE;
    std::string TempPath;
    std::string FinalPath;
};

TDestination::TDestination(std::string_view root) : State(new TState)
{
    std::string path(root.empty() ? std::string_view(".") : root);
    const DWORD attr = GetFileAttributesA(path.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY)) {
        RootReason = attr == INVALID_FILE_ATTRIBUTES ? SystemText(GetLastError()) : "not a folder";
        State.reset();
        return;
    }
    if (path.back() != '\\' && path.back() != '/')
        path += '\\';
    State->Root = path;
}

TDestination::~TDestination() = default;

bool TDestination::IsOpen() const
{
    return State != nullptr;
}

TSafeFile::TSafeFile(TDestination& destination, std::string_view relativePath, const TStopFlag* stop)
    : Handle(new THandle), Stop(stop)
{
    if (!destination.IsOpen()) {
        Fail(TWriteStatus::Failed, "cannot open the destination: " + destination.Reason());
        return;
    }
    const TRelativePath path = SplitRelativePath(relativePath, true);
    if (!path.Refusal.empty()) {
        Fail(TWriteStatus::Refused, path.Refusal);
        return;
    }
    std::string folder = destination.State->Root;
    std::string relative;
    for (const std::string_view part : path.Folders) {
        folder += part;
        relative += part;
        relative += '\\';
        if (destination.State->Checked.count(relative) == 0) {
            DWORD attr = GetFileAttributesA(folder.c_str());
            if (attr == INVALID_FILE_ATTRIBUTES) {
                if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
                    Fail(TWriteStatus::Failed,
                         "cannot create folder " + std::string(part) + ": " + SystemText(GetLastError()));
                    return;
                }
                attr = GetFileAttributesA(folder.c_str());
            }
            if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_REPARSE_POINT)) {
                Fail(TWriteStatus::Refused, "folder " + std::string(part) + " is a link; links are not followed");
                return;
            }
            if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY)) {
                Fail(TWriteStatus::Failed, "cannot open folder " + std::string(part) + ": not a folder");
                return;
            }
            destination.State->Checked.insert(relative);
        }
        folder += '\\';
    }
    Handle->FinalPath = folder + std::string(path.Name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        Handle->TempPath =
            folder + ".quillon-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(TempCounter++) + ".tmp";
        Handle->File = CreateFileA(Handle->TempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (Handle->File != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (Handle->File == INVALID_HANDLE_VALUE) {
        Fail(TWriteStatus::Failed, "cannot create a file in its folder: " + SystemText(GetLastError()));
        Handle->TempPath.clear();
    }
}

TSafeFile::~TSafeFile()
{
    Discard();
}

int32_t TSafeFile::Write(const void* buffer, int32_t count)
{
    if (count <= 0 || Outcome != TWriteStatus::Ok || Handle->File == INVALID_HANDLE_VALUE)
        return 0;
    if (Stop && Stop->Requested()) {
        Fail(TWriteStatus::Failed, "stopped");
        return 0;
    }
    DWORD n = 0;
    if (!WriteFile(Handle->File, buffer, static_cast<DWORD>(count), &n, nullptr) || n < static_cast<DWORD>(count))
        Fail(TWriteStatus::Failed,
             SystemText(n < static_cast<DWORD>(count) && GetLastError() == 0 ? ERROR_DISK_FULL : GetLastError()));
    Written += n;
    return static_cast<int32_t>(n);
}

bool TSafeFile::Commit()
{
    if (Outcome != TWriteStatus::Ok || Handle->File == INVALID_HANDLE_VALUE) {
        Discard();
        return false;
    }
    CloseHandle(Handle->File);
    Handle->File = INVALID_HANDLE_VALUE;
    // A link at the final name is removed, not written through.
    const DWORD attr = GetFileAttributesA(Handle->FinalPath.c_str());
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_REPARSE_POINT)) {
        const bool removed = (attr & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryA(Handle->FinalPath.c_str())
                                                               : DeleteFileA(Handle->FinalPath.c_str());
        if (!removed) {
            Fail(TWriteStatus::Failed, "cannot replace the link: " + SystemText(GetLastError()));
            Discard();
            return false;
        }
    }
    if (!MoveFileExA(Handle->TempPath.c_str(), Handle->FinalPath.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        Fail(TWriteStatus::Failed, "cannot put it in place: " + SystemText(GetLastError()));
        Discard();
        return false;
    }
    Handle->TempPath.clear();
    return true;
}

void TSafeFile::Discard()
{
    if (Handle->File != INVALID_HANDLE_VALUE) {
        CloseHandle(Handle->File);
        Handle->File = INVALID_HANDLE_VALUE;
    }
    if (!Handle->TempPath.empty()) {
        DeleteFileA(Handle->TempPath.c_str());
        Handle->TempPath.clear();
    }
}

} // namespace keel
