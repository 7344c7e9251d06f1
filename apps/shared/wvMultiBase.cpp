// Child containers: host, connector and the late build with its start calls.
#include "wvMultiBase.h"

#include "core/Runtime.h"

#include <cassert>

// ---- connector ----------------------------------------------------------------------------------

core::TEvent& TWVEditMulti::Work(int k)
{
    // The table holds addresses, not copies, so the caller gets the member itself. Points count
    // from 1: k = 3 reads points[2], which is doWork3. Raising MaxPoints without adding members
    // here would leave null entries at the end.
    core::TEvent* const points[MaxPoints] = {&doWork1, &doWork2, &doWork3, &doWork4,
                                             &doWork5, &doWork6, &doWork7, &doWork8};
    assert(k >= 1 && k <= MaxPoints);
    return *points[k - 1];
}

core::TDataPoint& TWVEditMulti::Var(int k)
{
    core::TDataPoint* const points[MaxPoints] = {&Var1, &Var2, &Var3, &Var4, &Var5, &Var6, &Var7, &Var8};
    assert(k >= 1 && k <= MaxPoints);
    return *points[k - 1];
}

void TWVEditMulti::Out(int k, core::TData& value)
{
    // The connector's own EventCount is the limit here, not the host's: with a count of 2, a value
    // for point 3 is dropped silently.
    if (Host != nullptr && k <= EventCount)
        Host->Event(k).Send(value);
}

// ---- host ---------------------------------------------------------------------------------------

TWVMultiElement::~TWVMultiElement()
{
    // Done in the destructor's body because the host's onEvent members still exist at this point;
    // they are destroyed only after it.
    ChildContainer.reset(); // frees the child's elements, last created first
}

core::TEvent& TWVMultiElement::Event(int k)
{
    core::TEvent* const points[MaxPoints] = {&onEvent1, &onEvent2, &onEvent3, &onEvent4,
                                             &onEvent5, &onEvent6, &onEvent7, &onEvent8};
    assert(k >= 1 && k <= MaxPoints);
    return *points[k - 1];
}

void TWVMultiElement::SetFactory(TMultiFactory factory, core::TContainer* parent, TWVWindow* parentWindow)
{
    Factory = factory;
    ParentContainer = parent;
    ParentWindow = parentWindow;
    if (Mode == 0)
        CreateChild();
}

void TWVMultiElement::CreateChild()
{
    // Makes the call repeatable: In and Pull call it each time, and only the first call with a
    // factory builds.
    if (ChildContainer != nullptr || Factory == nullptr)
        return;
    // Read before ClearMark, which would wipe out the answer.
    const bool wasRunning = core::TStartList::HasRun();
    core::TStartList::ClearMark();
    TWVEditMulti* connector = Factory(this, ParentContainer, ParentWindow);
    assert(connector != nullptr && connector->Owner != nullptr && "a factory returns the child's connector");
    Connector = connector;
    // The factory hands back only the connector, so its Owner leads to the container, which the
    // host owns from here on. Connector stays a plain pointer into that container.
    ChildContainer.reset(connector->Owner);
    if (wasRunning)
        core::TStartList::Run(); // sets the mark again
}

void TWVMultiElement::In(int k, core::TData& value)
{
    CreateChild();
    if (Connector != nullptr && k <= Connector->WorkCount)
        Connector->Work(k).Send(value);
}

void TWVMultiElement::Pull(int k, core::TData& out)
{
    CreateChild();
    // A point beyond VarCount still overwrites out, so the caller never keeps an old value.
    if (Connector != nullptr && k <= Connector->VarCount)
        out = Connector->Var(k).Pull();
    else
        out = core::TData::NoValue();
}
