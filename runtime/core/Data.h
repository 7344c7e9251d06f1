// TData, the value that travels along a link: a kind, an integer, a text, a real
// number, a stream or array reference, shared rows, and an optional chained next value.
#pragma once
#include "core/Rows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace keel {
class TStream;
}

namespace core {

class TData;

enum class TDataKind : uint8_t {
    None,    // no value (also what a request without a value carries)
    Integer, // Int
    Text,    // Str
    Real,    // Real
    Stream,  // Stream, not owned by the value
    Array,   // Array, not owned by the value
    NoValue, // the answer of a value source that has no value to give
    // Rows, shared by every copy of the value and never changed: a list of lines
    // that a receiver indexes, or reads as text (each row followed by CR LF).
    Rows,
};

// An indexed list of values that a value source lends for reading (a string
// list's Array). Valid only while the source that gave it lives.
class TArray {
public:
    virtual ~TArray() = default;
    virtual int32_t Count() = 0;
    // Reads item index (from 0) into out; false when index is outside the list.
    virtual bool Item(int32_t index, TData& out) = 0;
};

class TData {
public:
    TDataKind Kind = TDataKind::None;
    int64_t Int = 0;
    std::string Str;
    double Real = 0;
    keel::TStream* Stream = nullptr;
    TArray* Array = nullptr;
    TRows Rows;
    // The following chained value; copies of a value share their chain.
    std::shared_ptr<TData> Next;

    static TData FromInt(int64_t value);
    static TData FromText(std::string_view value);
    static TData FromText(const char* value) { return FromText(std::string_view(value)); }
    // Takes the text over without copying it (a list of 65,000 lines).
    static TData FromText(std::string&& value);
    static TData FromReal(double value);
    static TData FromStream(keel::TStream* stream);
    static TData FromArray(TArray* array);
    static TData FromRows(TRows rows);
    static TData NoValue();
    // Makes this value the text value, reusing its text buffer: a walk that reads
    // item after item into one value allocates once, not once per item.
    void SetText(std::string_view value);

    bool IsNone() const { return Kind == TDataKind::None; }
    // True for every kind that carries something: not None and not NoValue.
    bool HasValue() const { return Kind != TDataKind::None && Kind != TDataKind::NoValue; }

    // The text form: an integer's decimal digits, a text itself, a real's decimal
    // text (up to 15 significant digits, '.' as the point), rows each followed by
    // CR LF, the empty text otherwise.
    std::string ToText() const;
    // The same text without copying a text value: a view of Str, or of scratch
    // holding ToText() for the other kinds. Valid while both live unchanged.
    std::string_view TextView(std::string& scratch) const;
    // The text form, taking a text value's buffer over (a receiver's right: a list
    // of megabytes is not copied); the value keeps its kind with an empty text.
    std::string TakeText();
    // The integer form: an integer itself, a real truncated toward zero, a text
    // that is an optional sign and decimal digits as that number; 0 otherwise.
    int64_t ToInt() const;

    // Appends value at the end of this value's chain.
    void Append(TData value);
    // The value becomes its next chained value, or None when there is none.
    void Consume();
};

} // namespace core
