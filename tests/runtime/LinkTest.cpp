// Links: delivery with the index, the gate before the run step and after close,
// unlinked points, chains that come back to their sender, and input precedence.
#include "Probe.h"

#include "keel/MemoryStream.h"

using core::TData;

using LinkTest = TRuntimeTest;

// Checks how events and pulls travel over links at run time. Link and LinkData tie a point to a
// member of a receiver, with an index that goes along; RunStartStep then opens the gate, and
// CloseDelivery shuts it. Delivery is a plain nested call, which the tests on loops rely on.
// TProbe stands at either end: it notes what arrives in Got as text, slash and index, and answers
// pulls from its Value.
TEST_F(LinkTest, UnlinkedPointsDoNothing)
{
    core::RunStartStep();
    TProbe a;
    a.onOut.SendText("x"); // no link: nothing happens, nothing crashes
    core::TDataPoint point;
    EXPECT_EQ(point.Pull().Kind, core::TDataKind::NoValue);
    EXPECT_FALSE(a.onOut.IsLinked());
}

TEST_F(LinkTest, DeliversOnlyWhileTheGateIsOpen)
{
    TProbe a, b;
    Link(a.onOut, &b, &TProbe::doIn, 7);
    core::TDataPoint point;
    b.Value = TData::FromText("v");
    LinkData(point, &b, &TProbe::Get);

    a.onOut.SendText("before");
    EXPECT_TRUE(point.Pull().IsNone()) << "a pull before the run step yields an empty value";

    core::RunStartStep();
    a.onOut.SendText("running");
    EXPECT_EQ(point.Pull().ToText(), "v");

    core::CloseDelivery();
    a.onOut.SendText("after close");
    EXPECT_TRUE(point.Pull().IsNone());
    core::OpenDelivery(); // closing is for good
    a.onOut.SendText("reopened");

    // A single entry shows that the sends before the run step, after the close and after the
    // reopening were dropped, not kept for later. The 7 is the index given to Link.
    EXPECT_EQ(b.Got, (std::vector<std::string>{"running/7"}));
}

// A sends to B, B sends back to A: the call returns only when everything that was
// sent on has finished, and the chain ends where an element stops sending.
class TBouncer : public core::TElement {
public:
    core::TEvent onOut;
    // Shared by both bouncers and owned by the test; it must be set before doIn, which uses it
    // without a null check.
    std::vector<std::string>* Log = nullptr;
    std::string Name;

    void doIn(TData& value, uint16_t)
    {
        Log->push_back(Name + " in " + value.ToText());
        // The countdown ends the exchange: a value of 0 is logged but not sent on.
        if (value.Int > 0)
            onOut.SendInt(value.Int - 1);
        // Written only after SendInt has returned, so its place in the log shows that the whole
        // rest of the chain ran inside that call.
        Log->push_back(Name + " out " + value.ToText());
    }
};

TEST_F(LinkTest, ChainBackToTheSenderUnwindsInOrder)
{
    core::RunStartStep();
    std::vector<std::string> log;
    TBouncer a, b;
    a.Log = b.Log = &log;
    a.Name = "A";
    b.Name = "B";
    Link(a.onOut, &b, &TBouncer::doIn);
    Link(b.onOut, &a, &TBouncer::doIn);

    TData start = TData::FromInt(2);
    a.doIn(start, 0);
    // A gets 2 and sends 1, B gets 1 and sends 0, A gets 0 and sends nothing; the "out" lines then
    // follow from the innermost call outwards.
    EXPECT_EQ(log, (std::vector<std::string>{"A in 2", "B in 1", "A in 0", "A out 0", "B out 1", "A out 2"}));
}

TEST_F(LinkTest, EndlessLoopIsCutAtTheDepthLimit)
{
    core::RunStartStep();
    TProbe a, b;
    Link(a.onOut, &b, &TProbe::doIn);
    Link(b.onOut, &a, &TProbe::doIn);
    a.onOut.SendText("x");
    // Every delivery leaves one entry in one of the two probes, so the sum of both lists is the
    // depth reached.
    EXPECT_EQ(static_cast<int>(a.Got.size() + b.Got.size()), core::MaxDeliveryDepth);
    // the limit is per chain: the next send goes through again
    b.Got.clear();
    a.onOut.SendText("y");
    // Only the first entry is the direct delivery; this send runs round the loop as well and adds
    // more behind it.
    EXPECT_EQ(b.Got.front(), "y/0");
}

TEST_F(LinkTest, ReceiverMayConsumeTheValue)
{
    core::RunStartStep();
    TProbe a;
    core::TTextInput input;
    // With no link and no setting, Read takes its text from the request and moves it one step
    // along its chain: "one", then "two", then an empty text once nothing is left.
    TData request = TData::FromText("one");
    request.Append(TData::FromText("two"));
    EXPECT_EQ(input.Read(request), "one");
    EXPECT_EQ(request.ToText(), "two");
    EXPECT_EQ(input.Read(request), "two");
    EXPECT_TRUE(request.IsNone());
    EXPECT_EQ(input.Read(request), "");
}

TEST_F(LinkTest, TextInputPrecedence)
{
    core::RunStartStep();
    keel::TMemoryStream stream("zz");
    struct Case {
        const char* what;
        bool linked;
        TData source; // what the linked source answers
        std::string setting;
        TData request;
        std::string input;
        std::string requestAfter; // text form of the request afterwards
    };
    // The order is linked source, setting, request, and the request is consumed only when it is
    // the one used. An empty text from a source still wins because it is a value, whereas an empty
    // setting counts as not set.
    const Case cases[] = {
        {"linked source wins", true, TData::FromText("src"), "set", TData::FromText("req"), "src", "req"},
        {"integer source as digits", true, TData::FromInt(12), "set", TData(), "12", ""},
        {"source with an empty text wins", true, TData::FromText(""), "set", TData(), "", ""},
        {"source of a stream gives empty", true, TData::FromStream(&stream), "set", TData(), "", ""},
        {"no-value answer falls to setting", true, TData::NoValue(), "set", TData::FromText("req"), "set", "req"},
        {"unlinked: setting", false, TData(), "set", TData::FromText("req"), "set", "req"},
        {"empty setting: request consumed", false, TData(), "", TData::FromText("req"), "req", ""},
        {"real request", false, TData(), "", TData::FromReal(2.5), "2.5", ""},
        {"nothing at all", false, TData(), "", TData(), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TProbe source;
        source.Value = c.source;
        core::TTextInput input;
        input = c.setting;
        if (c.linked)
            LinkData(input, &source, &TProbe::Get);
        // Read may consume the request, so it works on a copy and the table stays const.
        TData request = c.request;
        EXPECT_EQ(input.Read(request), c.input);
        EXPECT_EQ(request.ToText(), c.requestAfter);
    }
}

TEST_F(LinkTest, DataLinkCarriesItsIndexAndTextFieldsServeAsSources)
{
    core::RunStartStep();
    TProbe source;
    source.Value = TData::FromInt(100);
    core::TDataPoint point;
    LinkData(point, &source, &TProbe::Get, 5);
    // The probe adds the link's index to its integer: 100 + 5.
    EXPECT_EQ(point.Pull().Int, 105);

    source.Text = "field text";
    // Linking the point again replaces the earlier link. The field is read at each pull, so the
    // later change to "changed" shows without a new link.
    LinkData(point, &source, &TProbe::Text);
    EXPECT_EQ(point.Pull().ToText(), "field text");
    source.Text = "changed";
    EXPECT_EQ(point.Pull().ToText(), "changed");
}
