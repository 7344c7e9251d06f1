// Dir: folders of the system as value sources.
#pragma once
#include "core/Points.h"

class TWVDir : public core::TElement {
public:
    // Value source: the system's temporary folder, ending in a backslash.
    void TempDir(core::TData& out, uint16_t index);
};
