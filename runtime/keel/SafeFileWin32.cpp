// The safe writer on Win32: every folder of a path is checked for a reparse point
// (a junction or symbolic link) before anything is written below it, device names
// and parts that Windows would rename are refused, and the file is created new
// under a temporary name in its folder and moved over the final name. Paths are
// UTF-8; a name that is not is refused, never written under another spelling.
#include "keel/SafeFile.h"
#include "keel/SafePath.h"
#include "keel/TempFiles.h"
#include "keel/Thread.h"
#include "keel/WideText.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace keel {

namespace {

std::string SystemText(DWORD error)
{
    wchar_t buffer[512] = {};
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, buffer, 512,
                             nullptr);
    while (n > 0 &&
           (buffer[n - 1] == L'\r' || buffer[n - 1] == L'\n' || buffer[n - 1] == L'.' || buffer[n - 1] == L' '))
        --n;
    return n > 0 ? Utf8(std::wstring_view(buffer, n)) : "system error " + std::to_string(error);
}

// A relative path that Windows cannot take as it is spelt: its reason, or empty.
std::string NameRefusal(std::string_view relativePath)
{
    std::wstring wide;
    return WideName(relativePath, wide) ? std::string() : "the name is not valid UTF-8";
}

std::atomic<uint32_t> TempCounter{0};

// Seconds since 1970 (UTC) as a FILETIME: 100 ns units since 1601.
FILETIME ToFileTime(int64_t seconds)
{
    const uint64_t ticks = static_cast<uint64_t>(seconds + 11644473600LL) * 10000000ULL;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

} // namespace

struct TDestination::TState {
    std::string Root;                        // ends in '\'
    std::unordered_set<std::string> Checked; // folders below Root known to be plain folders

    // The full path, ending in '\', of the folder that holds the folder parts
    // `folders`, each checked for a reparse point (and created where missing with
    // `create`). False with status and reason set.
    bool Walk(const std::vector<std::string_view>& folders, bool create, std::string& folder, TWriteStatus& status,
              std::string& reason)
    {
        folder = Root;
        std::string relative;
        for (const std::string_view part : folders) {
            folder += part;
            relative += part;
            relative += '\\';
            if (Checked.count(relative) == 0) {
                DWORD attr = GetFileAttributesW(WidePath(folder).c_str());
                if (attr == INVALID_FILE_ATTRIBUTES && create) {
                    if (!CreateDirectoryW(WidePath(folder).c_str(), nullptr) &&
                        GetLastError() != ERROR_ALREADY_EXISTS) {
                        status = TWriteStatus::Failed;
                        reason = "cannot create folder " + std::string(part) + ": " + SystemText(GetLastError());
                        return false;
                    }
                    attr = GetFileAttributesW(WidePath(folder).c_str());
                }
                if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_REPARSE_POINT)) {
                    status = TWriteStatus::Refused;
                    reason = "folder " + std::string(part) + " is a link; links are not followed";
                    return false;
                }
                if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY)) {
                    status = TWriteStatus::Failed;
                    reason = "cannot open folder " + std::string(part) + ": not a folder";
                    return false;
                }
                Checked.insert(relative);
            }
            folder += '\\';
        }
        return true;
    }
};

struct TSafeFile::THandle {
    HANDLE File = INVALID_HANDLE_VALUE;
    std::string TempPath;
    std::string FinalPath;
    int Noted = -1; // the temporary file's slot among those an interruption removes
};

// Both forms are the same here: Windows takes '\' and '/' alike.
TDestination::TDestination(std::string_view root, TPathForm) : State(new TState)
{
    std::string path(root.empty() ? std::string_view(".") : root);
    std::wstring wide;
    if (!WideName(path, wide)) {
        RootReason = "the name is not valid UTF-8";
        State.reset();
        return;
    }
    const DWORD attr = GetFileAttributesW(wide.c_str());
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

TPathKind TDestination::Lookup(std::string_view relativePath)
{
    const TRelativePath path = SplitRelativePath(relativePath, true);
    std::string folder;
    TWriteStatus status = TWriteStatus::Ok;
    std::string reason;
    if (!IsOpen() || !path.Refusal.empty() || !State->Walk(path.Folders, false, folder, status, reason))
        return TPathKind::Missing;
    const DWORD attr = GetFileAttributesW(WidePath(folder + std::string(path.Name)).c_str());
    if (attr == INVALID_FILE_ATTRIBUTES)
        return TPathKind::Missing;
    if (attr & FILE_ATTRIBUTE_REPARSE_POINT)
        return TPathKind::Link;
    return (attr & FILE_ATTRIBUTE_DIRECTORY) ? TPathKind::Folder : TPathKind::File;
}

TWriteStatus TDestination::MakeFolders(std::string_view relativePath, std::string& reason)
{
    if (!IsOpen()) {
        reason = "cannot open the destination: " + RootReason;
        return TWriteStatus::Failed;
    }
    TRelativePath path = SplitRelativePath(relativePath, true, true);
    if (path.Refusal.empty())
        path.Refusal = NameRefusal(relativePath);
    if (!path.Refusal.empty()) {
        reason = path.Refusal;
        return TWriteStatus::Refused;
    }
    std::string folder;
    TWriteStatus status = TWriteStatus::Ok;
    State->Walk(path.Folders, true, folder, status, reason);
    return status;
}

TWriteStatus TDestination::MakeLink(std::string_view, std::string_view, int64_t, bool, std::string& reason)
{
    reason = "links are not made on Windows";
    return TWriteStatus::Refused;
}

void TDestination::SetFolderAttributes(std::string_view relativePath, uint32_t, int64_t modTime)
{
    const TRelativePath path = SplitRelativePath(relativePath, true, true);
    std::string folder;
    TWriteStatus status = TWriteStatus::Ok;
    std::string reason;
    if (!IsOpen() || !path.Refusal.empty() || modTime == SystemTime ||
        !State->Walk(path.Folders, false, folder, status, reason))
        return;
    // a folder is opened with backup semantics; FILE_WRITE_ATTRIBUTES is all it takes
    const HANDLE handle =
        CreateFileW(WidePath(folder).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    const FILETIME time = ToFileTime(modTime);
    SetFileTime(handle, nullptr, &time, &time);
    CloseHandle(handle);
}

TSafeFile::TSafeFile(TDestination& destination, std::string_view relativePath, const TStopFlag* stop)
    : Handle(new THandle), Stop(stop)
{
    if (!destination.IsOpen()) {
        Fail(TWriteStatus::Failed, "cannot open the destination: " + destination.Reason());
        return;
    }
    TRelativePath path = SplitRelativePath(relativePath, true);
    if (path.Refusal.empty())
        path.Refusal = NameRefusal(relativePath);
    if (!path.Refusal.empty()) {
        Fail(TWriteStatus::Refused, path.Refusal);
        return;
    }
    std::string folder;
    if (!destination.State->Walk(path.Folders, true, folder, Outcome, Why))
        return;
    Handle->FinalPath = folder + std::string(path.Name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        Handle->TempPath =
            folder + ".quillon-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(TempCounter++) + ".tmp";
        // Noted first, so an interruption finds it from the moment it exists;
        // FILE_SHARE_DELETE lets the interruption remove it while it is being written.
        Handle->Noted = NoteTempFile(-1, Handle->TempPath);
        Handle->File = CreateFileW(WidePath(Handle->TempPath).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (Handle->File != INVALID_HANDLE_VALUE)
            break;
        const DWORD error = GetLastError();
        ForgetTempFile(std::exchange(Handle->Noted, -1));
        SetLastError(error);
        if (error != ERROR_FILE_EXISTS)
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

bool TSafeFile::Commit(bool replace)
{
    if (Outcome != TWriteStatus::Ok || Handle->File == INVALID_HANDLE_VALUE) {
        Discard();
        return false;
    }
    if (ModTime != SystemTime) {
        const FILETIME time = ToFileTime(ModTime);
        SetFileTime(Handle->File, nullptr, &time, &time);
    }
    CloseHandle(Handle->File);
    Handle->File = INVALID_HANDLE_VALUE;
    const DWORD attr = GetFileAttributesW(WidePath(Handle->FinalPath).c_str());
    if (!replace && attr != INVALID_FILE_ATTRIBUTES) {
        Fail(TWriteStatus::Exists, "exists");
        Discard();
        return false;
    }
    // A link at the final name is removed, not written through.
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_REPARSE_POINT)) {
        const bool removed = (attr & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(WidePath(Handle->FinalPath).c_str())
                                                               : DeleteFileW(WidePath(Handle->FinalPath).c_str());
        if (!removed) {
            Fail(TWriteStatus::Failed, "cannot replace the link: " + SystemText(GetLastError()));
            Discard();
            return false;
        }
    }
    if (!MoveFileExW(WidePath(Handle->TempPath).c_str(), WidePath(Handle->FinalPath).c_str(),
                     replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
        const DWORD error = GetLastError();
        if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
            Fail(TWriteStatus::Exists, "exists");
        else
            Fail(TWriteStatus::Failed, "cannot put it in place: " + SystemText(error));
        Discard();
        return false;
    }
    Handle->TempPath.clear();
    ForgetTempFile(std::exchange(Handle->Noted, -1));
    return true;
}

void TSafeFile::Discard()
{
    if (Handle->File != INVALID_HANDLE_VALUE) {
        CloseHandle(Handle->File);
        Handle->File = INVALID_HANDLE_VALUE;
    }
    if (!Handle->TempPath.empty()) {
        DeleteFileW(WidePath(Handle->TempPath).c_str());
        Handle->TempPath.clear();
    }
    ForgetTempFile(std::exchange(Handle->Noted, -1));
}

} // namespace keel
