// StrList: a list of texts. doText replaces it by the lines of a text; the Array
// value source lends a read-only view of it (item k as a text, k from 0).
#pragma once
#include "core/Points.h"
#include "keel/StringList.h"

#include <string>

class TWVStrList : public core::TElement {
public:
    // Settings
    std::string FileName; // when not empty, the start step loads the list from this file

    TWVStrList();

    // Points
    void doText(core::TData& value, uint16_t index);
    void doClear(core::TData& value, uint16_t index);
    // Value source: the list as an array (valid while this element lives).
    void Array(core::TData& out, uint16_t index);

    const keel::TStringList& List() const { return Items; }

private:
    class TView final : public core::TArray {
    public:
        explicit TView(const keel::TStringList& items) : Items(items) {}
        int32_t Count() override { return Items.Count(); }
        bool Item(int32_t index, core::TData& out) override;

    private:
        const keel::TStringList& Items;
    };

    keel::TStringList Items;
    TView View{Items};

    void LoadFile();
};
