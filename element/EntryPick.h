// Entries picked by name: a text of names as the listing shows them, one per line,
// matched against the archive's entries as a directory walk meets them. A name that
// ends in a separator picks its folder: the folder entry and everything below it.
#pragma once
#include "ZipEntry.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TEntryPick {
public:
    // `text`: names separated by LF or CR LF, escaped as the listing shows them
    // ('\' or '/' between the parts); empty lines are ignored. `folders`: a name
    // ending in a separator picks what lies below it; else it picks nothing.
    explicit TEntryPick(std::string_view text, bool folders = true);

    // True when the entry is picked; the names that picked it count as found.
    bool Takes(const TZipEntry& entry);
    // What picked the entry, in the entry's form: its own name, or the outermost
    // picked folder above it ("docs/"), which wins; empty when nothing did. Marks
    // nothing as found.
    std::string_view PickedName(const TZipEntry& entry) const;
    // The lines given, as given (the listing's escaped form).
    const std::vector<std::string>& Names() const { return Lines; }
    // The lines that picked no entry so far, as given.
    std::vector<std::string> NotFound() const;
    bool Empty() const { return Lines.empty(); }

private:
    std::vector<std::string> Lines;
    std::vector<bool> Found;
    // Entry name ('/' between the parts) -> its lines; a folder's ends in '/'.
    std::unordered_map<std::string, std::vector<size_t>> Files;
    std::unordered_map<std::string, std::vector<size_t>> Folders;

    void Mark(const std::vector<size_t>& lines);
};
