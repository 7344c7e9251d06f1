// The password of encrypted entries: the command line, a file, the terminal.
#include "Password.h"

#include "Commands.h"
#include "Console.h"
#include "Extractor.h"
#include "Progress.h"
#include "ZipCrypto.h"
#include "keel/FileSystem.h"
#ifdef _WIN32
#include "keel/WideText.h"
#endif

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// The first line of a file, without its line end; false when it cannot be read.
bool ReadFirstLine(const std::string& path, std::string& line, int& error)
{
    FILE* file = keel::OpenCFile(path, "rb"); // a UTF-8 path, on Windows too
    if (file == nullptr) {
        error = errno;
        return false;
    }
    for (int c; (c = std::fgetc(file)) != EOF && c != '\n';)
        line += static_cast<char>(c);
    error = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return error == 0;
}

// Reads characters up to the line end into `line`: false when the input ended first with nothing read.
bool ReadLine(std::string& line)
{
    line.clear();
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        line += static_cast<char>(c);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return c != EOF || !line.empty();
}

} // namespace

#ifdef _WIN32
bool ReadHiddenLine(const std::string& prompt, std::string& line)
{
    const HANDLE console = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    const bool hide = GetConsoleMode(console, &mode) != 0;
    if (hide)
        SetConsoleMode(console, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    bool read = false;
    if (hide) {
        // the console's own characters, as UTF-8: bytes read through stdin would be
        // in the console's code page
        std::wstring typed;
        wchar_t c = 0;
        DWORD got = 0;
        while (ReadConsoleW(console, &c, 1, &got, nullptr) && got == 1 && c != L'\r' && c != L'\n')
            typed += c;
        read = got == 1 || !typed.empty();
        if (got == 1 && c == L'\r') // the line ends in CR LF: the LF would be the next answer
            ReadConsoleW(console, &c, 1, &got, nullptr);
        line = keel::Utf8(typed);
        ZipWipe(typed.data(), typed.size() * sizeof(wchar_t));
    } else {
        read = ReadLine(line);
    }
    if (hide) {
        SetConsoleMode(console, mode);
        std::fputc('\n', stderr); // the line end that was typed did not show
    }
    return read;
}
#else
bool ReadHiddenLine(const std::string& prompt, std::string& line)
{
    termios saved{};
    const bool hide = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (hide) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL; // the line end still shows, so the next message starts on a line of its own
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet); // what was typed ahead stays
    }
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    const bool read = ReadLine(line);
    if (hide)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return read;
}
#endif

bool TPasswordSource::Load(const TArgs& args)
{
    Interactive = IsTerminal(stdin);
    if (const std::string* given = args.Value('P')) {
        Password = *given;
        Have = Given = true;
    } else if (!args.PasswordFile.empty()) {
        int error = 0;
        if (!ReadFirstLine(args.PasswordFile, Password, error)) {
            ZipWipe(Password.data(), Password.size());
            ReportArchive(args.PasswordFile, "cannot read the password: " + SystemReason(error));
            return false;
        }
        Have = Given = true;
    }
    return true;
}

TPasswordSource::~TPasswordSource()
{
    ZipWipe(Password.data(), Password.size());
}

std::optional<std::string_view> TPasswordSource::Current() const
{
    return Have ? std::optional<std::string_view>(Password) : std::nullopt;
}

std::optional<std::string> TPasswordSource::Ask(const std::string& archive, const TZipEntry& entry, int32_t code)
{
    if (code == ZipErrPassword)
        ReportEntry(archive, entry.Name, "wrong password");
    std::string line;
    line.reserve(256); // no copies left behind by growing, for passwords of usual length
    if (!ReadHiddenLine("[" + archive + "] " + ShownName(entry.Name) + " password: ", line)) {
        std::fputc('\n', stderr);
        return std::nullopt;
    }
    ZipWipe(Password.data(), Password.size());
    Password = line;
    Have = true;
    std::optional<std::string> answer(line);
    ZipWipe(line.data(), line.size());
    return answer;
}

int32_t TPasswordSource::Decode(const std::string& archive, const TZipEntry& entry,
                                const std::function<int32_t(const TDecodeOptions&)>& decode)
{
    TDecodeOptions options;
    options.Password = Current();
    int32_t rc = decode(options);
    for (int asks = 0; asks < PasswordAsks && MayAsk() && (rc == ZipErrEncrypted || rc == ZipErrPassword); ++asks) {
        std::optional<std::string> given = Ask(archive, entry, rc);
        if (!given)
            break;
        ZipWipe(given->data(), given->size());
        options.Password = Current();
        rc = decode(options);
    }
    return rc;
}
