// Reading and writing a settings file; where it lives is the platform's part.
#include "keel/Settings.h"

#include "keel/FileSystem.h"
#include "keel/Utf8.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

namespace keel {

// Puts the file at `from` in place of the one at `to` in one step (both in one
// folder); the platform's part.
bool ReplaceFileWith(const std::filesystem::path& from, const std::filesystem::path& to);

namespace {

bool IsNameLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

bool IsName(std::string_view name)
{
    return !name.empty() && name.size() <= 200 && std::all_of(name.begin(), name.end(), IsNameLetter);
}

// A value is UTF-8 without NUL: it goes back to the system as a C string.
bool IsValue(std::string_view text)
{
    return IsValidUtf8(text) && text.find('\0') == std::string_view::npos;
}

// A value on one line: '\' as "\\", line breaks as "\n" and "\r".
std::string Escaped(std::string_view value)
{
    std::string line;
    for (const char c : value) {
        if (c == '\\')
            line += "\\\\";
        else if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line += c;
    }
    return line;
}

// The value a line holds; false when an escape is not one of Escaped's.
bool Unescaped(std::string_view line, std::string& value)
{
    value.clear();
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\') {
            value += line[i];
            continue;
        }
        if (++i == line.size())
            return false;
        switch (line[i]) {
        case '\\':
            value += '\\';
            break;
        case 'n':
            value += '\n';
            break;
        case 'r':
            value += '\r';
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace

bool TSettings::Load(std::string_view path)
{
    Values.clear();
    std::ifstream file(FileSystemPath(path), std::ios::binary);
    if (!file)
        return false;
    std::string text;
    text.resize(MaxFileSize + 1);
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    if (text.size() > MaxFileSize)
        return false;
    std::string value;
    for (std::string_view rest = text; !rest.empty();) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1); // a file that went through a Windows editor
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string_view::npos)
            continue;
        const std::string_view name = line.substr(0, equals);
        if (IsName(name) && Unescaped(line.substr(equals + 1), value) && IsValue(value))
            Values[std::string(name)] = value;
    }
    return !Values.empty();
}

bool TSettings::Save(std::string_view path) const
{
    const std::filesystem::path target = FileSystemPath(path);
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    // a name of its own for each writer, so that two programs saving at once never
    // write into one file
    static std::atomic<unsigned> serial{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::filesystem::path temporary = target;
    temporary += ".new-" + std::to_string(stamp) + "-" + std::to_string(serial++);
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << "# written by the program; lines it does not know are left out\n";
        for (const auto& [name, value] : Values)
            file << name << '=' << Escaped(value) << '\n';
        file.flush();
        if (!file) {
            file.close();
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    if (!ReplaceFileWith(temporary, target)) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

std::string TSettings::Text(std::string_view name, std::string_view fallback) const
{
    const auto found = Values.find(name);
    return found != Values.end() ? found->second : std::string(fallback);
}

int64_t TSettings::Number(std::string_view name, int64_t fallback, int64_t least, int64_t most) const
{
    const auto found = Values.find(name);
    if (found == Values.end())
        return fallback;
    const std::string& text = found->second;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || end != text.data() + text.size())
        return fallback;
    if (error == std::errc::result_out_of_range)
        return text[0] == '-' ? least : most;
    return std::clamp(value, least, most);
}

std::vector<std::string> TSettings::List(std::string_view name) const
{
    std::vector<std::string> values;
    for (size_t i = 1;; ++i) {
        const auto found = Values.find(std::string(name) + "." + std::to_string(i));
        if (found == Values.end())
            return values;
        values.push_back(found->second);
    }
}

bool TSettings::SetText(std::string_view name, std::string_view value)
{
    if (!IsName(name) || !IsValue(value))
        return false;
    Values[std::string(name)] = std::string(value);
    return true;
}

bool TSettings::SetNumber(std::string_view name, int64_t value)
{
    return SetText(name, std::to_string(value));
}

bool TSettings::SetList(std::string_view name, const std::vector<std::string>& values)
{
    if (!IsName(std::string(name) + ".1") ||
        !std::all_of(values.begin(), values.end(), [](const std::string& v) { return IsValue(v); }))
        return false;
    // the old list goes first: a shorter one leaves nothing of it behind
    for (size_t i = 1; Values.erase(std::string(name) + "." + std::to_string(i)) != 0; ++i) {
    }
    for (size_t i = 0; i < values.size(); ++i)
        Values[std::string(name) + "." + std::to_string(i + 1)] = values[i];
    return true;
}

void TSettings::Remove(std::string_view name)
{
    if (const auto found = Values.find(name); found != Values.end())
        Values.erase(found);
}

} // namespace keel
