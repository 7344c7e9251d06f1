// quillon: list, test and print the entries of a ZIP archive from the command line;
// info and extract go through the UnZip element.
#include "ElementCommands.h"
#include "KeelUnzip.h"
#include "keel/FileStream.h"
#include "keel/FileSystem.h"
#include "keel/MemoryStream.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

int Usage()
{
    std::fputs("usage: quillon list ARCHIVE\n"
               "       quillon test ARCHIVE\n"
               "       quillon print ARCHIVE NAME\n"
               "       quillon info ARCHIVE\n"
               "       quillon extract ARCHIVE FOLDER\n",
               stderr);
    return 2;
}

// Opens the archive or says why not.
bool OpenArchive(keel::TFileStream& archive, const char* path)
{
    if (archive.IsOpen())
        return true;
    std::fprintf(stderr, "quillon: cannot open %s\n", path);
    return false;
}

int List(keel::TStream* archive)
{
    TZipRec rec;
    int32_t rc = ZipFirstEntry(archive, rec);
    for (; rc == ZipOk; rc = ZipNextEntry(rec))
        std::printf("%d\t%d\t%s\n", rec.Size, rec.CompressSize, rec.EntryName.c_str());
    ZipCloseEntries(rec);
    if (rc != ZipErrNoEntry) {
        std::fprintf(stderr, "quillon: directory error %d\n", rc);
        return 2;
    }
    return 0;
}

// Extracts every file entry into memory; prints each result code.
int Test(keel::TStream* archive)
{
    TZipRec rec;
    int32_t rc = ZipFirstEntry(archive, rec);
    bool allGood = true;
    for (; rc == ZipOk; rc = ZipNextEntry(rec)) {
        keel::TMemoryStream out;
        archive->Seek(rec.HeaderOffset);
        const int32_t result = ZipExtractEntry(archive, &out, rec.CompressSize);
        allGood = allGood && result == ZipOk;
        std::printf("%d\t%s\n", result, rec.EntryName.c_str());
    }
    ZipCloseEntries(rec);
    if (rc != ZipErrNoEntry) {
        std::printf("%d\n", rc);
        return 2;
    }
    return allGood ? 0 : 1;
}

int Print(keel::TStream* archive, std::string name)
{
    SlashesToBackslashes(name);
    TZipRec found;
    const int32_t offset = ZipFindEntry(archive, name, found);
    if (offset == ZipNotFound) {
        std::fprintf(stderr, "quillon: no entry named %s\n", name.c_str());
        return 1;
    }
    keel::TMemoryStream out;
    archive->Seek(offset);
    if (const int32_t rc = ZipExtractEntry(archive, &out, found.CompressSize); rc != ZipOk) {
        std::fprintf(stderr, "quillon: %s: extraction failed with code %d\n", name.c_str(), rc);
        return 1;
    }
    keel::SetStdoutBinary(); // the entry's bytes exactly, also on Windows
    std::fwrite(out.Data(), 1, out.Vector().size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string_view command = argv[1];
    if (command == "info" && argc == 3)
        return RunInfo(argv[2]);
    if (command == "extract" && argc == 4)
        return RunExtract(argv[2], argv[3]);
    keel::TFileStream archive(argv[2], keel::TFileMode::OpenRead);
    if (command == "list" && argc == 3)
        return OpenArchive(archive, argv[2]) ? List(&archive) : 2;
    if (command == "test" && argc == 3)
        return OpenArchive(archive, argv[2]) ? Test(&archive) : 2;
    if (command == "print" && argc == 4)
        return OpenArchive(archive, argv[2]) ? Print(&archive, argv[3]) : 1;
    return Usage();
}
