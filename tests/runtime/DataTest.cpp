// TData: text and integer forms, chained values and their consumption.
#include "core/Data.h"
#include "keel/MemoryStream.h"

#include <gtest/gtest.h>

using core::TData;

// Pins down what a TData gives back in each of its kinds and what happens to a chain of values. A
// value is made by one of the From functions, read through ToText, ToInt or TextView, and linked
// to others with Append. Consume then steps the holder to the next value, while SetText replaces
// value and chain together. The tests share no state, so each can be read alone.
TEST(Data, TextAndIntegerForms)
{
    keel::TMemoryStream stream("abc");
    struct Case {
        const char* what;
        TData value;
        std::string text;
        int64_t integer;
    };
    // A text counts as an integer only if all of it is a number: "+7" gives 7, but "12ab" gives 0
    // and not 12. A real is cut toward zero, so -2.75 gives -2. 5368709120 needs more than 32
    // bits.
    const Case cases[] = {
        {"none", TData(), "", 0},
        {"no-value answer", TData::NoValue(), "", 0},
        {"integer", TData::FromInt(-42), "-42", -42},
        {"large integer", TData::FromInt(5368709120), "5368709120", 5368709120},
        {"text", TData::FromText("a\r\nb"), "a\r\nb", 0},
        {"text of digits", TData::FromText("123"), "123", 123},
        {"text with sign", TData::FromText("+7"), "+7", 7},
        {"text digits then letters", TData::FromText("12ab"), "12ab", 0},
        {"real", TData::FromReal(1.5), "1.5", 1},
        {"real negative", TData::FromReal(-2.75), "-2.75", -2},
        {"real, binary noise hidden", TData::FromReal(0.1 + 0.2), "0.3", 0},
        {"whole real", TData::FromReal(3), "3", 3},
        {"stream", TData::FromStream(&stream), "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.value.ToText(), c.text);
        EXPECT_EQ(c.value.ToInt(), c.integer);
    }
}

TEST(Data, HasValueOnlyForRealKinds)
{
    EXPECT_FALSE(TData().HasValue());
    EXPECT_FALSE(TData::NoValue().HasValue());
    EXPECT_TRUE(TData::FromText("").HasValue());
    EXPECT_TRUE(TData::FromInt(0).HasValue());
}

TEST(Data, ConsumeWalksTheChainAndEndsInNone)
{
    TData value = TData::FromText("first");
    value.Append(TData::FromInt(2));
    value.Append(TData::FromText("third"));

    TData copy = value; // a copy keeps its own place in the shared chain
    value.Consume();
    EXPECT_EQ(value.ToText(), "2");
    value.Consume();
    EXPECT_EQ(value.ToText(), "third");
    value.Consume();
    EXPECT_TRUE(value.IsNone());
    // Consuming a value that is already none must leave it none, so a reader may go past the end
    // of a chain.
    value.Consume();
    EXPECT_TRUE(value.IsNone());
    EXPECT_EQ(copy.ToText(), "first");
}

TEST(Data, SetTextMakesAPlainTextOfAnyValue)
{
    TData value = TData::FromInt(7);
    value.Append(TData::FromText("chained"));
    value.SetText("first");
    EXPECT_EQ(value.Kind, core::TDataKind::Text);
    EXPECT_EQ(value.ToText(), "first");
    EXPECT_EQ(value.Int, 0);
    EXPECT_EQ(value.Next, nullptr) << "the chain of the value before is dropped";
    value.SetText("second, longer than the first text");
    EXPECT_EQ(value.ToText(), "second, longer than the first text");
}

TEST(Data, TextViewShowsTheTextOfEveryKind)
{
    // Handed to every call below, so each view is compared before the next call can rewrite it.
    std::string scratch;
    const TData text = TData::FromText("a\r\nb");
    EXPECT_EQ(text.TextView(scratch), "a\r\nb");
    EXPECT_EQ(text.TextView(scratch).data(), text.Str.data()) << "a text is not copied";
    EXPECT_EQ(TData::FromInt(-42).TextView(scratch), "-42");
    EXPECT_EQ(TData::FromReal(1.5).TextView(scratch), "1.5");
    EXPECT_EQ(TData().TextView(scratch), "");
}
