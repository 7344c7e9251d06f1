// The data element types: StreamConvertor, StrList, Hub, ArrayEnum, FormatStr, Dir.
#include "Probe.h"

#include "elements/wvArrayEnum.h"
#include "elements/wvDir.h"
#include "elements/wvFormatStr.h"
#include "elements/wvHub.h"
#include "elements/wvStrList.h"
#include "elements/wvStreamConvertor.h"
#include "keel/Application.h"
#include "keel/MemoryStream.h"

#include <cstdlib>
#include <thread>

using core::TData;

using DataElements = TRuntimeTest;

TEST_F(DataElements, StreamConvertorReadsTheWholeStreamFromItsStart)
{
    core::RunStartStep();
    TWVStreamConvertor convertor;

    // The length is given because the text holds a NUL after "ab": built from the literal alone,
    // the string would end there with two bytes instead of eight.
    const std::string bytes("ab\0cd\r\n\xff", 8);
    keel::TMemoryStream stream(bytes);
    stream.Seek(5); // the sender leaves the position at the end of what it wrote
    TData value = TData::FromStream(&stream);
    std::string got;
    struct TText : core::TElement {
        std::string* Out;
        void doText(TData& v, uint16_t) { *Out = v.Str; }
    } text;
    // Out has no initial value and doText writes through it, so it must point at got before
    // anything is converted.
    text.Out = &got;
    Link(convertor.onResult, &text, &decltype(text)::doText);
    convertor.doConvert(value, 0);
    // Equality with all eight bytes rules out both a read from position 5, which would give only
    // the last three, and a stop at the NUL.
    EXPECT_EQ(got, bytes);

    // A marker rather than an empty string: an empty result sent by mistake would overwrite it and
    // show up.
    got = "unchanged";
    TData noStream = TData::FromText("not a stream");
    convertor.doConvert(noStream, 0);
    EXPECT_EQ(got, "unchanged");
}

TEST_F(DataElements, HubSendsACopyToEachReceiverInOrder)
{
    core::RunStartStep();
    std::vector<std::string> log;
    struct TConsumer : core::TElement {
        std::vector<std::string>* Log;
        std::string Name;
        void doIn(TData& v, uint16_t)
        {
            // The text is logged before Consume empties the value.
            Log->push_back(Name + ":" + v.ToText());
            v.Consume(); // must not reach the next receiver
        }
    } r1, r2, r3, r4;
    TConsumer* receivers[] = {&r1, &r2, &r3, &r4};
    for (int i = 0; i < 4; ++i) {
        receivers[i]->Log = &log;
        receivers[i]->Name = std::to_string(i + 1);
    }
    TWVHub hub;
    // Three of the four linked events are in use, so r4 must stay silent although it has a
    // receiver.
    hub.OutCount = 3;
    Link(hub.onEvent1, &r1, &TConsumer::doIn);
    Link(hub.onEvent2, &r2, &TConsumer::doIn);
    Link(hub.onEvent3, &r3, &TConsumer::doIn);
    Link(hub.onEvent4, &r4, &TConsumer::doIn); // beyond OutCount
    TData value = TData::FromText("v");
    hub.doEvent1(value, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"1:v", "2:v", "3:v"}));
    // Receivers 1 and 2 emptied copies; the third was handed value itself, so its Consume is
    // visible here.
    EXPECT_TRUE(value.IsNone()) << "the last receiver took the value itself, as over a direct link";

    // An unlinked event is skipped; the last linked one still takes the value itself.
    log.clear();
    // OutCount stays 3, so the third event still counts as the last one. Receivers 1 and 2
    // therefore get copies, and their Consume leaves "w" in value.
    core::Unlink(hub.onEvent3);
    value = TData::FromText("w");
    hub.doEvent1(value, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"1:w", "2:w"}));
    EXPECT_EQ(value.ToText(), "w") << "the last event in use is onEvent3, which has no receiver";
}

TEST_F(DataElements, StrListAndArrayEnumWalkTheLines)
{
    core::RunStartStep();
    TWVStrList list;
    TWVArrayEnum walker;
    TProbe table;
    Link(walker.onItem, &table, &TProbe::doIn);
    LinkData(walker.Array, &list, &TWVStrList::Array, 2);

    // Four lines: the blank one counts as an item, while the final line break ends "d" and adds no
    // fifth. The 3 passed to doText and the 2 on the data link do not show in the items, which all
    // end in "/0".
    TData lines = TData::FromText("a\tb\r\nc\r\n\r\nd\r\n");
    list.doText(lines, 3);
    TData none;
    walker.doEnum(none, 0);
    EXPECT_EQ(table.Got, (std::vector<std::string>{"a\tb/0", "c/0", "/0", "d/0"}));

    table.Got.clear();
    // Empty text makes a list of no lines, not of one empty line, and replaces the four lines held
    // before.
    TData empty = TData::FromText("");
    list.doText(empty, 0);
    walker.doEnum(none, 0);
    EXPECT_TRUE(table.Got.empty());

    TData arrayValue;
    list.Array(arrayValue, 0);
    TData item;
    EXPECT_FALSE(arrayValue.Array->Item(0, item)) << "reading past the end fails";
}

TEST_F(DataElements, ArrayEnumLetsTheWindowSystemInAfterEveryHundredthItem)
{
    core::RunStartStep();
    keel::TApplication app;
    const auto linesOf = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "line" + std::to_string(i) + "\r\n";
        return TData::FromText(text);
    };
    // Passes are items / 100 rounded down: 99 gives none, 100 gives one right after its last item,
    // and 250 gives two, after items 100 and 200.
    const struct {
        int items;
        int64_t passes;
    } cases[] = {{99, 0}, {100, 1}, {250, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        TWVStrList list;
        TWVArrayEnum walker;
        TProbe table;
        Link(walker.onItem, &table, &TProbe::doIn);
        LinkData(walker.Array, &list, &TWVStrList::Array);
        TData lines = linesOf(c.items);
        list.doText(lines, 0);
        // The application outlives the cases and its counter keeps growing, so only the difference
        // belongs to this walk.
        const int64_t before = app.ProcessMessagesCount();
        TData none;
        walker.doEnum(none, 0);
        EXPECT_EQ(app.ProcessMessagesCount() - before, c.passes);
        EXPECT_EQ(table.Got.size(), static_cast<size_t>(c.items));
    }

    // What runs in a pass may change the list: the walk stops where the list ends.
    TWVStrList list;
    TWVArrayEnum walker;
    TProbe table;
    Link(walker.onItem, &table, &TProbe::doIn);
    LinkData(walker.Array, &list, &TWVStrList::Array);
    TData lines = linesOf(250);
    list.doText(lines, 0);
    // Post only queues the call. It runs in the pass after item 100, in the middle of the walk,
    // and empties the list, so 100 of the 250 items arrive.
    app.Post([&] {
        TData none;
        list.doClear(none, 0);
    });
    TData none;
    walker.doEnum(none, 0);
    EXPECT_EQ(table.Got.size(), 100u);

    // Off the window thread nothing is processed.
    lines = linesOf(250); // the list took the first text over
    list.doText(lines, 0);
    table.Got.clear();
    const int64_t before = app.ProcessMessagesCount();
    // Joining at once ends the walk before the counter and table are read. The same 250 items
    // would cause two passes on the window thread.
    std::thread([&] { walker.doEnum(none, 0); }).join();
    EXPECT_EQ(app.ProcessMessagesCount(), before);
    EXPECT_EQ(table.Got.size(), 250u);
}

TEST_F(DataElements, ArrayEnumWithoutAnArrayDoesNothing)
{
    core::RunStartStep();
    TWVArrayEnum walker;
    TProbe out, source;
    Link(walker.onItem, &out, &TProbe::doIn);
    TData none;
    walker.doEnum(none, 0); // unlinked
    // Now the link exists but delivers text instead of an array; the single check below covers
    // this call and the unlinked one.
    source.Value = TData::FromText("not an array");
    LinkData(walker.Array, &source, &TProbe::Get);
    walker.doEnum(none, 0);
    EXPECT_TRUE(out.Got.empty());
}

TEST(FormatMask, PlaceholderRules)
{
    struct Case {
        const char* what;
        const char* mask;
        std::vector<std::string> args;
        std::string result;
    };
    // Each row passes two arguments, so "%3" has none and stays. "%%" yields one percent sign that
    // starts no placeholder: "%%1" gives "%1", but "%%%1" gives "%x". Text put in for %1 is still
    // searched for %2: "%1" becomes "%2" and then "y".
    const Case cases[] = {
        {"default destination", "%1UnZIPTMP", {"C:\\Temp\\", ""}, "C:\\Temp\\UnZIPTMP"},
        {"no placeholder", "plain", {"x", "y"}, "plain"},
        {"both arguments", "%2-%1", {"a", "b"}, "b-a"},
        {"repeated placeholder", "%1%1", {"ab", ""}, "abab"},
        {"doubled percent", "100%% %1", {"x", ""}, "100% x"},
        {"doubled percent before digits", "%%1", {"x", ""}, "%1"},
        {"three percents", "%%%1", {"x", ""}, "%x"},
        {"followed by a digit: not argument 1", "%10", {"x", ""}, "%10"},
        {"argument 1 then digit-free text", "%1a0", {"x", ""}, "xa0"},
        {"unknown placeholder stays", "%3", {"x", "y"}, "%3"},
        {"lone percent at the end", "a%", {"x", ""}, "a%"},
        {"argument text holding %2", "%1", {"%2", "y"}, "y"},
        {"argument with a percent", "%1", {"50%", ""}, "50%"},
        {"empty arguments", "[%1|%2]", {"", ""}, "[|]"},
        {"argument text followed by digit in mask", "%1x%2", {"9", "8"}, "9x8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FormatMask(c.mask, c.args.data(), static_cast<int>(c.args.size())), c.result);
    }
}

TEST_F(DataElements, FormatStrPullsItsArgumentsAndSends)
{
    core::RunStartStep();
    TWVFormatStr format;
    TWVDir dir;
    TProbe edit;
    // Nothing is linked for the second argument, so %2 becomes empty text.
    format.Mask = "%1UnZIPTMP%2";
    Link(format.onFString, &edit, &TProbe::doIn);
    LinkData(format.Str1, &dir, &TWVDir::TempDir);
    TData none;
    format.doString(none, 0);
    ASSERT_EQ(edit.Got.size(), 1u);
    TData temp;
    // The expected folder comes from the same element, so the check holds whatever TMPDIR is set
    // to.
    dir.TempDir(temp, 0);
    EXPECT_EQ(edit.Got[0], temp.Str + "UnZIPTMP/0");
}

TEST_F(DataElements, DirTempDirEndsInABackslash)
{
    const char* old = std::getenv("TMPDIR");
    // Copied before setenv, which may invalidate the text old points to; afterwards old is only
    // compared with null.
    const std::string saved = old ? old : "";
    setenv("TMPDIR", "/var/tmp/quillon-x", 1);
    TWVDir dir;
    TData out;
    dir.TempDir(out, 0);
    EXPECT_EQ(out.Str, "\\var\\tmp\\quillon-x\\");
    // Puts the environment back for later tests in this process. A variable that was unset is
    // removed again, since an empty one would not be the same.
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}
