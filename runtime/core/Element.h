// TElement, the base of every element: settings are public fields of the derived
// class, method points (do...) are member functions taking (TData&, uint16_t index),
// event points (on...) are TEvent members and data points are TDataPoint members
// (see Points.h). Elements are not copied or moved: links point at them.
#pragma once
#include <functional>

namespace core {

class TElement {
public:
    TElement() = default;
    // Drops the element's start calls that have not run yet.
    virtual ~TElement();
    TElement(const TElement&) = delete;
    TElement& operator=(const TElement&) = delete;

protected:
    // Registers a one-time start call (see TStartList in Runtime.h).
    void RegisterStart(std::function<void()> call);
};

} // namespace core
