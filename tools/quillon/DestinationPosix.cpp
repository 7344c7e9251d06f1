// The destination on POSIX: every folder is opened relative to its parent with
// O_NOFOLLOW, files are created with O_EXCL under a temporary name and renamed
// with renameat, so no link inside the destination is ever followed.
#include "Destination.h"

#include "Console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace {

// Writes entries below a root folder held open as a descriptor. Each call of TPosixDestination
// splits its path, lets OpenFolder walk to the folder, and then works on the last part with the
// *at functions relative to that descriptor. OpenFolder keeps the last folder open, and a
// TPosixFile borrows that descriptor, so a pending file must be committed or destroyed before any
// call, even Lookup, moves on to another folder and closes it. TFd closes what it holds unless
// Release has handed it over.
class TFd {
public:
    explicit TFd(int fd = -1) : Fd(fd) {}
    ~TFd() { Reset(); }
    // A copy would close the same number twice, the second time perhaps hitting an unrelated file
    // that had since been given it.
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    void Reset(int fd = -1)
    {
        if (Fd >= 0)
            ::close(Fd);
        Fd = fd;
    }
    int Release()
    {
        const int fd = Fd;
        Fd = -1;
        return fd;
    }
    int Get() const { return Fd; }

private:
    int Fd;
};

// "a/b/c.txt" gives "a/b"; a name without a slash gives an empty view, which OpenFolder takes as
// the root.
std::string_view FolderOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view LastPart(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void FillTimes(timespec (&times)[2], int64_t modTime)
{
    // Index 0 is the access time and 1 the modification time; both get the entry's time.
    times[0].tv_sec = static_cast<time_t>(modTime);
    times[0].tv_nsec = 0;
    times[1] = times[0];
}

mode_t CurrentUmask()
{
    // The mask can be read only by setting another, so the old one is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

class TPosixFile final : public TPendingFile {
public:
    TPosixFile(int folderFd, int fd, std::string tempName, std::string finalName, mode_t defaultMode)
        : FolderFd(folderFd), Fd(fd), TempName(std::move(tempName)), FinalName(std::move(finalName)),
          DefaultMode(defaultMode)
    {
    }
    ~TPosixFile() override
    {
        // Also the way out after a failed Commit. If that had already released the descriptor,
        // Reset finds -1 and closes nothing.
        if (!Committed) {
            Fd.Reset();
            ::unlinkat(FolderFd, TempName.c_str(), 0);
        }
    }

    int32_t Write(const void* buffer, int32_t count) override
    {
        // After one failure nothing more is written, so Error keeps the first errno.
        if (Error != 0)
            return 0;
        const auto* bytes = static_cast<const char*>(buffer);
        int32_t done = 0;
        // write may take fewer bytes than offered, so the rest is offered again until all are out
        // or an error comes.
        while (done < count) {
            const ssize_t n = ::write(Fd.Get(), bytes + done, static_cast<size_t>(count - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A return of 0 sets no errno; EIO stands in, as Error must not stay 0 after a
                // failure.
                Error = n < 0 ? errno : EIO;
                break;
            }
            done += static_cast<int32_t>(n);
        }
        Written += done;
        return done;
    }

    bool Commit(uint32_t mode, int64_t modTime, std::string& reason) override
    {
        timespec times[2];
        FillTimes(times, modTime);
        // Only the permission bits are kept: 04755 becomes 0755, without set-user-ID.
        const mode_t bits = mode != 0 ? static_cast<mode_t>(mode & 0777) : DefaultMode;
        // The order matters: mode and times need the open descriptor, and close can still report a
        // failed write, so the rename comes last. Release empties Fd before the close, so the
        // destructor cannot close it again.
        if (::fchmod(Fd.Get(), bits) != 0 || ::futimens(Fd.Get(), times) != 0 || ::close(Fd.Release()) != 0 ||
            ::renameat(FolderFd, TempName.c_str(), FolderFd, FinalName.c_str()) != 0) {
            reason = SystemReason(errno);
            return false;
        }
        Committed = true;
        return true;
    }

private:
    int FolderFd; // owned by the destination
    TFd Fd;
    std::string TempName;
    std::string FinalName;
    mode_t DefaultMode;
    bool Committed = false;
};

class TPosixDestination final : public TDestination {
public:
    // With a umask of 022 new files get 0666 & ~022 = 0644.
    TPosixDestination(int rootFd) : Root(rootFd), DefaultMode(0666 & ~CurrentUmask()) {}

    TKind Lookup(std::string_view path) override
    {
        std::string reason;
        // A folder that cannot be opened, even because a part of it is a link, makes the path
        // count as Missing; the reason is dropped.
        const int folder = OpenFolder(FolderOf(path), false, reason);
        if (folder < 0)
            return TKind::Missing;
        struct stat st {};
        if (::fstatat(folder, std::string(LastPart(path)).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return TKind::Missing;
        if (S_ISREG(st.st_mode))
            return TKind::File;
        if (S_ISDIR(st.st_mode))
            return TKind::Folder;
        if (S_ISLNK(st.st_mode))
            return TKind::Link;
        return TKind::Other;
    }

    bool MakeFolders(std::string_view path, std::string& reason) override
    {
        return OpenFolder(path, true, reason) >= 0;
    }

    std::unique_ptr<TPendingFile> CreateFile(std::string_view path, std::string& reason) override
    {
        const int folder = OpenFolder(FolderOf(path), true, reason);
        if (folder < 0)
            return nullptr;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string temp = TempName();
            // O_EXCL refuses any existing name, links included. Mode 0600 keeps the unfinished
            // file to its owner until Commit sets the final mode.
            const int fd = ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0)
                return std::make_unique<TPosixFile>(folder, fd, temp, std::string(LastPart(path)), DefaultMode);
            // Only a taken name is worth another try, and TempName counts up for each one. After
            // 100 taken names the reason is that of EEXIST.
            if (errno != EEXIST)
                break;
        }
        reason = SystemReason(errno);
        return nullptr;
    }

    bool CreateLink(std::string_view path, std::string_view target, int64_t modTime, std::string& reason) override
    {
        const int folder = OpenFolder(FolderOf(path), true, reason);
        if (folder < 0)
            return false;
        // symlinkat cannot replace an existing name, so the link is made under a temporary one and
        // the rename puts it in place.
        const std::string temp = TempName();
        timespec times[2];
        FillTimes(times, modTime);
        if (::symlinkat(std::string(target).c_str(), folder, temp.c_str()) != 0) {
            reason = SystemReason(errno);
            return false;
        }
        ::utimensat(folder, temp.c_str(), times, AT_SYMLINK_NOFOLLOW); // best effort, as for folders
        if (::renameat(folder, temp.c_str(), folder, std::string(LastPart(path)).c_str()) != 0) {
            // Taken before unlinkat, which may change errno.
            reason = SystemReason(errno);
            ::unlinkat(folder, temp.c_str(), 0);
            return false;
        }
        return true;
    }

    void SetFolderAttributes(std::string_view path, uint32_t mode, int64_t modTime) override
    {
        std::string reason;
        // A missing folder is not created here. Adding entries to a folder changes its
        // modification time, so this call lasts only once the contents are in place.
        const int folder = OpenFolder(path, false, reason);
        if (folder < 0)
            return;
        timespec times[2];
        FillTimes(times, modTime);
        if (mode != 0)
            ::fchmod(folder, static_cast<mode_t>(mode & 0777));
        ::futimens(folder, times);
    }

private:
    TFd Root;
    mode_t DefaultMode;
    TFd Current; // the folder opened last, kept for the next entry in it
    std::string CurrentPath;
    bool HaveCurrent = false;
    unsigned TempCounter = 0;

    std::string TempName() { return ".quillon-" + std::to_string(::getpid()) + "-" + std::to_string(++TempCounter); }

    // The folder's descriptor (owned by the destination), walking down from the
    // root one part at a time without following links; -1 with the reason.
    int OpenFolder(std::string_view path, bool create, std::string& reason)
    {
        if (path.empty())
            return Root.Get();
        // Entries in the same folder one after another skip the walk.
        if (HaveCurrent && path == CurrentPath)
            return Current.Get();
        TFd walked;
        int at = Root.Get();
        for (size_t start = 0; start <= path.size();) {
            // Empty parts are skipped: "a//b" yields "a", "" and "b", and a trailing slash one
            // more empty part.
            const size_t end = std::min(path.find('/', start), path.size());
            const std::string part(path.substr(start, end - start));
            start = end + 1;
            if (part.empty() || part == ".")
                continue;
            int fd = ::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT && create) {
                // EEXIST means that something else made the name in the meantime; the second open
                // below still decides whether it is a real folder.
                if (::mkdirat(at, part.c_str(), 0777) != 0 && errno != EEXIST) {
                    reason = "cannot create folder " + ShownName(path.substr(0, end)) + ": " + SystemReason(errno);
                    return -1;
                }
                fd = ::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            }
            if (fd < 0) {
                // Saved because fstatat below may overwrite errno.
                const int error = errno;
                struct stat st {};
                // Systems differ in which of the two they give for a link opened with O_DIRECTORY
                // and O_NOFOLLOW, so fstatat finds out what is there.
                if (error == ELOOP || error == ENOTDIR)
                    reason = ShownName(path.substr(0, end)) + " is " +
                             (::fstatat(at, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)
                                  ? "a link"
                                  : "not a folder");
                else
                    reason = "cannot open folder " + ShownName(path.substr(0, end)) + ": " + SystemReason(error);
                return -1;
            }
            // Closes the parent only now that its child is open. The root is never held by
            // `walked` and so stays open.
            walked.Reset(fd);
            at = fd;
        }
        // Replaced only after the whole walk, so a failed one leaves the previous folder and its
        // path matching.
        Current.Reset(walked.Release());
        CurrentPath = path;
        HaveCurrent = true;
        return Current.Get();
    }
};

} // namespace

std::unique_ptr<TDestination> TDestination::Open(const std::string& root, std::string& reason)
{
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    // The root itself may be a link, as O_NOFOLLOW is left out. A failed create_directories is not
    // looked at, since this open shows whether the folder can be used.
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        reason = SystemReason(errno);
        return nullptr;
    }
    return std::make_unique<TPosixDestination>(fd);
}
