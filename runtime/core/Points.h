// Points and links. An event point (TEvent) sends a value to one linked method
// point; a data point (TDataPoint) pulls a value from one linked value source.
// A link holds the target element, its member and a 16-bit index that the target
// receives with every call. Unlinked points and a closed delivery gate make
// sending and pulling do nothing. Make links with Link(...) and LinkData(...).
//
//   Link(UnZip->onLoadZIP, ListBox, &TWVListBox::doText);
//   LinkData(UnZip->OutDIR, FolderPanel, &TWVMultiElement::Var1, 0);
//   LinkData(Multi->Var1, Edit, &TWVEdit::Text);   // a text field as the source
#pragma once
#include "core/Data.h"
#include "core/Element.h"

#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace core {

// A method point: void doSomething(TData& value, uint16_t index). The receiver may
// change or consume the value; the sender's value is what it passed in.
using TMethod = void (TElement::*)(TData& value, uint16_t index);
// A value source: void Something(TData& out, uint16_t index). Leaving out as
// NoValue answers that the source has no value to give.
using TGetter = void (TElement::*)(TData& out, uint16_t index);
// A text field used as a value source (it answers with the field's text).
using TTextField = std::string TElement::*;

struct TLink {
    TElement* Target = nullptr;
    TMethod Method = nullptr;
    uint16_t Index = 0;
};

struct TDataLink {
    TElement* Target = nullptr;
    TGetter Getter = nullptr;   // either this
    TTextField Field = nullptr; // or this
    uint16_t Index = 0;
};

// Nested deliveries deeper than this on one thread are dropped, so that a wiring
// loop (A sends to B, B back to A, for ever) ends instead of exhausting the stack.
constexpr int MaxDeliveryDepth = 256;

class TEvent {
public:
    TLink Link;

    bool IsLinked() const { return Link.Method != nullptr; }
    // Calls the linked method at once and returns when it has finished. Does nothing
    // when unlinked, when the gate is closed or past MaxDeliveryDepth.
    void Send(TData& value) const;
    void Send(TData&& value) const { Send(value); }
    void Send() const { Send(TData()); }
    void SendInt(int64_t value) const { Send(TData::FromInt(value)); }
    void SendText(std::string_view value) const { Send(TData::FromText(value)); }
};

class TDataPoint {
public:
    TDataLink Link;

    bool IsLinked() const { return Link.Getter != nullptr || Link.Field != nullptr; }
    // The linked source's answer (NoValue when it has none). An unlinked point
    // answers NoValue; a linked one while the gate is closed answers None (an
    // empty value).
    TData Pull() const;
};

// A text input: a setting and the data point of the same name in one member.
//   UnZip->ZIPFile = "a.zip";          // the setting
//   LinkData(UnZip->ZIPFile, ...);      // the data point
class TTextInput : public TDataPoint {
public:
    std::string Setting;

    TTextInput& operator=(std::string_view setting)
    {
        Setting = setting;
        return *this;
    }
    // The input by precedence: the linked source's text form unless it answers
    // NoValue; else the non-empty setting; else the request's text form, and the
    // request is consumed (it becomes its next chained value); else "".
    std::string Read(TData& request) const;
};

// The method may be one the target inherits (a button's doVisible is its window's).
template <class T, class M> void Link(TEvent& from, T* target, void (M::*method)(TData&, uint16_t), uint16_t index = 0)
{
    static_assert(std::is_base_of_v<TElement, M> && std::is_base_of_v<M, T>, "a link target is an element");
    assert(target != nullptr && method != nullptr);
    from.Link = {static_cast<TElement*>(static_cast<M*>(target)), static_cast<TMethod>(method), index};
}

template <class T> void LinkData(TDataPoint& from, T* target, void (T::*getter)(TData&, uint16_t), uint16_t index = 0)
{
    static_assert(std::is_base_of_v<TElement, T>, "a data link target is an element");
    assert(target != nullptr && getter != nullptr);
    from.Link = {static_cast<TElement*>(target), static_cast<TGetter>(getter), nullptr, index};
}

template <class T> void LinkData(TDataPoint& from, T* target, std::string T::*field, uint16_t index = 0)
{
    static_assert(std::is_base_of_v<TElement, T>, "a data link target is an element");
    assert(target != nullptr && field != nullptr);
    from.Link = {static_cast<TElement*>(target), nullptr, static_cast<TTextField>(field), index};
}

inline void Unlink(TEvent& from)
{
    from.Link = {};
}

inline void Unlink(TDataPoint& from)
{
    from.Link = {};
}

} // namespace core
