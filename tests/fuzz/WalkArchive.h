// Drives the decoder over an archive held in memory: lists every file entry and
// extracts each into a capped memory stream, checking the invariants that must
// hold for any input. The fuzz target and the regression replay share it, so a
// saved crasher is replayed exactly as it was found.
#pragma once
#include "KeelUnzip.h"
#include "LibraryMethods.h"
#include "keel/MemoryStream.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzwalk {

// Bytes that all entries of one archive may produce together. Entries past the
// budget are listed but not extracted, so memory and time stay bounded by output
// even when many directory entries point at the same deflate bomb.
constexpr int64_t OutputBudget = int64_t{64} << 20;

// A memory stream that takes bytes only up to its cap: an entry that would produce
// more sees a short write, and the decoder ends it with ZipErrWrite.
class TCappedStream final : public keel::TStream {
public:
    explicit TCappedStream(int64_t cap) : Cap(cap) {}

    int64_t Size() override { return Memory.Size(); }
    int64_t Seek(int64_t position) override { return Memory.Seek(position); }
    int64_t Position() override { return Memory.Position(); }
    int32_t Read(void* buffer, int32_t count) override { return Memory.Read(buffer, count); }

    int32_t Write(const void* buffer, int32_t count) override
    {
        const int64_t room = std::max<int64_t>(Cap - Memory.Position(), 0);
        const auto n = static_cast<int32_t>(std::min<int64_t>(std::max(count, 0), room));
        if (n < count)
            Refused = true;
        return n > 0 ? Memory.Write(buffer, n) : 0;
    }

    bool Refused = false; // a write was cut short by the cap
    std::string_view View() const { return Memory.View(); }

private:
    keel::TMemoryStream Memory;
    int64_t Cap;
};

struct TWalkReport {
    int32_t DirectoryResult = 0;  // the code that ended the walk (ZipErrCentral, ZipErrNoEntry or ZipErrNoEndRecord)
    int32_t Entries = 0;          // file entries listed
    std::vector<int32_t> Results; // extraction result of each entry extracted, in order
    std::string Fault;            // empty unless an invariant broke
};

inline bool IsExtractResult(int32_t rc)
{
    return rc == ZipOk || rc == ZipErrCrc || rc == ZipErrWrite || rc == ZipErrInput || rc == ZipErrData ||
           rc == ZipErrMethod || rc == ZipErrEncrypted || rc == ZipErrMemory || rc == ZipErrOverrun ||
           rc == ZipErrOverlap || rc == ZipErrPassword || rc == ZipErrPasswordOrData;
}

inline bool IsDirectoryEnd(int32_t rc)
{
    return rc == ZipErrCentral || rc == ZipErrNoEntry || rc == ZipErrNoEndRecord;
}

struct TExtraction {
    int32_t Result = 0;
    bool Refused = false;
    std::string Bytes;
};

inline TExtraction Extract(keel::TStream& archive, const TZipRec& entry, int64_t cap, const TDecodeOptions& options)
{
    TCappedStream out(cap);
    TExtraction e;
    e.Result = ZipExtractEntry(&archive, &out, entry, options);
    e.Refused = out.Refused;
    e.Bytes = out.View();
    return e;
}

// Checks one extraction's code; returns a description of what broke, or empty.
inline std::string CheckExtraction(const TExtraction& e, const std::string& name)
{
    if (!IsExtractResult(e.Result))
        return "entry \"" + name + "\": unexpected result code " + std::to_string(e.Result);
    // ZipErrWrite means the output refused bytes; only the cap can refuse here
    if (e.Result == ZipErrWrite && !e.Refused)
        return "entry \"" + name + "\": ZipErrWrite although the output took every byte";
    return {};
}

// `options` carry the password that encrypted entries are extracted with (none by default).
inline TWalkReport WalkArchive(const uint8_t* data, size_t size, const TDecodeOptions& options = {})
{
    InstallLibraryMethods(); // every method that the programs extract
    keel::TMemoryStream archive(std::string_view(reinterpret_cast<const char*>(data), size));
    TWalkReport report;
    int64_t budget = OutputBudget;

    TZipRec rec;
    std::string firstName;
    int64_t firstOffset = 0;
    TExtraction first;
    int32_t rc = ZipFirstEntry(&archive, rec);
    for (; rc == ZipOk; rc = ZipNextEntry(rec)) {
        ++report.Entries;
        // every header read moves the walk on by at least 46 bytes: it ends within the directory's size
        if (rec.EntryIndex > (rec.NextEntryPos - rec.DirectoryStart) / CentralHeaderLen ||
            report.Entries > rec.EntryIndex) {
            report.Fault = "more entries listed than the directory can hold";
            break;
        }
        if (PathFileName(rec.EntryName).empty() && rec.Size == 0) {
            report.Fault = "a folder entry was listed: \"" + rec.EntryName + "\"";
            break;
        }
        SplitFolder(rec.EntryName); // the element groups entries with it
        PathFolder(rec.EntryName);
        if (budget <= 0)
            continue;

        const int64_t headerOffset = rec.HeaderOffset;
        TExtraction e = Extract(archive, rec, budget, options);
        budget -= static_cast<int64_t>(e.Bytes.size());
        report.Results.push_back(e.Result);
        if (std::string fault = CheckExtraction(e, rec.EntryName); !fault.empty()) {
            report.Fault = fault;
            break;
        }
        if (static_cast<int64_t>(e.Bytes.size()) > rec.Size) {
            report.Fault = "entry \"" + rec.EntryName + "\" yielded more than its declared size";
            break;
        }
        if (report.Entries == 1) {
            firstName = rec.EntryName;
            firstOffset = headerOffset;
            first = std::move(e);
        }
    }
    ZipCloseEntries(rec);
    report.DirectoryResult = rc;
    if (!report.Fault.empty())
        return report;
    if (!IsDirectoryEnd(rc)) {
        report.Fault = "the walk ended with code " + std::to_string(rc);
        return report;
    }
    if (report.Entries == 0)
        return report;

    // The lookup by name finds the first entry of that name: the first one listed.
    TZipRec found;
    if (ZipFindEntry(&archive, firstName, found) != ZipOk || found.HeaderOffset != firstOffset) {
        report.Fault = "ZipFindEntry(\"" + firstName + "\") gave " + std::to_string(found.HeaderOffset) +
                       ", the walk " + std::to_string(firstOffset);
        return report;
    }
    // Extracting it again from the record the lookup filled must give the same code
    // and bytes: nothing may depend on leftover state.
    if (report.Results.empty() || first.Refused)
        return report;
    const TExtraction again = Extract(archive, found, OutputBudget, options);
    if (again.Result != first.Result || again.Bytes != first.Bytes)
        report.Fault = "extracting \"" + firstName + "\" twice gave " + std::to_string(first.Result) + " (" +
                       std::to_string(first.Bytes.size()) + " bytes) then " + std::to_string(again.Result) + " (" +
                       std::to_string(again.Bytes.size()) + " bytes)";
    return report;
}

} // namespace fuzzwalk
