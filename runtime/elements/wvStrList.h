// StrList: a list of texts. doText replaces it by the rows of a value (a listing's
// shared rows, or the lines of a text); the Array value source lends a read-only
// view of it (item k as a text, k from 0). Shared rows are kept, not copied; a
// text is kept whole with where its lines lie: 65,000 lines cost no string each.
#pragma once
#include "core/Points.h"
#include "core/Rows.h"

#include <string>

class TWVStrList : public core::TElement {
public:
    // Settings
    std::string FileName; // when not empty, the start step loads the list from this file

    TWVStrList();

    // Points
    // Takes a text value over (the receiver's right): no copy of megabytes.
    void doText(core::TData& value, uint16_t index);
    void doClear(core::TData& value, uint16_t index);
    // Value source: the list as an array (valid while this element lives).
    void Array(core::TData& out, uint16_t index);

private:
    class TView final : public core::TArray {
    public:
        explicit TView(const core::TRows& items) : Items(items) {}
        int32_t Count() override { return static_cast<int32_t>(Items->Count()); }
        bool Item(int32_t index, core::TData& out) override;

    private:
        const core::TRows& Items;
    };

    core::TRows Items = std::make_shared<core::TTextRows>(std::string());
    TView View{Items};

    void LoadFile();
};
