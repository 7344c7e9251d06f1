// The temporary files being written right now, so that a program interrupted on
// its way (Ctrl+C, a closed terminal, the session ending) removes them before it
// goes instead of leaving half-written hidden files behind. The safe writer notes
// each temporary file just before it creates it, so that no moment passes with
// the file there and not noted, and forgets it once it is renamed into place or
// removed. The table is fixed: noting takes no lock and allocates nothing, and
// removing what is noted is safe inside a signal handler.
//
// What nothing can catch (a SIGKILL, a power loss) still leaves the files; so may
// a file that another thread creates in the instant between the removal and the
// end of the process.
#pragma once
#include <cstddef>
#include <string_view>

namespace keel {

// Files noted at once; beyond that a file is written all the same, and only its
// owner removes it.
constexpr size_t TempFileSlots = 256;
// Room for a name, its closing zero included. A name that does not fit is not
// noted: a name cut short might be someone else's file.
constexpr size_t TempNameCapacity = 520;

// Notes a temporary file, before it is created: a name of the program's own,
// which no other file has. POSIX: `folder` is an open descriptor of its folder,
// kept open until the file is forgotten, and `name` its name there. Windows:
// `folder` is unused and `name` is the full path. Returns the slot to forget it
// by, or -1 when nothing was noted (the table is full, the name does not fit).
int NoteTempFile(int folder, std::string_view name);
// Forgets a noted file (-1: nothing): after it was renamed into place or removed,
// or could not be created.
void ForgetTempFile(int slot);
// Removes every noted file now, and returns how many it removed. No lock, no
// allocation: safe in a signal handler. A noted file stays noted until its owner
// forgets it; it is removed once.
int RemoveTempFiles();

// Makes an interruption remove the noted files before the process ends. POSIX:
// handlers for SIGINT, SIGTERM and SIGHUP that remove the files, then let the
// signal end the process with its usual status (a signal that was ignored when
// the program started, as under nohup, stays ignored). Windows: a console control
// handler (Ctrl+C, Ctrl+Break, the console closing, logoff, shutdown) that removes
// the files and passes the event on.
void RemoveTempFilesWhenInterrupted();

namespace detail {
// The platform part of the table: removes one noted file (POSIX: unlinkat,
// Windows: DeleteFileA); safe in a signal handler.
bool RemoveNotedFile(int folder, const char* name);
} // namespace detail

} // namespace keel
