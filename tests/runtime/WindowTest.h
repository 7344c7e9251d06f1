// Test fixture for window elements: the runtime fixture with the headless null
// backend installed, so that each control records its calls in Backend.
#pragma once
#include "Probe.h"
#include "null/NullBackend.h"

class TWindowTest : public TRuntimeTest {
protected:
    ui::TNullBackend Backend;
    void SetUp() override
    {
        TRuntimeTest::SetUp();
        ui::SetBackend(&Backend);
    }
    void TearDown() override
    {
        ui::SetBackend(nullptr);
        TRuntimeTest::TearDown();
    }
};
