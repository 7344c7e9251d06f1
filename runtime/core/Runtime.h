// The delivery gate and the start list: process-wide switches of the element
// runtime. The gate is closed before the run step and for good after close;
// while it is closed, event points send nothing and data points pull nothing.
#pragma once
#include <functional>

namespace core {

class TElement;

// ---- delivery gate ------------------------------------------------------------------------------

// True between the run step and close. Safe to ask from any thread.
bool DeliveryOpen();
// The run step's switch: delivery on (no effect once closed).
void OpenDelivery();
// Close: delivery off for good.
void CloseDelivery();
// Back to "not started": for tests and tools that run several programs in one process.
void ResetDelivery();

// ---- start list ---------------------------------------------------------------------------------
// One-time start calls that elements register while they are built. The run step
// runs them in order of registration; each runs once and is then dropped. An
// element's destructor drops its calls that have not run yet.

class TStartList {
public:
    static void Register(TElement* owner, std::function<void()> call);
    static void Forget(TElement* owner);
    // Runs every pending call in order, also calls registered while it runs; sets the mark.
    static void Run();
    // The "already running" mark: set by Run, cleared by a host around a late child build.
    static bool HasRun();
    static void ClearMark();
    // Drops every pending call and clears the mark (tests).
    static void Reset();
};

// The run step: delivery on, then the start list.
void RunStartStep();

} // namespace core
