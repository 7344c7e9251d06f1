// quillon info: the UnZip element's listing, driven through links by small
// console elements, as a program's container drives it.
#include "Archive.h"
#include "Commands.h"
#include "Console.h"

#include "KeelUnzip.h"
#include "core/Container.h"
#include "core/Points.h"
#include "core/Runtime.h"
#include "keel/Application.h"
#include "keel/FileStream.h"
#include "wvUnZIP.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// Keeps the last value that reached it: the rows of a listing are shared, not
// copied into a text.
class TTextSink : public core::TElement {
public:
    core::TData Value;

    void doText(core::TData& value, uint16_t) { Value = value; }
    std::string Text() const { return Value.ToText(); }
};

// The file entries of the archive, counted by walking its directory without
// keeping any entry; -1 when it fails (reported as every command reports it).
int64_t CountFiles(const std::string& path)
{
    keel::TFileStream stream(path, keel::TFileMode::OpenRead, keel::TPathForm::Native);
    if (!stream.IsOpen()) {
        TArchive archive; // says why the file cannot be opened
        archive.Open(path);
        return -1;
    }
    TZipRec rec;
    rec.ReturnFolders = true;
    rec.EntryOnly = true; // the names are not needed here
    int64_t files = 0;
    int32_t rc = ZipFirstEntry(&stream, rec);
    for (; rc == ZipOk; rc = ZipNextEntry(rec))
        files += rec.Entry.IsFolder() ? 0 : 1;
    // a count that disagrees with the directory is worth a warning, no failure
    if (rc == ZipErrNoEntry && rec.CountDisagrees)
        ReportArchive(path, "warning: the end record counts " + std::to_string(rec.EntryTotal) + " " +
                                (rec.EntryTotal == 1 ? "entry" : "entries") + ", the directory holds " +
                                std::to_string(rec.EntryIndex));
    ZipCloseEntries(rec);
    if (rc != ZipErrNoEntry) {
        ReportArchive(path, ArchiveFailureText(rc));
        return -1;
    }
    return files;
}

// Creates, configures and links, as a generated container does.
class TInfoContainer : public core::TContainer {
public:
    TTextSink* Names; // the element lists only when its names go somewhere
    TTextSink* Details;
    TTextSink* Summary;
    TTextSink* Error;
    TWVUnZip* UnZip;

    TInfoContainer()
    {
        Names = Add<TTextSink>();
        Details = Add<TTextSink>();
        Summary = Add<TTextSink>();
        Error = Add<TTextSink>();
        UnZip = Add<TWVUnZip>();

        UnZip->Mode = TUnZipMode::Folder;

        core::Link(UnZip->onLoadZIP, Names, &TTextSink::doText);
        core::Link(UnZip->onAllInfo, Details, &TTextSink::doText);
        core::Link(UnZip->onStatusInfo, Summary, &TTextSink::doText);
        core::Link(UnZip->onError, Error, &TTextSink::doText);
    }
};

} // namespace

int RunInfo(const TArgs& args)
{
    // The archive is read first, so that its failures read as in every other command;
    // its entries are counted, not kept (the element holds the listing).
    const std::string& path = args.Operands[0];
    const int64_t files = CountFiles(path);
    if (files < 0)
        return ExitBadArchive;
    if (files == 0)
        return FinishOutput() ? ExitOk : ExitFailed; // the element lists file entries only

    keel::TApplication app;
    TInfoContainer c;
    core::RunStartStep();
    core::TData name = core::TData::FromText(path);
    c.UnZip->doLoadZip(name, 0);
    if (const std::string error = c.Error->Text(); !error.empty()) {
        ReportArchive(path, error);
        return ExitBadArchive;
    }
    // one detail line each; a terminal line ends in LF
    const core::TRows details = core::TakeRows(c.Details->Value);
    for (uint32_t k = 0; k < details->Count(); ++k) {
        const std::string_view line = details->Row(k);
        std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
    }
    std::printf("%s\n", c.Summary->Text().c_str());
    return FinishOutput() ? ExitOk : ExitFailed;
}
