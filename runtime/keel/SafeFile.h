// Writing files below a destination folder without ever harming anything else.
//
// A file is written under a temporary name in its own folder and renamed into
// place only once the caller commits it, so a failure, a killed process or a
// second extraction into the same folder never leaves a partial or mixed file
// under a final name. A link (or, on Windows, a reparse point) at the file's own
// path is replaced, never written through; a link in a folder part of the path
// is refused, so a write never leaves the destination. Paths are relative to the
// destination; '\' and '/' both separate their parts. While a temporary file exists it is
// noted in keel/TempFiles.h's table, so that an interrupted program removes it.
#pragma once
#include "keel/FileSystem.h"
#include "keel/Stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace keel {

class TStopFlag;

// How opening, writing or committing a file below a destination ended.
enum class TWriteStatus : uint8_t {
    Ok,
    Refused, // the path is refused: a link in a folder part, "..", a device name, too long
    Failed,  // the system refused: the reason is its own text ("No space left on device")
    Exists,  // a commit without replacing found something under the final name and kept it
};

// What is at a path below a destination, links not followed.
enum class TPathKind : uint8_t { Missing, File, Folder, Link, Other };

// A modification time that leaves the system's own (the time of writing).
constexpr int64_t SystemTime = INT64_MIN;

// Longest relative path a destination takes, in bytes; longer ones are refused.
constexpr size_t MaxRelativePathLen = 4095;

// One destination folder. It remembers the folders it has opened or created, so a
// run of files in one folder creates and checks that folder once, and a folder it
// has just created takes its subfolders without a failed look first. One thread at
// a time; every file of one extraction run should go through one destination.
class TDestination {
public:
    // `root` must exist; it is taken as it is (a link there is the caller's choice).
    explicit TDestination(std::string_view root, TPathForm form = TPathForm::Keel);
    ~TDestination();
    TDestination(const TDestination&) = delete;
    TDestination& operator=(const TDestination&) = delete;

    bool IsOpen() const;
    // Why the root could not be opened.
    const std::string& Reason() const { return RootReason; }

    // What is at `relativePath`; Missing too when a folder part is missing, a link
    // or no folder, or when the path is refused.
    TPathKind Lookup(std::string_view relativePath);
    // Creates the folder `relativePath` and the missing ones above it, never through
    // a link. Ok, or Refused or Failed with the reason.
    TWriteStatus MakeFolders(std::string_view relativePath, std::string& reason);
    // A symbolic link at `relativePath` holding `target`, put in place as a file is
    // (replacing what is there only with `replace`; else Exists). Windows makes no
    // links: Refused there.
    TWriteStatus MakeLink(std::string_view relativePath, std::string_view target, int64_t modTime, bool replace,
                          std::string& reason);
    // Gives an existing folder its permission bits (0: leave them) and modification
    // time (seconds since 1970, UTC). Best effort, as for files' folders everywhere.
    void SetFolderAttributes(std::string_view relativePath, uint32_t mode, int64_t modTime);

private:
    friend class TSafeFile;
    struct TState; // the platform's open folders
    std::unique_ptr<TState> State;
    std::string RootReason;
};

// A new file below a destination, written sequentially under a temporary name.
// Missing folders of its path are created. Nothing appears under the final name
// until Commit; the destructor removes the temporary file of an uncommitted one.
class TSafeFile final : public TStream {
public:
    // `stop`, when given, makes every write after a stop request take no bytes.
    TSafeFile(TDestination& destination, std::string_view relativePath, const TStopFlag* stop = nullptr);
    ~TSafeFile() override;
    TSafeFile(const TSafeFile&) = delete;
    TSafeFile& operator=(const TSafeFile&) = delete;

    // Ok while everything went well; else what went wrong first.
    TWriteStatus Status() const { return Outcome; }
    // The reason of a Refused or Failed status, for the user ("No space left on device").
    const std::string& Reason() const { return Why; }

    int64_t Size() override { return Written; }
    int64_t Seek(int64_t position) override; // writes are sequential: only the current position is kept
    int64_t Position() override { return Written; }
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override;

    // What Commit gives the file: its permission bits (0: those of a new file, 0666
    // less the umask; set-user-ID and set-group-ID never) and its modification time in
    // seconds since 1970, UTC (SystemTime: the time of writing). Windows keeps no bits.
    void SetAttributes(uint32_t mode, int64_t modTime);

    // Closes the file and renames it into place. With `replace`, what was there is
    // replaced (a link is replaced, not followed); without it, something there is
    // kept and the status is Exists. False, with Status and Reason set, when the file
    // did not land.
    bool Commit(bool replace = true);

private:
    struct THandle; // the platform's open temporary file
    std::unique_ptr<THandle> Handle;
    const TStopFlag* Stop;
    TWriteStatus Outcome = TWriteStatus::Ok;
    std::string Why;
    int64_t Written = 0;
    uint32_t Mode = 0;
    int64_t ModTime = SystemTime;

    void Fail(TWriteStatus status, std::string reason);
    void Discard(); // closes and removes the temporary file
};

// True for a name part that Windows would turn into a device or into another name:
// CON, PRN, AUX, NUL, COM1-9, LPT1-9 (also with an extension, "aux.txt"), CONIN$,
// CONOUT$, and any part ending in a dot or a blank. Case does not matter.
bool IsWindowsReservedName(std::string_view part);

} // namespace keel
