// Opening an archive and reading its directory into entries.
#include "Archive.h"

#include "Console.h"
#include "KeelUnzip.h"
#include "keel/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace {

// Why a file that TFileStream could not open cannot be read.
std::string OpenFailureReason(const std::string& path)
{
    std::error_code ec;
    if (std::filesystem::is_directory(keel::FileSystemPath(path), ec))
        return "Is a directory";
    errno = 0;
    FILE* file = keel::OpenCFile(path, "rb");
    const int error = errno;
    if (file != nullptr) {
        std::fclose(file);
        return "cannot be read";
    }
    return SystemReason(error != 0 ? error : ENOENT);
}

} // namespace

bool TArchive::Begin(const std::string& path, const TNameCharset* charset)
{
    Path = path;
    Charset = charset;
    Stream = std::make_unique<keel::TFileStream>(path, keel::TFileMode::OpenRead, keel::TPathForm::Native);
    if (!Stream->IsOpen()) {
        ReportArchive(path, "cannot open: " + OpenFailureReason(path));
        return false;
    }
    // the end record and the first header: an archive that has neither fails here,
    // before a command writes anything
    TZipRec rec;
    rec.ReturnFolders = true;
    rec.NameCharset = charset;
    const int32_t rc = ZipFirstEntry(Stream.get(), rec);
    if (rc != ZipOk && rc != ZipErrNoEntry) {
        ReportArchive(path, ArchiveFailureText(rc));
        return false;
    }
    return true;
}

bool TArchive::Open(const std::string& path, const TNameCharset* charset)
{
    if (!Begin(path, charset))
        return false;
    TZipEntry* e = First();
    Entries.reserve(ZipEntriesToReserve(Walk));
    for (; e != nullptr; e = Next())
        Entries.push_back(std::move(*e));
    if (!Finish()) {
        Entries.clear();
        return false;
    }
    return true;
}

TZipEntry* TArchive::First()
{
    Walk = TZipRec{};
    Walk.ReturnFolders = true;
    Walk.EntryOnly = true;
    Walk.NameCharset = Charset;
    CountDisagrees = false;
    Failed = false;
    return Step(ZipFirstEntry(Stream.get(), Walk));
}

TZipEntry* TArchive::Next()
{
    return Step(ZipNextEntry(Walk));
}

TZipEntry* TArchive::Step(int32_t rc)
{
    if (rc == ZipOk)
        return &Walk.Entry;
    // Every entry of the directory is read whatever the count says; a count that
    // disagrees is worth a warning, as unzip and 7z give, but no failure.
    CountDisagrees = rc == ZipErrNoEntry && Walk.CountDisagrees;
    Failed = rc != ZipErrNoEntry;
    WalkEnd = rc;
    ZipCloseEntries(Walk);
    return nullptr;
}

bool TArchive::Finish()
{
    if (CountDisagrees)
        ReportArchive(Path, "warning: the end record counts " + std::to_string(Walk.EntryTotal) + " " +
                                (Walk.EntryTotal == 1 ? "entry" : "entries") + ", the directory holds " +
                                std::to_string(Walk.EntryIndex));
    if (Failed)
        ReportArchive(Path, ArchiveFailureText(WalkEnd));
    return !Failed;
}

size_t TArchive::FileCount() const
{
    size_t count = 0;
    for (const TZipEntry& e : Entries)
        count += e.IsFolder() ? 0 : 1;
    return count;
}

std::unique_ptr<keel::TFileStream> TArchive::OpenAgain() const
{
    auto stream = std::make_unique<keel::TFileStream>(Path, keel::TFileMode::OpenRead, keel::TPathForm::Native);
    return stream->IsOpen() ? std::move(stream) : nullptr;
}

TArchiveInputs::TArchiveInputs(TArchive& archive, size_t threads) : All{archive.Stream.get()}
{
    for (size_t i = 1; i < threads; ++i)
        if (auto stream = archive.OpenAgain())
            More.push_back(std::move(stream));
    for (const auto& s : More)
        All.push_back(s.get());
}
