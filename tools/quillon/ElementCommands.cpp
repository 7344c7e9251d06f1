// quillon info: the UnZip element's listing, driven through links by small
// console elements, as a program's container drives it.
#include "Archive.h"
#include "Commands.h"
#include "Console.h"

#include "core/Container.h"
#include "core/Points.h"
#include "core/Runtime.h"
#include "keel/Application.h"
#include "wvUnZIP.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// Keeps the last text that reached it.
class TTextSink : public core::TElement {
public:
    std::string Text;

    void doText(core::TData& value, uint16_t) { Text = value.ToText(); }
};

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
    // The archive is read first, so that its failures read as in every other command.
    TArchive archive;
    if (!archive.Open(args.Operands[0]))
        return ExitBadArchive;
    if (archive.FileCount() == 0)
        return FinishOutput() ? ExitOk : ExitFailed; // the element lists file entries only

    keel::TApplication app;
    TInfoContainer c;
    core::RunStartStep();
    core::TData path = core::TData::FromText(archive.Path);
    c.UnZip->doLoadZip(path, 0);
    if (!c.Error->Text.empty()) {
        ReportArchive(archive.Path, c.Error->Text);
        return ExitBadArchive;
    }
    // the detail lines end in CR LF each; a terminal line ends in LF
    std::string_view details = c.Details->Text;
    for (size_t end; (end = details.find("\r\n")) != std::string_view::npos; details.remove_prefix(end + 2))
        std::printf("%.*s\n", static_cast<int>(end), details.data());
    std::printf("%s\n", c.Summary->Text.c_str());
    return FinishOutput() ? ExitOk : ExitFailed;
}
