// The GTK backend's text policy: valid UTF-8 unchanged, anything else as code page
// 437, and texts read back as the bytes that produced them.
#include "gtk/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

using ui::gtk::IsValidUtf8;
using ui::gtk::ToUtf8;
using ui::gtk::TShownText;

TEST(Utf8Text, ValidityFollowsTheEncodingRules)
{
    struct TCase {
        std::string Bytes;
        bool Valid;
    } cases[] = {
        {"", true},
        {"plain ASCII\r\n\t", true},
        {"caf\xC3\xA9", true},           // é
        {"\xE2\x82\xAC", true},          // €
        {"\xF0\x9F\x98\x80", true},      // U+1F600
        {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF, the last code point
        {"caf\x82.txt", false},          // CP437 é
        {"\xC3", false},                 // cut short
        {"\xE2\x82", false},             // cut short
        {"\x80", false},                 // continuation byte first
        {"\xC0\xAF", false},             // overlong '/'
        {"\xE0\x80\xAF", false},         // overlong '/'
        {"\xED\xA0\x80", false},         // UTF-16 surrogate
        {"\xF4\x90\x80\x80", false},     // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", false}, // five-byte form
        {"\xC3\xA9\xFF", false},         // valid, then a byte that never occurs
    };
    for (const TCase& c : cases)
        EXPECT_EQ(IsValidUtf8(c.Bytes), c.Valid) << testing::PrintToString(c.Bytes);
}

TEST(Utf8Text, FallbackKeepsAsciiAndControlBytes)
{
    // A text with one stray byte is read as CP437 as a whole: the ASCII part, tabs
    // and line ends included, stays as it was, and the result is valid UTF-8.
    const std::string shown = ToUtf8("name\t\x82t\xE9\r\n");
    EXPECT_EQ(shown, "name\t\xC3\xA9t\xCE\x98\r\n");
    EXPECT_TRUE(IsValidUtf8(shown));
    EXPECT_EQ(ToUtf8("d\xC3\xA9j\xC3\xA0"), "d\xC3\xA9j\xC3\xA0"); // valid UTF-8 passes unchanged
}

TEST(Utf8Text, ReadingBackGivesTheBytesThatWereSet)
{
    TShownText text;
    const std::string shown = text.Set("caf\x82.zip");
    EXPECT_EQ(shown, "caf\xC3\xA9.zip");
    EXPECT_EQ(text.Read(shown), "caf\x82.zip");               // unchanged on screen: the original bytes
    EXPECT_EQ(text.Read("typed \xC3\xA9"), "typed \xC3\xA9"); // what the user typed: its UTF-8
}

TEST(Utf8Text, NamesAndPathsShowLinuxSeparators)
{
    EXPECT_EQ(ui::gtk::ToUtf8Path("docs\\notes\\caf\x82.txt"), "docs/notes/caf\xC3\xA9.txt");
    EXPECT_EQ(ui::gtk::ToUtf8Path("\\tmp\\UnZIPTMP"), "/tmp/UnZIPTMP");
    TShownText text;
    EXPECT_EQ(text.Set("\\tmp\\UnZIPTMP", true), "/tmp/UnZIPTMP");
    EXPECT_EQ(text.Read("/tmp/UnZIPTMP"), "\\tmp\\UnZIPTMP") << "unchanged on screen: the core's own path";
    EXPECT_EQ(text.Set("a\\b"), "a\\b") << "other texts keep their backslashes";
}
