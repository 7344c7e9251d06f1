// Hostile archives that the command line and the element are both fed: names that
// try to leave the destination, links that point out of it, a bomb whose entries
// quote each other's headers, names that differ only in spelling, lying counts
// and sizes. Each is small; what it does to a reader is in its comment.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ziptest {

struct THostileArchive {
    std::string Name; // a short label, also the archive's file name without ".zip"
    std::vector<uint8_t> Bytes;
};

// "../" `levels` times: the link targets that climb.
std::string Ups(int levels);

// "nul-parts": "..\0/..\0/PWNED.txt", the folder "..\0/..\0/" and the link
// "..\0/l": a system call ends each part at its NUL, so each would climb. Then
// "ok.txt", which must still be written.
THostileArchive NulPartsArchive();
// "link-depth": links whose folders count empty and "." parts: "a////...l" to
// 40 levels up, "./l" to "..", "x/././l" to "../../..".
THostileArchive LinkDepthArchive();
// "quoted-bomb": `count` deflated entries, central compressed size 0, each
// entry's stream quoting the next local header in a stored block and the last
// one ending in a kernel of about `kernelBytes` zeros; every entry's CRC and size
// are right for what a reader that follows the local data would produce. The
// defaults fit in 4 KB, so a reader that reads ahead that far is fooled by all.
THostileArchive QuotedBombArchive(int count = 20, int64_t kernelBytes = 2 << 20);
// "same-path": "dup.txt" holding SamePathFirst, 15 small files, then "./dup.txt"
// holding "B". The first is large and the two lie 16 entries apart, so that a
// reader that writes runs of entries on several threads ends the first one last.
THostileArchive SamePathArchive();
std::string SamePathFirst();
// What the same-path archive leaves below the destination: its small files and
// "dup.txt" holding `dup`.
std::map<std::string, std::string> SamePathResult(const std::string& dup);
// "data-folder": "a.txt", the folder entry "d/" holding 1,000 bytes, "b.txt";
// with `goodCrc` false the folder's CRC is wrong.
THostileArchive DataFolderArchive(bool goodCrc);
// "count-zero": three stored files, an end record saying 0 entries and 0 bytes.
THostileArchive CountZeroArchive();
// "huge-sizes": 200 stored entries whose zip64 sizes are 2^64 - 1.
THostileArchive HugeSizesArchive();

} // namespace ziptest
