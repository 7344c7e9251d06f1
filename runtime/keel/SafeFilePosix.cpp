// The safe writer on POSIX: every folder of a path is opened relative to its parent
// with O_NOFOLLOW, so no link in a folder part is ever followed; the file is created
// with O_EXCL under a temporary name in its folder and renamed over the final name,
// which replaces a link there instead of writing through it.
#include "keel/FileSystem.h"
#include "keel/SafeFile.h"
#include "keel/SafePath.h"
#include "keel/Thread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <vector>

namespace keel {

namespace {

// Open folders stay open as long as a cache entry or a file being written needs them.
struct TFolderFd {
    int Fd = -1;
    explicit TFolderFd(int fd) : Fd(fd) {}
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

} // namespace

struct TDestination::TState {
    TFolderRef Root;
    std::vector<std::pair<std::string, TFolderRef>> Open; // the cached folder path
};

struct TSafeFile::THandle {
    TFolderRef Folder;
    int Fd = -1;
    std::string TempName;
    std::string FinalName;
};

TDestination::TDestination(std::string_view root) : State(new TState)
{
    const std::string native = NativePath(root.empty() ? std::string_view(".") : root);
    const int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        RootReason = SystemText(errno);
    else
        State->Root = std::make_shared<TFolderFd>(fd);
}

TDestination::~TDestination() = default;

bool TDestination::IsOpen() const
{
    return State->Root != nullptr;
}

namespace {

// Opens (creating it when missing) the folder `name` inside `parent` without
// following a link. Returns nullptr with status and reason set.
TFolderRef OpenFolder(int parent, const std::string& name, TWriteStatus& status, std::string& reason)
{
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parent, name.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
        if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) {
            status = TWriteStatus::Failed;
            reason = "cannot create folder " + name + ": " + SystemText(errno);
            return nullptr;
        }
        fd = ::openat(parent, name.c_str(), flags); // another run may have made it: open what is there
    }
    if (fd >= 0)
        return std::make_shared<TFolderFd>(fd);
    const int error = errno;
    struct stat st {};
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        status = TWriteStatus::Refused;
        reason = "folder " + name + " is a link; links are not followed";
    } else {
        status = TWriteStatus::Failed;
        reason = "cannot open folder " + name + ": " + SystemText(error);
    }
    return nullptr;
}

} // namespace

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

    // Keep the cached folders that this path shares, then open the rest below them.
    auto& open = destination.State->Open;
    size_t shared = 0;
    while (shared < open.size() && shared < path.Folders.size() && open[shared].first == path.Folders[shared])
        ++shared;
    open.resize(shared);
    TFolderRef folder = shared > 0 ? open[shared - 1].second : destination.State->Root;
    for (size_t i = shared; i < path.Folders.size(); ++i) {
        const std::string name(path.Folders[i]);
        TFolderRef next = OpenFolder(folder->Fd, name, Outcome, Why);
        if (!next)
            return;
        if (open.size() == i && i < MaxCachedDepth)
            open.emplace_back(name, next);
        folder = std::move(next);
    }

    Handle->Folder = folder;
    Handle->FinalName = std::string(path.Name);
    // A hidden name of our own; O_EXCL makes it ours alone, so runs never share one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        Handle->TempName = ".quillon-" + std::to_string(::getpid()) + "-" + std::to_string(TempCounter++) + ".tmp";
        Handle->Fd =
            ::openat(folder->Fd, Handle->TempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (Handle->Fd >= 0 || errno != EEXIST)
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

bool TSafeFile::Commit()
{
    if (Outcome != TWriteStatus::Ok || Handle->Fd < 0) {
        Discard();
        return false;
    }
    const int fd = Handle->Fd;
    Handle->Fd = -1;
    if (::close(fd) != 0) {
        Fail(TWriteStatus::Failed, SystemText(errno)); // a delayed write error (NFS, quota)
        Discard();
        return false;
    }
    const int dir = Handle->Folder->Fd;
    if (::renameat(dir, Handle->TempName.c_str(), dir, Handle->FinalName.c_str()) != 0) {
        Fail(TWriteStatus::Failed, "cannot put it in place: " + SystemText(errno));
        Discard();
        return false;
    }
    Handle->TempName.clear();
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
}

} // namespace keel
