// ArrayEnum: pulls an array through its Array data point and sends its items on
// onItem, first item first, until reading an item fails.
#pragma once
#include "core/Points.h"

class TWVArrayEnum : public core::TElement {
public:
    // Points
    core::TEvent onItem;
    core::TDataPoint Array;
    // Nothing happens when the pull gives no array.
    void doEnum(core::TData& value, uint16_t index);
};
