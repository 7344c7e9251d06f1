// Matching picked names against the entries of a walk: the exact name, then each
// folder above it, so a pick costs the depth of the name, not the number of picks.
#include "EntryPick.h"

#include "KeelUnzip.h"

#include <algorithm>

namespace {

// A name in the form of TZipEntry::Name: '/' between the parts.
std::string EntryForm(std::string_view name)
{
    std::string form(name);
    std::replace(form.begin(), form.end(), '\\', '/');
    return form;
}

} // namespace

TEntryPick::TEntryPick(std::string_view text, bool folders)
{
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        const size_t index = Lines.size();
        Lines.emplace_back(line);
        Found.push_back(false);
        // The listing escapes control bytes ("^J"); a name that holds a caret of
        // its own may also come as it stands, as doUnZipFile takes it.
        std::string names[2] = {EntryForm(UnescapeName(line)), EntryForm(line)};
        for (size_t i = 0; i < 2; ++i) {
            if (i == 1 && names[1] == names[0])
                break;
            const bool folder = names[i].back() == '/';
            if (folder && !folders)
                continue;
            std::vector<size_t>& lines = (folder ? Folders : Files)[names[i]];
            if (lines.empty() || lines.back() != index)
                lines.push_back(index);
        }
    }
}

void TEntryPick::Mark(const std::vector<size_t>& lines)
{
    for (const size_t line : lines)
        Found[line] = true;
}

bool TEntryPick::Takes(const TZipEntry& entry)
{
    bool taken = false;
    const std::string& name = entry.Name;
    if (const auto at = Files.find(name); at != Files.end()) {
        Mark(at->second);
        taken = true;
    }
    if (Folders.empty())
        return taken;
    // every folder above the entry, and the entry itself when it is a folder entry
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
        if (const auto at = Folders.find(name.substr(0, slash + 1)); at != Folders.end()) {
            Mark(at->second);
            taken = true;
        }
    return taken;
}

std::string_view TEntryPick::PickedName(const TZipEntry& entry) const
{
    const std::string_view name = entry.Name;
    if (!Folders.empty())
        for (size_t slash = name.find('/'); slash != std::string_view::npos; slash = name.find('/', slash + 1))
            if (Folders.contains(std::string(name.substr(0, slash + 1))))
                return name.substr(0, slash + 1);
    return Files.contains(entry.Name) ? name : std::string_view();
}

std::vector<std::string> TEntryPick::NotFound() const
{
    std::vector<std::string> missing;
    for (size_t i = 0; i < Lines.size(); ++i)
        if (!Found[i])
            missing.push_back(Lines[i]);
    return missing;
}
