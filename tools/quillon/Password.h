// The password of encrypted entries: from -P or --password-file, or asked on the
// terminal without echo when an entry needs one and none was given; asked once
// for the archive and asked again after a wrong one. It never reaches a message,
// and is wiped when done.
#pragma once
#include "KeelUnzip.h"

#include <functional>
#include <optional>
#include <string>

struct TArgs;

class TPasswordSource {
public:
    // From the command line; false (after a message) when the file cannot be read.
    bool Load(const TArgs& args);
    ~TPasswordSource();

    // The password to use now, if there is one.
    std::optional<std::string_view> Current() const;
    // Whether an entry that needs a password may have it asked: none was given on
    // the command line, and standard input is a terminal.
    bool MayAsk() const { return !Given && Interactive; }
    // Asks on the terminal "[ARCHIVE] ENTRY password: " (after a wrong one, says so
    // first): the answer, which becomes Current, or nothing at the end of input.
    std::optional<std::string> Ask(const std::string& archive, const TZipEntry& entry, int32_t code);
    // Decodes one entry through `decode` with the current password; when it needs a
    // password that is missing or wrong and one may be asked, asks (up to
    // PasswordAsks times) and decodes again. Call on one thread only.
    int32_t Decode(const std::string& archive, const TZipEntry& entry,
                   const std::function<int32_t(const TDecodeOptions&)>& decode);

private:
    std::string Password;
    bool Have = false;        // Password holds one (given or asked)
    bool Given = false;       // from the command line
    bool Interactive = false; // standard input is a terminal
};

// Shows `prompt` on standard error and reads a line from the terminal on standard
// input without showing it: echo goes off before the prompt shows, so nothing
// typed after it is shown. False at the end of input.
bool ReadHiddenLine(const std::string& prompt, std::string& line);
