// TStringList: an ordered list of texts. Its text form is every item followed by
// CR LF; setting the text splits at CR LF, CR or LF.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace keel {

class TStringList {
public:
    int32_t Count() const { return static_cast<int32_t>(Items.size()); }
    const std::string& operator[](int32_t index) const { return Items[static_cast<size_t>(index)]; }
    void Add(std::string_view item) { Items.emplace_back(item); }
    void Clear() { Items.clear(); }
    void Reserve(int32_t count) { Items.reserve(static_cast<size_t>(count)); }
    // The first item equal to text (exact, case-sensitive), or -1.
    int32_t IndexOf(std::string_view text) const;

    // Items in order, each followed by "\r\n"; "" for an empty list.
    std::string Text() const;
    // Replaces the items by the lines of text, as SplitLines finds them.
    void SetText(std::string_view text);

    const std::vector<std::string>& Vector() const { return Items; }

private:
    std::vector<std::string> Items;
};

} // namespace keel
