// Writing one entry to a file through the safe writer.
#include "ExtractToFile.h"

#include "keel/FileSystem.h"
#include "keel/SafeFile.h"

int32_t ZipExtractToFile(keel::TStream* in, std::string_view target, int64_t headerOffset) noexcept
{
    // The folder part is the caller's: it is created as it is. The file itself is
    // written safely in it.
    const size_t sep = target.rfind('\\');
    const std::string_view folder = sep == std::string_view::npos ? std::string_view() : target.substr(0, sep);
    const std::string_view name = sep == std::string_view::npos ? target : target.substr(sep + 1);
    CreateFolderPath(folder);
    keel::TDestination destination(folder);
    keel::TSafeFile file(destination, name);
    if (file.Status() != keel::TWriteStatus::Ok)
        return file.Status() == keel::TWriteStatus::Refused ? ZipErrRefused : ZipErrWrite;
    in->Seek(headerOffset);
    const int32_t rc = ZipExtractEntry(in, &file);
    if (rc == ZipOk && !file.Commit())
        return ZipErrWrite;
    return rc;
}

void CreateFolderPath(std::string_view path)
{
    // Every level from the outermost inwards, one after the other: no recursion, so
    // a name of any depth costs no stack. Failures (exists, a drive, denied) show
    // later, when the file is written.
    for (size_t end = path.find('\\'); !path.empty(); end = path.find('\\', end + 1)) {
        const std::string_view level = path.substr(0, end);
        if (!level.empty())
            keel::CreateFolder(level);
        if (end == std::string_view::npos)
            break;
    }
}
