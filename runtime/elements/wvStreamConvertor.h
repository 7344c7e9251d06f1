// StreamConvertor: turns a stream into a text (Mode 6) and sends it on onResult.
#pragma once
#include "core/Points.h"

#include <cstdint>

class TWVStreamConvertor : public core::TElement {
public:
    // Settings
    uint8_t Mode = 6; // 6: stream to text, the only conversion offered; others send nothing

    // Points
    core::TEvent onResult;
    // Reads the arriving stream from position 0 to its end into a text of the same
    // bytes and sends it; nothing happens when the value holds no stream.
    void doConvert(core::TData& value, uint16_t index);
};
