// Test helpers for the runtime: a fixture that puts the process-wide switches
// back to "not started", and a probe element that records what reaches it.
#pragma once
#include "core/Points.h"
#include "core/Runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class TRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::ResetDelivery();
        core::TStartList::Reset();
    }
    void TearDown() override
    {
        core::ResetDelivery();
        core::TStartList::Reset();
    }
};

// Records each value that reaches doIn as "text/index", answers pulls of Value,
// and passes what it gets on through onOut.
class TProbe : public core::TElement {
public:
    core::TEvent onOut;
    core::TData Value = core::TData::NoValue();
    std::vector<std::string> Got;
    std::string Text; // a text field to pull

    void doIn(core::TData& value, uint16_t index)
    {
        Got.push_back(value.ToText() + "/" + std::to_string(index));
        onOut.Send(value);
    }
    void Get(core::TData& out, uint16_t index)
    {
        out = Value;
        if (out.Kind == core::TDataKind::Integer)
            out.Int += index; // lets a test see the index of the data link
    }
};
