// The safe writer on POSIX: every folder of a path is opened relative to its parent
// with O_NOFOLLOW, so no link in a folder part is ever followed; the file is created
// with O_EXCL under a temporary name in its folder and renamed over the final name,
// which replaces a link there instead of writing through it.
#include "keel/FileSystem.h"
#include "keel/SafeFile.h"
#include "keel/SafePath.h"
#include "keel/TempFiles.h"
#include "keel/Thread.h"

#include <fcntl.h>
#include <stdio.h> // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

namespace keel {

namespace {

// Open folders stay open as long as a cache entry or a file being written needs them.
struct TFolderFd {
    int Fd = -1;
    bool Fresh = false; // created by this destination: what is inside came from it
    TFolderFd(int fd, bool fresh) : Fd(fd), Fresh(fresh) {}
    ~TFolderFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    TFolderFd(const TFolderFd&) = delete;
    TFolderFd& operator=(const TFolderFd&) = delete;
};

using TFolderRef = std::shared_ptr<TFolderFd>;

std::string SystemText(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

// Folders below the root kept open: the folder path of the last file, outermost first.
// Deeper levels are opened for one file only, so the open descriptors stay few.
constexpr size_t MaxCachedDepth = 32;

std::atomic<uint32_t> TempCounter{0};

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens (creating it when missing, with `create`) the folder `name` inside `parent`
// without following a link. In a folder this destination has just created, the
// folder is made first: it cannot be there yet, unless a concurrent run made it,
// and the open that follows checks whatever is there. Returns nullptr with status
// and reason set.
TFolderRef OpenFolder(const TFolderFd& parent, const std::string& name, bool create, TWriteStatus& status,
                      std::string& reason)
{
    bool made = false;
    int fd = -1;
    if (create && parent.Fresh) {
        made = ::mkdirat(parent.Fd, name.c_str(), 0777) == 0;
        fd = ::openat(parent.Fd, name.c_str(), FolderFlags);
    } else {
        fd = ::openat(parent.Fd, name.c_str(), FolderFlags);
        if (fd < 0 && errno == ENOENT && create) {
            made = ::mkdirat(parent.Fd, name.c_str(), 0777) == 0;
            if (!made && errno != EEXIST) {
                status = TWriteStatus::Failed;
                reason = "cannot create folder " + name + ": " + SystemText(errno);
                return nullptr;
            }
            fd = ::openat(parent.Fd, name.c_str(), FolderFlags); // another run may have made it: open what is there
        }
    }
    if (fd >= 0)
        return std::make_shared<TFolderFd>(fd, made);
    const int error = errno;
    struct stat st {};
    if (::fstatat(parent.Fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        status = TWriteStatus::Refused;
        reason = "folder " + name + " is a link; links are not followed";
    } else {
        status = TWriteStatus::Failed;
        reason = (error == ENOENT && create ? "cannot create folder " : "cannot open folder ") + name + ": " +
                 SystemText(error);
    }
    return nullptr;
}

// Renames `from` to `to` in `folder`; without `replace`, fails with EEXIST when
// something is at `to`. False with errno set.
bool PutInPlace(int folder, const char* from, const char* to, bool replace)
{
    if (replace)
        return ::renameat(folder, from, folder, to) == 0;
    if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // a file system without RENAME_NOREPLACE: a hard link is made only where nothing is
    if (::linkat(folder, from, folder, to, 0) == 0) {
        ::unlinkat(folder, from, 0);
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return false;
    // nor hard links (FAT): look, then rename; a file made in between is replaced
    struct stat st {};
    if (::fstatat(folder, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(folder, from, folder, to) == 0;
}

void FillTimes(timespec (&times)[2], int64_t modTime)
{
    times[0].tv_sec = static_cast<time_t>(modTime);
    times[0].tv_nsec = 0;
    times[1] = times[0];
}

} // namespace

struct TDestination::TState {
    TFolderRef Root;
    std::vector<std::pair<std::string, TFolderRef>> Open; // the cached folder path
    mode_t NewFileMode = 0644;                            // 0666 less the umask
    std::string TempPrefix;                               // ".quillon-PID-"

    // The folder that holds the folder parts `folders` below the root, walked from
    // the cached path; created where missing with `create`. Null with status and reason.
    TFolderRef Walk(const std::vector<std::string_view>& folders, bool create, TWriteStatus& status,
                    std::string& reason)
    {
        // Keep the cached folders that this path shares, then open the rest below them.
        size_t shared = 0;
        while (shared < Open.size() && shared < folders.size() && Open[shared].first == folders[shared])
            ++shared;
        Open.resize(shared);
        TFolderRef folder = shared > 0 ? Open[shared - 1].second : Root;
        for (size_t i = shared; i < folders.size(); ++i) {
            const std::string name(folders[i]);
            TFolderRef next = OpenFolder(*folder, name, create, status, reason);
            if (!next)
                return nullptr;
            if (Open.size() == i && i < MaxCachedDepth)
                Open.emplace_back(name, next);
            folder = std::move(next);
        }
        return folder;
    }

    std::string TempName() { return TempPrefix + std::to_string(TempCounter++) + ".tmp"; }
};

struct TSafeFile::THandle {
    TFolderRef Folder;
    int Fd = -1;
    mode_t CreatedMode = 0;
    std::string TempName;
    std::string FinalName;
    int Noted = -1; // the temporary file's slot among those an interruption removes
};

TDestination::TDestination(std::string_view root, TPathForm form) : State(new TState)
{
    if (root.empty())
        root = ".";
    const std::string native = NativePath(root, form);
    const int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        RootReason = SystemText(errno);
    else
        State->Root = std::make_shared<TFolderFd>(fd, false);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    State->NewFileMode = 0666 & ~mask;
    State->TempPrefix = ".quillon-" + std::to_string(::getpid()) + "-";
}

TDestination::~TDestination() = default;

bool TDestination::IsOpen() const
{
    return State->Root != nullptr;
}

TPathKind TDestination::Lookup(std::string_view relativePath)
{
    const TRelativePath path = SplitRelativePath(relativePath, false);
    TWriteStatus status = TWriteStatus::Ok;
    std::string reason;
    const TFolderRef folder =
        !IsOpen() || !path.Refusal.empty() ? nullptr : State->Walk(path.Folders, false, status, reason);
    struct stat st {};
    if (!folder || ::fstatat(folder->Fd, std::string(path.Name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return TPathKind::Missing;
    if (S_ISREG(st.st_mode))
        return TPathKind::File;
    if (S_ISDIR(st.st_mode))
        return TPathKind::Folder;
    return S_ISLNK(st.st_mode) ? TPathKind::Link : TPathKind::Other;
}

TWriteStatus TDestination::MakeFolders(std::string_view relativePath, std::string& reason)
{
    if (!IsOpen()) {
        reason = "cannot open the destination: " + RootReason;
        return TWriteStatus::Failed;
    }
    const TRelativePath path = SplitRelativePath(relativePath, false, true);
    if (!path.Refusal.empty()) {
        reason = path.Refusal;
        return TWriteStatus::Refused;
    }
    TWriteStatus status = TWriteStatus::Ok;
    State->Walk(path.Folders, true, status, reason);
    return status;
}

TWriteStatus TDestination::MakeLink(std::string_view relativePath, std::string_view target, int64_t modTime,
                                    bool replace, std::string& reason)
{
    if (!IsOpen()) {
        reason = "cannot open the destination: " + RootReason;
        return TWriteStatus::Failed;
    }
    const TRelativePath path = SplitRelativePath(relativePath, false);
    if (!path.Refusal.empty()) {
        reason = path.Refusal;
        return TWriteStatus::Refused;
    }
    TWriteStatus status = TWriteStatus::Ok;
    const TFolderRef folder = State->Walk(path.Folders, true, status, reason);
    if (!folder)
        return status;
    const std::string temp = State->TempName();
    const int noted = NoteTempFile(folder->Fd, temp);
    if (::symlinkat(std::string(target).c_str(), folder->Fd, temp.c_str()) != 0) {
        reason = "cannot make the link: " + SystemText(errno);
        ForgetTempFile(noted);
        return TWriteStatus::Failed;
    }
    if (modTime != SystemTime) {
        timespec times[2];
        FillTimes(times, modTime);
        ::utimensat(folder->Fd, temp.c_str(), times, AT_SYMLINK_NOFOLLOW); // best effort, as for folders
    }
    if (!PutInPlace(folder->Fd, temp.c_str(), std::string(path.Name).c_str(), replace)) {
        const int error = errno;
        ::unlinkat(folder->Fd, temp.c_str(), 0);
        ForgetTempFile(noted);
        if (error == EEXIST && !replace)
            return TWriteStatus::Exists;
        reason = "cannot put it in place: " + SystemText(error);
        return TWriteStatus::Failed;
    }
    ForgetTempFile(noted);
    return TWriteStatus::Ok;
}

void TDestination::SetFolderAttributes(std::string_view relativePath, uint32_t mode, int64_t modTime)
{
    const TRelativePath path = SplitRelativePath(relativePath, false, true);
    TWriteStatus status = TWriteStatus::Ok;
    std::string reason;
    const TFolderRef folder =
        !IsOpen() || !path.Refusal.empty() ? nullptr : State->Walk(path.Folders, false, status, reason);
    if (!folder)
        return;
    if (mode & 0777)
        ::fchmod(folder->Fd, static_cast<mode_t>(mode & 0777));
    if (modTime != SystemTime) {
        timespec times[2];
        FillTimes(times, modTime);
        ::futimens(folder->Fd, times);
    }
}

TSafeFile::TSafeFile(TDestination& destination, std::string_view relativePath, const TStopFlag* stop)
    : Handle(new THandle), Stop(stop)
{
    if (!destination.IsOpen()) {
        Fail(TWriteStatus::Failed, "cannot open the destination: " + destination.Reason());
        return;
    }
    const TRelativePath path = SplitRelativePath(relativePath, false);
    if (!path.Refusal.empty()) {
        Fail(TWriteStatus::Refused, path.Refusal);
        return;
    }
    TDestination::TState& state = *destination.State;
    Handle->Folder = state.Walk(path.Folders, true, Outcome, Why);
    if (!Handle->Folder)
        return;
    Handle->FinalName = std::string(path.Name);
    Handle->CreatedMode = state.NewFileMode;
    // A hidden name of our own; O_EXCL makes it ours alone, so runs never share one.
    // It is noted first: an interruption finds the file from the moment it exists.
    for (int attempt = 0; attempt < 100; ++attempt) {
        Handle->TempName = state.TempName();
        Handle->Noted = NoteTempFile(Handle->Folder->Fd, Handle->TempName);
        Handle->Fd = ::openat(Handle->Folder->Fd, Handle->TempName.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (Handle->Fd >= 0)
            break;
        const int error = errno;
        ForgetTempFile(std::exchange(Handle->Noted, -1));
        errno = error;
        if (error != EEXIST)
            break;
    }
    if (Handle->Fd < 0) {
        Fail(TWriteStatus::Failed, "cannot create a file in its folder: " + SystemText(errno));
        Handle->TempName.clear();
    }
}

TSafeFile::~TSafeFile()
{
    Discard();
}

int32_t TSafeFile::Write(const void* buffer, int32_t count)
{
    if (count <= 0 || Outcome != TWriteStatus::Ok || Handle->Fd < 0)
        return 0;
    if (Stop && Stop->Requested()) {
        Fail(TWriteStatus::Failed, "stopped");
        return 0;
    }
    const auto* bytes = static_cast<const char*>(buffer);
    int32_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(Handle->Fd, bytes + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // a full disk may first accept part of a block, then refuse with ENOSPC
            Fail(TWriteStatus::Failed, SystemText(n < 0 ? errno : ENOSPC));
            break;
        }
        done += static_cast<int32_t>(n);
    }
    Written += done;
    return done;
}

bool TSafeFile::Commit(bool replace)
{
    if (Outcome != TWriteStatus::Ok || Handle->Fd < 0) {
        Discard();
        return false;
    }
    const int fd = Handle->Fd;
    // The bits and time go on while the file is open: no path is looked up again.
    if (Mode != 0 && Mode != Handle->CreatedMode && ::fchmod(fd, static_cast<mode_t>(Mode)) != 0)
        Fail(TWriteStatus::Failed, "cannot set its permissions: " + SystemText(errno));
    if (ModTime != SystemTime) {
        timespec times[2];
        FillTimes(times, ModTime);
        ::futimens(fd, times); // best effort: a file system without times still takes the file
    }
    Handle->Fd = -1;
    if (::close(fd) != 0)
        Fail(TWriteStatus::Failed, SystemText(errno)); // a delayed write error (NFS, quota)
    if (Outcome != TWriteStatus::Ok) {
        Discard();
        return false;
    }
    const int dir = Handle->Folder->Fd;
    if (!PutInPlace(dir, Handle->TempName.c_str(), Handle->FinalName.c_str(), replace)) {
        if (errno == EEXIST && !replace)
            Fail(TWriteStatus::Exists, "exists");
        else
            Fail(TWriteStatus::Failed, "cannot put it in place: " + SystemText(errno));
        Discard();
        return false;
    }
    Handle->TempName.clear();
    ForgetTempFile(std::exchange(Handle->Noted, -1));
    return true;
}

void TSafeFile::Discard()
{
    if (Handle->Fd >= 0) {
        ::close(Handle->Fd);
        Handle->Fd = -1;
    }
    if (!Handle->TempName.empty()) {
        ::unlinkat(Handle->Folder->Fd, Handle->TempName.c_str(), 0);
        Handle->TempName.clear();
    }
    ForgetTempFile(std::exchange(Handle->Noted, -1));
}

} // namespace keel
