// The destination on Windows, through std::filesystem: files are written under
// a temporary name and renamed into place; modes and links are not restored.
#include "Destination.h"

#include "Console.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Writes entries below a root path, joining each entry's path to it. CreateFile makes the folders
// and hands out a TWin32File on a temporary name; its Commit closes the file, sets the time and
// renames it, and destroying it uncommitted removes the temporary. Setting a time is best effort:
// SetModTime drops the error, so it never fails an entry.
void SetModTime(const fs::path& path, int64_t modTime)
{
    const auto sys = std::chrono::system_clock::time_point(std::chrono::seconds(modTime));
    std::error_code ec;
    fs::last_write_time(path, std::chrono::file_clock::from_sys(sys), ec);
}

class TWin32File final : public TPendingFile {
public:
    TWin32File(FILE* file, fs::path temp, fs::path final) : File(file), Temp(std::move(temp)), Final(std::move(final))
    {
    }
    ~TWin32File() override
    {
        // Closed before the removal, as Windows does not normally delete a file that is still open
        // through stdio.
        if (File != nullptr)
            std::fclose(File);
        // A failed Commit leaves this false too, so its temporary file is removed as well.
        if (!Committed) {
            std::error_code ec;
            fs::remove(Temp, ec);
        }
    }

    int32_t Write(const void* buffer, int32_t count) override
    {
        if (Error != 0)
            return 0;
        // fwrite need not set errno, so it is cleared first, and EIO is used when it is still 0
        // after a short write.
        errno = 0;
        const size_t n = std::fwrite(buffer, 1, static_cast<size_t>(count), File);
        if (n < static_cast<size_t>(count))
            Error = errno != 0 ? errno : EIO;
        Written += static_cast<int64_t>(n);
        return static_cast<int32_t>(n);
    }

    bool Commit(uint32_t, int64_t modTime, std::string& reason) override
    {
        // fwrite buffers, so a full disk may show only here; the rename must not happen before
        // this has succeeded.
        const int closed = std::fclose(File);
        // The stream is gone even when fclose fails, and the destructor must not close it again.
        File = nullptr;
        if (closed != 0) {
            reason = SystemReason(errno);
            return false;
        }
        // Set after the close, since flushing the last bytes would change the time, and before the
        // rename, so the file appears under its final name with its time set.
        SetModTime(Temp, modTime);
        std::error_code ec;
        fs::rename(Temp, Final, ec);
        if (ec) {
            reason = ec.message();
            return false;
        }
        Committed = true;
        return true;
    }

private:
    FILE* File;
    fs::path Temp;
    fs::path Final;
    bool Committed = false;
};

class TWin32Destination final : public TDestination {
public:
    explicit TWin32Destination(fs::path root) : Root(std::move(root)) {}

    TKind Lookup(std::string_view path) override
    {
        std::error_code ec;
        // symlink_status does not follow a link in the last part, so a link is told apart from its
        // target.
        const fs::file_status st = fs::symlink_status(Root / fs::path(std::string(path)), ec);
        switch (st.type()) {
        case fs::file_type::not_found:
        // `none` is what a failed query gives; it counts as Missing, like a name that is not
        // there.
        case fs::file_type::none:
            return TKind::Missing;
        case fs::file_type::regular:
            return TKind::File;
        case fs::file_type::directory:
            return TKind::Folder;
        case fs::file_type::symlink:
            return TKind::Link;
        default:
            return TKind::Other;
        }
    }

    bool MakeFolders(std::string_view path, std::string& reason) override
    {
        std::error_code ec;
        const fs::path folder = Root / fs::path(std::string(path));
        fs::create_directories(folder, ec);
        // create_directories returns false without an error for an existing folder, so its result
        // says little; what stands at the path is checked instead.
        if (ec || !fs::is_directory(folder, ec)) {
            reason = "cannot create folder " + ShownName(path);
            return false;
        }
        return true;
    }

    std::unique_ptr<TPendingFile> CreateFile(std::string_view path, std::string& reason) override
    {
        const fs::path final = Root / fs::path(std::string(path));
        // "a/b/c.txt" makes "a/b"; "c.txt" has an empty parent, which comes down to the root
        // itself.
        if (!MakeFolders(fs::path(std::string(path)).parent_path().string(), reason))
            return nullptr;
        // In the same folder as the final name, so the rename stays on one volume and need not
        // copy.
        const fs::path temp = final.parent_path() / (".quillon-" + std::to_string(++TempCounter));
        FILE* file = std::fopen(temp.string().c_str(), "wb");
        if (file == nullptr) {
            reason = SystemReason(errno);
            return nullptr;
        }
        return std::make_unique<TWin32File>(file, temp, final);
    }

    bool CreateLink(std::string_view, std::string_view, int64_t, std::string& reason) override
    {
        // Always refused, with a reason the caller can show; nothing is touched on disk.
        reason = "links are not made on Windows";
        return false;
    }

    void SetFolderAttributes(std::string_view path, uint32_t, int64_t modTime) override
    {
        SetModTime(Root / fs::path(std::string(path)), modTime);
    }

private:
    fs::path Root;
    unsigned TempCounter = 0;
};

} // namespace

std::unique_ptr<TDestination> TDestination::Open(const std::string& root, std::string& reason)
{
    std::error_code ec;
    fs::create_directories(root, ec);
    // The outcome decides, not the error of the creation: is_directory sets `ec` anew. A plain
    // file at `root` leaves it empty and gives "not a folder".
    if (!fs::is_directory(root, ec)) {
        reason = ec ? ec.message() : "not a folder";
        return nullptr;
    }
    return std::make_unique<TWin32Destination>(root);
}
