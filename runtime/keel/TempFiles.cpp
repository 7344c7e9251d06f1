// The table of temporary files being written. A slot moves between its states by
// atomic exchanges only, so a removal pass may walk the table at any moment, from
// a signal handler on any thread, while other threads note and forget files.
#include "keel/TempFiles.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace keel {

namespace {

// A slot's life: Free -> Filling (its owner writes folder and name) -> Noted ->
// Removing (a removal pass holds it) -> Removed -> Free when the owner forgets it.
enum TSlotState : int { Free, Filling, Noted, Removing, Removed };

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may use lock-free atomics only");

// Apart, so that a pass over the states touches a few pages only.
std::atomic<int> States[TempFileSlots];
int Folders[TempFileSlots];
char Names[TempFileSlots][TempNameCapacity];

// Removes the file of a noted slot, unless another pass has taken it.
bool RemoveSlot(size_t i)
{
    int expected = Noted;
    if (!States[i].compare_exchange_strong(expected, Removing))
        return false;
    const bool removed = detail::RemoveNotedFile(Folders[i], Names[i]);
    States[i].store(Removed);
    return removed;
}

} // namespace

int NoteTempFile(int folder, std::string_view name)
{
    if (name.empty() || name.size() >= TempNameCapacity || name.find('\0') != std::string_view::npos)
        return -1;
    for (size_t i = 0; i < TempFileSlots; ++i) {
        int expected = Free;
        if (!States[i].compare_exchange_strong(expected, Filling))
            continue;
        Folders[i] = folder;
        std::memcpy(Names[i], name.data(), name.size());
        Names[i][name.size()] = '\0';
        States[i].store(Noted);
        return static_cast<int>(i);
    }
    return -1;
}

void ForgetTempFile(int slot)
{
    if (slot < 0 || static_cast<size_t>(slot) >= TempFileSlots)
        return;
    std::atomic<int>& state = States[slot];
    for (;;) {
        int current = state.load();
        if (current == Removing) { // a pass is reading the name right now
            std::this_thread::yield();
            continue;
        }
        if (state.compare_exchange_weak(current, Free))
            return;
    }
}

int RemoveTempFiles()
{
    int removed = 0;
    for (size_t i = 0; i < TempFileSlots; ++i)
        removed += RemoveSlot(i) ? 1 : 0;
    return removed;
}

} // namespace keel
