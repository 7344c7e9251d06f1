// quillon info and quillon extract through the UnZip element.
#include "ElementCommands.h"

#include "core/Container.h"
#include "core/Points.h"
#include "core/Runtime.h"
#include "keel/Application.h"
#include "wvUnZIP.h"

#include <cstdio>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

bool StderrIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

// Keeps the last text that reached it.
class TTextSink : public core::TElement {
public:
    std::string Text;

    void doText(core::TData& value, uint16_t) { Text = value.ToText(); }
};

// Writes each failure text to standard error.
class TErrorPrinter : public core::TElement {
public:
    int Count = 0;

    void doText(core::TData& value, uint16_t)
    {
        std::fprintf(stderr, "quillon: %s\n", value.ToText().c_str());
        ++Count;
    }
};

// Follows an extraction: notes the entries written, draws a bar on a terminal, and
// ends the message loop when the final 0 arrives.
class TProgressBar : public core::TElement {
public:
    bool Draw = false;
    int64_t Max = 0;
    int64_t Written = 0;

    void doMax(core::TData& value, uint16_t) { Max = value.ToInt(); }
    void doProgress(core::TData& value, uint16_t)
    {
        const int64_t count = value.ToInt();
        if (count == 0) {
            if (Draw && Written > 0)
                std::fputc('\n', stderr);
            if (keel::TApplication* app = keel::TApplication::Instance())
                app->Quit();
            return;
        }
        Written = count;
        if (Draw)
            DrawBar();
    }

private:
    void DrawBar() const
    {
        constexpr int64_t width = 40;
        const int64_t filled = Max > 0 ? std::min(width, Written * width / Max) : width;
        std::fprintf(stderr, "\r[%s%s] %lld/%lld", std::string(static_cast<size_t>(filled), '#').c_str(),
                     std::string(static_cast<size_t>(width - filled), ' ').c_str(), static_cast<long long>(Written),
                     static_cast<long long>(Max));
        std::fflush(stderr);
    }
};

// Creates, configures and links; the element comes last so that it goes first and
// its worker has stopped before its receivers are freed.
class TConsoleContainer : public core::TContainer {
public:
    TTextSink* Names;
    TTextSink* Details;
    TTextSink* Summary;
    TErrorPrinter* Errors;
    TProgressBar* Bar;
    TWVUnZip* UnZip;

    TConsoleContainer()
    {
        Names = Add<TTextSink>();
        Details = Add<TTextSink>();
        Summary = Add<TTextSink>();
        Errors = Add<TErrorPrinter>();
        Bar = Add<TProgressBar>();
        UnZip = Add<TWVUnZip>();

        UnZip->Mode = TUnZipMode::Folder;
        Bar->Draw = StderrIsTerminal();

        core::Link(UnZip->onLoadZIP, Names, &TTextSink::doText);
        core::Link(UnZip->onAllInfo, Details, &TTextSink::doText);
        core::Link(UnZip->onStatusInfo, Summary, &TTextSink::doText);
        core::Link(UnZip->onError, Errors, &TErrorPrinter::doText);
        core::Link(UnZip->onProgresMax, Bar, &TProgressBar::doMax);
        core::Link(UnZip->onProgress, Bar, &TProgressBar::doProgress);
    }
};

// Loads and lists the archive; false when a failure text came.
bool Load(TConsoleContainer& c, const char* archive)
{
    core::TData path = core::TData::FromText(archive);
    c.UnZip->doLoadZip(path, 0);
    return c.Errors->Count == 0;
}

} // namespace

int RunInfo(const char* archive)
{
    keel::TApplication app;
    TConsoleContainer c;
    core::RunStartStep();
    if (!Load(c, archive))
        return 1;
    // the detail lines end in CR LF each; a terminal line ends in LF
    std::string_view details = c.Details->Text;
    for (size_t end; (end = details.find("\r\n")) != std::string_view::npos; details.remove_prefix(end + 2))
        std::printf("%.*s\n", static_cast<int>(end), details.data());
    std::printf("%s\n", c.Summary->Text.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int RunExtract(const char* archive, const char* folder)
{
    keel::TApplication app;
    TConsoleContainer c;
    core::RunStartStep();
    if (!Load(c, archive))
        return 1;
    core::TData destination = core::TData::FromText(folder);
    c.UnZip->doUnZipAll(destination, 0);
    // The worker's last value (0) waits for this loop, so it cannot end unseen.
    if (c.UnZip->IsWorkerRunning())
        app.Run();
    const bool everyEntry = c.Errors->Count == 0 && c.Bar->Written == c.UnZip->FileCount;
    return everyEntry ? 0 : 1;
}
