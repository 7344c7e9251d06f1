// What a program remembers between runs (window size, splitters, the last folder,
// recent archives): "name=value" lines of UTF-8 in a file of the user's own. A file
// that is missing, damaged or written by something else costs the settings it
// cannot give, never the program's start.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace keel {

class TSettings {
public:
    // Reads the file. Lines that are not "name=value" with a name of letters,
    // digits, '.', '-' and '_' and a value in UTF-8 are skipped; a file that cannot
    // be read, or is larger than MaxFileSize, gives nothing. False when nothing was read.
    bool Load(std::string_view path);
    // Writes every setting under a temporary name in the file's folder (made when
    // missing), then puts it in place of the file: a failure at any point leaves
    // the file as it was. False when it could not be written.
    bool Save(std::string_view path) const;

    // The value, or `fallback` when there is none.
    std::string Text(std::string_view name, std::string_view fallback = {}) const;
    // The value as a whole number in [least, most], or `fallback` when there is
    // none or it is no number; a number outside is brought to the nearer end.
    int64_t Number(std::string_view name, int64_t fallback, int64_t least, int64_t most) const;
    // Values kept as NAME.1, NAME.2, ... up to the first one missing.
    std::vector<std::string> List(std::string_view name) const;

    // A name that Load would skip is not kept (false); a value may hold anything,
    // line breaks included (they are written escaped), but must be UTF-8.
    bool SetText(std::string_view name, std::string_view value);
    bool SetNumber(std::string_view name, int64_t value);
    bool SetList(std::string_view name, const std::vector<std::string>& values);
    void Remove(std::string_view name);

    static constexpr size_t MaxFileSize = 1 << 20;

private:
    std::map<std::string, std::string, std::less<>> Values;
};

// The file that keeps `program`'s settings: on Linux in $XDG_CONFIG_HOME/quillon/
// (~/.config/quillon/ when it is not set to an absolute path), on Windows in
// %APPDATA%\Quillon\; empty when the system gives no such folder.
std::string SettingsPath(std::string_view program);

} // namespace keel
