// Child containers. A host element (TWVMultiElement, element type ChildPanel or
// MultiElement) in the parent container owns a child container built by a
// factory; a connector element (TWVEditMulti) inside the child joins the two:
//   parent --doWorkK--> host --connector doWorkK link--> child element
//   child element --> connector onEventK --> host onEventK --> parent
//   parent pulls host VarK --> connector VarK data link --> child source
// Numbered points run from 1 to MaxPoints; the index that a link carries does
// not select the point, the name does.
#pragma once
#include "core/Container.h"
#include "elements/wvWindow.h"

#include <memory>

class TWVEditMulti;
class TWVMultiElement;
class TClassMultiBase;

// Builds the child container with the host, the parent container and the parent
// window control, and returns the child's connector (whose Owner is the child).
using TMultiFactory = TWVEditMulti* (*)(TWVMultiElement* host, core::TContainer* parent, TWVWindow* parentWindow);

constexpr int MaxPoints = 8;

// The base of child containers: the child's panel element (set last, may stay
// nullptr when the child has no window) and its connector (set while building).
class TClassMultiBase : public core::TContainer {
public:
    TClassMultiBase(TWVMultiElement* host, core::TContainer* parent, TWVWindow* parentWindow)
        : Host(host), Parent(parent), ParentWindow(parentWindow)
    {
    }

    TWVWindow* Panel = nullptr;
    TWVEditMulti* EditMulti = nullptr;

protected:
    TWVMultiElement* Host;
    core::TContainer* Parent;
    TWVWindow* ParentWindow;
};

// The factory for a child container class T built as T(host, parent, parentWindow).
template <class T>
TWVEditMulti* MakeMultiChild(TWVMultiElement* host, core::TContainer* parent, TWVWindow* parentWindow)
{
    return (new T(host, parent, parentWindow))->EditMulti;
}

// The connector inside a child container.
class TWVEditMulti : public core::TElement {
public:
    // Settings
    int EventCount = 0; // onEvent1.. that leave through the host
    int WorkCount = 0;  // doWork1.. inner links
    int VarCount = 0;   // Var1.. inner data links

    // Recorded by the child container while it is built.
    TWVMultiElement* Host = nullptr;
    TClassMultiBase* Owner = nullptr;

    // Inner links: what arrives at the host's doWorkK is sent on doWorkK.
    core::TEvent doWork1, doWork2, doWork3, doWork4, doWork5, doWork6, doWork7, doWork8;
    // Inner data links: a pull at the host's VarK pulls through VarK.
    core::TDataPoint Var1, Var2, Var3, Var4, Var5, Var6, Var7, Var8;

    // Method points for the child's elements: sent on the host's onEventK.
    void onEvent1(core::TData& v, uint16_t) { Out(1, v); }
    void onEvent2(core::TData& v, uint16_t) { Out(2, v); }
    void onEvent3(core::TData& v, uint16_t) { Out(3, v); }
    void onEvent4(core::TData& v, uint16_t) { Out(4, v); }
    void onEvent5(core::TData& v, uint16_t) { Out(5, v); }
    void onEvent6(core::TData& v, uint16_t) { Out(6, v); }
    void onEvent7(core::TData& v, uint16_t) { Out(7, v); }
    void onEvent8(core::TData& v, uint16_t) { Out(8, v); }

    core::TEvent& Work(int k);
    core::TDataPoint& Var(int k);

private:
    void Out(int k, core::TData& value);
};

// The host in the parent container.
class TWVMultiElement : public core::TElement {
public:
    // Settings
    uint8_t Mode = 0;   // 0: the child is built as soon as the factory is given; else on first use
    int EventCount = 0; // onEvent1.. sent out

    TWVMultiElement() = default;
    // Destroys the child container.
    ~TWVMultiElement() override;

    // Stores the factory and what it is given; in Mode 0 builds the child at once.
    void SetFactory(TMultiFactory factory, core::TContainer* parent, TWVWindow* parentWindow);
    // Builds the child if it does not exist yet. When the start list had run, the
    // start calls that the child's elements registered run now.
    void CreateChild();
    TClassMultiBase* Child() const { return ChildContainer.get(); }

    // Points: values in (delivered along the connector's doWorkK)...
    void doWork1(core::TData& v, uint16_t) { In(1, v); }
    void doWork2(core::TData& v, uint16_t) { In(2, v); }
    void doWork3(core::TData& v, uint16_t) { In(3, v); }
    void doWork4(core::TData& v, uint16_t) { In(4, v); }
    void doWork5(core::TData& v, uint16_t) { In(5, v); }
    void doWork6(core::TData& v, uint16_t) { In(6, v); }
    void doWork7(core::TData& v, uint16_t) { In(7, v); }
    void doWork8(core::TData& v, uint16_t) { In(8, v); }
    // ...values out (what the child sends to the connector's onEventK)...
    core::TEvent onEvent1, onEvent2, onEvent3, onEvent4, onEvent5, onEvent6, onEvent7, onEvent8;
    // ...and value sources (pulled through the connector's VarK).
    void Var1(core::TData& out, uint16_t) { Pull(1, out); }
    void Var2(core::TData& out, uint16_t) { Pull(2, out); }
    void Var3(core::TData& out, uint16_t) { Pull(3, out); }
    void Var4(core::TData& out, uint16_t) { Pull(4, out); }
    void Var5(core::TData& out, uint16_t) { Pull(5, out); }
    void Var6(core::TData& out, uint16_t) { Pull(6, out); }
    void Var7(core::TData& out, uint16_t) { Pull(7, out); }
    void Var8(core::TData& out, uint16_t) { Pull(8, out); }

    core::TEvent& Event(int k);

private:
    TMultiFactory Factory = nullptr;
    core::TContainer* ParentContainer = nullptr;
    TWVWindow* ParentWindow = nullptr;
    std::unique_ptr<TClassMultiBase> ChildContainer;
    TWVEditMulti* Connector = nullptr;

    void In(int k, core::TData& value);
    void Pull(int k, core::TData& out);
};
