// The delivery gate and the start list.
#include "core/Runtime.h"

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace core {

namespace {

enum class TDeliveryState : uint8_t { NotStarted, Open, Closed };
std::atomic<TDeliveryState> DeliveryState{TDeliveryState::NotStarted};

struct TStartEntry {
    TElement* Owner;
    std::function<void()> Call;
};
// Window thread only.
std::vector<TStartEntry> StartEntries;
bool StartMark = false;

} // namespace

bool DeliveryOpen()
{
    // Acquire pairs with the release in OpenDelivery: a thread that sees Open also sees what was
    // written before the gate opened.
    return DeliveryState.load(std::memory_order_acquire) == TDeliveryState::Open;
}

void OpenDelivery()
{
    // The exchange succeeds from NotStarted alone, so a second call while open changes nothing,
    // and after a close it takes ResetDelivery first.
    TDeliveryState expected = TDeliveryState::NotStarted;
    DeliveryState.compare_exchange_strong(expected, TDeliveryState::Open, std::memory_order_acq_rel);
}

void CloseDelivery()
{
    DeliveryState.store(TDeliveryState::Closed, std::memory_order_release);
}

void ResetDelivery()
{
    DeliveryState.store(TDeliveryState::NotStarted, std::memory_order_release);
}

void TStartList::Register(TElement* owner, std::function<void()> call)
{
    StartEntries.push_back({owner, std::move(call)});
}

void TStartList::Forget(TElement* owner)
{
    // Owners are compared by address only, so this also works from the element's destructor.
    std::erase_if(StartEntries, [owner](const TStartEntry& e) { return e.Owner == owner; });
}

void TStartList::Run()
{
    // Take one entry at a time: a call may register further calls or destroy elements.
    while (!StartEntries.empty()) {
        // Moved out and erased before it runs: the call may then grow the list or have Forget
        // erase entries without destroying the function being executed. If it throws, it is
        // already dropped and the mark stays as it was.
        std::function<void()> call = std::move(StartEntries.front().Call);
        StartEntries.erase(StartEntries.begin());
        call();
    }
    StartMark = true;
}

bool TStartList::HasRun()
{
    return StartMark;
}

void TStartList::ClearMark()
{
    StartMark = false;
}

void TStartList::Reset()
{
    StartEntries.clear();
    StartMark = false;
}

void RunStartStep()
{
    // Opened first, since events that start calls send through a closed gate would be dropped.
    OpenDelivery();
    TStartList::Run();
}

} // namespace core
