// String lists: the CR LF text form and splitting a text into lines.
#include "keel/StringList.h"
#include "keel/TextLines.h"

#include <gtest/gtest.h>

// CR LF ends one line, while a CR or LF on its own ends one each: "\r\r\n" is a lone CR and then
// CR LF, so it gives two empty lines. Text after the last ending still counts as a line, but an
// ending at the very end starts no further one.
TEST(StringList, SplitsLinesAndJoinsWithCrLf)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> items;
        std::string joined;
    };
    const Case cases[] = {
        {"empty", "", {}, ""},
        {"one line without ending", "a", {"a"}, "a\r\n"},
        {"one line with CR LF", "a\r\n", {"a"}, "a\r\n"},
        {"CR LF between", "a\r\nb\r\n", {"a", "b"}, "a\r\nb\r\n"},
        {"lone LF and lone CR", "a\nb\rc", {"a", "b", "c"}, "a\r\nb\r\nc\r\n"},
        {"LF CR is two endings", "a\n\rb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {"empty line kept", "a\r\n\r\nb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {"only an ending", "\r\n", {""}, "\r\n"},
        {"tabs stay inside a line", "x\ty\r\n", {"x\ty"}, "x\ty\r\n"},
        {"lone CRs only", "a\rb\rc", {"a", "b", "c"}, "a\r\nb\r\nc\r\n"},
        {"a last lone CR", "x\r", {"x"}, "x\r\n"},
        {"CR before CR LF", "\r\r\n", {"", ""}, "\r\n\r\n"},
        {"CR inside a line that ends in LF", "a\rb\nc", {"a", "b", "c"}, "a\r\nb\r\nc\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keel::TStringList list;
        // The line added beforehand shows that SetText replaces the content instead of appending
        // to it, for the empty text too.
        list.Add("old");
        list.SetText(c.text);
        EXPECT_EQ(list.Vector(), c.items);
        EXPECT_EQ(list.Text(), c.joined);

        // The text kept whole finds the same lines.
        keel::TTextLines lines;
        lines.Assign("old\r\n");
        lines.Assign(c.text);
        std::vector<std::string> found;
        for (int32_t i = 0; i < lines.Count(); ++i)
            found.emplace_back(lines[i]);
        EXPECT_EQ(found, c.items);
    }
}

TEST(StringList, IndexOfIsExact)
{
    keel::TStringList list;
    list.Add("a\\b");
    list.Add("A\\B");
    // The entries differ only in case. A search without case would stop at 0, so the answer 1
    // proves an exact match.
    EXPECT_EQ(list.IndexOf("A\\B"), 1);
    EXPECT_EQ(list.IndexOf("a\\B"), -1);
}
