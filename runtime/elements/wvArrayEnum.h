// ArrayEnum: pulls an array through its Array data point and sends its items on
// onItem, first item first, until reading an item fails. On the window thread a
// long walk lets the window system process pending messages after every 100th
// item, so that the window repaints and answers input while, say, 65,000 detail
// lines become table rows.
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
