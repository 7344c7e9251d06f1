// Child containers: values into the child along the connector's inner links,
// events out through the host, pulls of the host's value sources, building on
// first use (running the child's start calls at once after the run step), and
// the child going with its host.
#include "WindowTest.h"

#include "elements/wvArrayEnum.h"
#include "elements/wvEdit.h"
#include "elements/wvHub.h"
#include "elements/wvMainForm.h"
#include "elements/wvPanel.h"
#include "elements/wvProgressBar.h"
#include "elements/wvStrList.h"
#include "elements/wvStringTable.h"
#include "elements/wvTimer.h"
#include "wvMultiBase.h"

using core::TData;
using ui::TControlKind;

namespace {

// Exercises a host element in a parent container together with the child container it carries. A
// value given to one of the host's doWork methods enters the child through the link of the same
// number on the child's TWVEditMulti; what the child sends to that connector's onEvent methods
// leaves through the host's events, and the host's Var methods pull through the connector's Var
// links. The tests build a parent, call RunStartStep, drive the host directly and then look at the
// probes and the backend's controls. FreedLog, while set, gathers the order of destruction.
std::vector<std::string>* FreedLog = nullptr;

class TNoted : public core::TElement {
public:
    explicit TNoted(std::string name) : Name(std::move(name)) {}
    ~TNoted() override
    {
        // Logging is off while the pointer is null, so the other tests can destroy the same
        // elements without a list.
        if (FreedLog != nullptr)
            FreedLog->push_back(Name);
    }
    std::string Name;
};

// A row like the archive selection panel: progress bar fed by doWork1..3, a box
// whose text is Var1 and whose changes leave as onEvent1, a hub sending out on onEvent2.
class TChildRow : public TClassMultiBase {
public:
    TChildRow(TWVMultiElement* host, core::TContainer* parent, TWVWindow* parentWindow)
        : TClassMultiBase(host, parent, parentWindow)
    {
        RowPanel = Add<TWVPanel>(parentWindow);
        RowPanel->Align = ui::TAlign::Top;
        RowPanel->Height = 30;
        EditMulti = Add<TWVEditMulti>();
        EditMulti->EventCount = 2;
        EditMulti->WorkCount = 3;
        EditMulti->VarCount = 2; // Var2 left without an inner link
        Bar = Add<TWVProgressBar>(RowPanel);
        Box = Add<TWVEdit>(RowPanel);
        Fan = Add<TWVHub>();
        Fan->OutCount = 1;
        Ticker = Add<TWVTimer>();
        Add<TNoted>("last");
        // Host and Owner tie the connector to both sides: the element its events leave through and
        // the child container it belongs to.
        EditMulti->Host = host;
        EditMulti->Owner = this;
        Link(EditMulti->doWork1, Bar, &TWVProgressBar::doPosition);
        Link(EditMulti->doWork2, Bar, &TWVProgressBar::doMax, 1);
        Link(EditMulti->doWork3, Bar, &TWVProgressBar::doStateMarquee, 2);
        LinkData(EditMulti->Var1, Box, &TWVEdit::Text);
        Link(Box->onChange, EditMulti, &TWVEditMulti::onEvent1);
        Link(Fan->onEvent1, EditMulti, &TWVEditMulti::onEvent2, 1);
        Panel = RowPanel;
    }
    ~TChildRow() override
    {
        // A destructor's body runs before its base class's destructor, so "child" is noted while
        // the elements of the row still exist.
        if (FreedLog != nullptr)
            FreedLog->push_back("child");
    }
    TWVPanel* RowPanel;
    TWVProgressBar* Bar;
    TWVEdit* Box;
    TWVHub* Fan;
    TWVTimer* Ticker;
};

class TParent : public core::TContainer {
public:
    // The mode decides when the child is built: 0 within SetFactory, 1 at the first use of the
    // host.
    explicit TParent(uint8_t mode)
    {
        Form = Add<TWVMainForm>();
        Form->Width = 600;
        Form->Height = 400;
        Host = Add<TWVMultiElement>();
        Host->Mode = mode;
        Host->EventCount = 2;
        Opened = Add<TProbe>();
        Extract = Add<TProbe>();
        Link(Host->onEvent1, Opened, &TProbe::doIn);
        Link(Host->onEvent2, Extract, &TProbe::doIn);
        // Comes last because mode 0 builds the child inside this call; the mode must be set by
        // then, and the form must exist to be passed as the parent window.
        Host->SetFactory(&MakeMultiChild<TChildRow>, this, Form);
    }
    TWVMainForm* Form;
    TWVMultiElement* Host;
    TProbe* Opened;
    TProbe* Extract;
    // Null until the child is built. The unchecked cast holds because the factory given above
    // makes nothing but a TChildRow.
    TChildRow* Row() const { return static_cast<TChildRow*>(Host->Child()); }
};

class MultiBase : public TWindowTest {
protected:
    void TearDown() override
    {
        // The pointer leads to a local vector of one test, which is gone by now; later destructors
        // must not write to it.
        FreedLog = nullptr;
        TWindowTest::TearDown();
    }
};

} // namespace

TEST_F(MultiBase, ValuesFlowInAndOutOfTheChild)
{
    TParent parent(0);
    ASSERT_NE(parent.Row(), nullptr) << "mode 0 builds the child with the factory";
    core::RunStartStep();
    ui::TNativeControl* bar = Backend.Find(TControlKind::ProgressBar);
    ASSERT_NE(bar, nullptr);

    TData max = TData::FromInt(7), position = TData::FromInt(3), moving = TData::FromInt(1);
    parent.Host->doWork2(max, 1);
    parent.Host->doWork1(position, 0);
    parent.Host->doWork3(moving, 2);
    EXPECT_EQ(bar->Max, 7);
    EXPECT_EQ(bar->Position, 3);
    EXPECT_TRUE(bar->Marquee);
    TData beyond = TData::FromInt(5);
    parent.Host->doWork4(beyond, 3); // past WorkCount: nothing
    // Still the 3 from doWork1: the connector has a WorkCount of 3, so the 5 sent to the fourth
    // input reached no link.
    EXPECT_EQ(bar->Position, 3);

    EXPECT_EQ(parent.Row()->Box->Text, "");
    TData var;
    parent.Host->Var1(var, 0);
    EXPECT_EQ(var.Kind, core::TDataKind::Text);
    EXPECT_EQ(var.Str, "") << "the box's text, empty before the first choice";
    parent.Host->Var2(var, 1);
    EXPECT_EQ(var.Kind, core::TDataKind::NoValue) << "an empty inner link has no value";
    // Var3 lies past the VarCount of 2 and answers just like Var2, which is within the count but
    // has no link.
    parent.Host->Var3(var, 2);
    EXPECT_EQ(var.Kind, core::TDataKind::NoValue);

    TData path = TData::FromText("C:\\a.zip");
    // Setting the text through doText also fires the box's onChange, which is how the path reaches
    // the Opened probe below.
    parent.Row()->Box->doText(path, 0);
    parent.Host->Var1(var, 0);
    EXPECT_EQ(var.Str, "C:\\a.zip");
    TData go;
    parent.Row()->Fan->doEvent1(go, 0);
    EXPECT_EQ(parent.Opened->Got, (std::vector<std::string>{"C:\\a.zip/0"}));
    // The value was empty, hence no text before the slash. The index is the 0 of the link on the
    // host's event, not the 1 of the link inside the child.
    EXPECT_EQ(parent.Extract->Got, (std::vector<std::string>{"/0"}));
}

TEST_F(MultiBase, LateChildIsBuiltOnFirstUseAndStartsAtOnce)
{
    TParent parent(1);
    EXPECT_EQ(parent.Row(), nullptr);
    core::RunStartStep();
    EXPECT_EQ(parent.Row(), nullptr);
    EXPECT_EQ(Backend.RunningTimers(), 0);

    TData position = TData::FromInt(4);
    // One call does both: it builds the child, then delivers the same value, so the bar shows 4
    // and the value that caused the building is not lost.
    parent.Host->doWork1(position, 0);
    ASSERT_NE(parent.Row(), nullptr);
    // the child's start calls ran at once: its controls exist and its timer runs
    ui::TNativeControl* bar = Backend.Find(TControlKind::ProgressBar);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Position, 4);
    EXPECT_EQ(Backend.RunningTimers(), 1);
    EXPECT_TRUE(core::TStartList::HasRun());
    // The width comes from the form's 600 and the height of 30 from the row panel, which is
    // aligned to the top.
    EXPECT_EQ(Backend.Find(TControlKind::Panel)->Bounds, (ui::TRect{0, 0, 600, 30})) << "laid out in its parent";
    TChildRow* row = parent.Row();
    parent.Host->doWork1(position, 0);
    EXPECT_EQ(parent.Row(), row) << "built once";
}

TEST_F(MultiBase, PullBuildsALateChildToo)
{
    TParent parent(1);
    core::RunStartStep();
    TData var;
    // A pull counts as first use too. The kind Text, though the box is empty, shows that the
    // answer came from the new child and not from a missing link.
    parent.Host->Var1(var, 0);
    EXPECT_NE(parent.Row(), nullptr);
    EXPECT_EQ(var.Kind, core::TDataKind::Text);
}

TEST_F(MultiBase, ChildBuiltBeforeTheRunStepWaitsForIt)
{
    TParent parent(0);
    // The child object exists already, but its controls are made only by the run step.
    EXPECT_EQ(Backend.LiveControls(), 0);
    EXPECT_FALSE(core::TStartList::HasRun());
    core::RunStartStep();
    EXPECT_NE(Backend.Find(TControlKind::Edit), nullptr);
}

TEST_F(MultiBase, TheChildGoesWithItsHostLastElementFirst)
{
    std::vector<std::string> freed;
    FreedLog = &freed;
    {
        // The inner block ends the parent's life before the checks, while the list it logs to is
        // still there.
        TParent parent(0);
        core::RunStartStep();
    }
    EXPECT_EQ(freed, (std::vector<std::string>{"child", "last"}));
    EXPECT_EQ(Backend.LiveControls(), 0);
    EXPECT_EQ(Backend.RunningTimers(), 0);
}

namespace {

// The lister's table filler: detail lines in through doWork1, the table cleared
// through onEvent2 and one row per line out through onEvent1.
class TTableFiller : public TClassMultiBase {
public:
    TTableFiller(TWVMultiElement* host, core::TContainer* parent, TWVWindow* parentWindow)
        : TClassMultiBase(host, parent, parentWindow)
    {
        EditMulti = Add<TWVEditMulti>();
        EditMulti->WorkCount = 1;
        EditMulti->EventCount = 2;
        auto* lines = Add<TWVStrList>();
        auto* hub = Add<TWVHub>();
        // The hub's three outputs run in order, and the order matters: store the new text, clear
        // the table, then walk the lines. Walking before storing would send out the rows of the
        // previous text.
        hub->OutCount = 3;
        auto* walker = Add<TWVArrayEnum>();
        EditMulti->Host = host;
        EditMulti->Owner = this;
        Link(EditMulti->doWork1, hub, &TWVHub::doEvent1);
        Link(hub->onEvent1, lines, &TWVStrList::doText, 3);
        Link(hub->onEvent2, EditMulti, &TWVEditMulti::onEvent2, 1);
        Link(hub->onEvent3, walker, &TWVArrayEnum::doEnum);
        Link(walker->onItem, EditMulti, &TWVEditMulti::onEvent1);
        // The walker pulls the array when doEnum runs, so it sees the lines stored just before
        // through the hub's first output.
        LinkData(walker->Array, lines, &TWVStrList::Array, 2);
    }
};

class TLister : public core::TContainer {
public:
    TLister()
    {
        Form = Add<TWVMainForm>();
        Table = Add<TWVStringTable>(Form);
        // One column per line, as title=width; the five lines give the five columns checked below.
        Table->Columns = "Date/Time=120\r\nFileSize=80\r\nCompSize=80\r\nRatio=40\r\nFileName=500\r\n";
        Host = Add<TWVMultiElement>();
        Host->EventCount = 2;
        Link(Host->onEvent1, Table, &TWVStringTable::doAdd);
        Link(Host->onEvent2, Table, &TWVStringTable::doClear, 1);
        Host->SetFactory(&MakeMultiChild<TTableFiller>, this, Form);
    }
    TWVMainForm* Form;
    TWVStringTable* Table;
    TWVMultiElement* Host;
};

} // namespace

TEST_F(MultiBase, ChildFillsTheParentsTableOneRowPerLine)
{
    TLister lister;
    core::RunStartStep();
    // Tabs part the cells and line ends part the rows; the line end after the last line adds no
    // third row.
    const std::string lines = "07.05.2024  13:45:08\t1 Kb\t999 Byte\t1%\ta\\b\\c.txt\r\n"
                              "01.01.1980  00:00:00\t0 Byte\t0 Byte\t0%\te.txt\r\n";
    // The same text goes in twice: without the clearing there would be four rows instead of two.
    for (int round = 0; round < 2; ++round) {
        TData value = TData::FromText(lines);
        lister.Host->doWork1(value, 0);
    }
    ui::TNativeControl* table = Backend.Find(TControlKind::StringTable);
    ASSERT_EQ(table->Rows.size(), 2u) << "each text clears the table first";
    EXPECT_EQ(table->Rows[0],
              (std::vector<std::string>{"07.05.2024  13:45:08", "1 Kb", "999 Byte", "1%", "a\\b\\c.txt"}));
    EXPECT_EQ(table->Rows[1][4], "e.txt");
    EXPECT_EQ(table->Columns.size(), 5u);

    TData empty = TData::FromText("");
    // An empty text still passes through the hub, so the table is cleared, and the walk then finds
    // no line to add.
    lister.Host->doWork1(empty, 0);
    EXPECT_TRUE(table->Rows.empty());
}
