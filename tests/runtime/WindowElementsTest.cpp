// Window element types on the null backend: layout by alignment with splitters,
// the main window's start and close, and each control's points.
#include "WindowTest.h"

#include "core/Container.h"
#include "elements/wvButton.h"
#include "elements/wvDialogs.h"
#include "elements/wvEdit.h"
#include "elements/wvListBox.h"
#include "elements/wvMainForm.h"
#include "elements/wvMemo.h"
#include "elements/wvPanel.h"
#include "elements/wvProgressBar.h"
#include "elements/wvStatusBar.h"
#include "elements/wvStringTable.h"
#include "elements/wvTimer.h"

#include <algorithm>

using core::TData;
using ui::TControlKind;
using ui::TRect;

namespace {

// Backend comes from TWindowTest and takes the place of a real window system: it records calls as
// lines of text and lets a test play the user through Select, Type, Click or Close.
class WindowElements : public TWindowTest {
protected:
    bool Logged(const std::string& call) const
    {
        // The whole recorded line has to match, with its control number and quoted text. Where in
        // the log it stands is not checked, so a test of order has to search Backend.Calls itself.
        return std::find(Backend.Calls.begin(), Backend.Calls.end(), call) != Backend.Calls.end();
    }
};

// The browser's middle band: list on the left, text pane, table at the bottom.
class TBrowserLike : public core::TContainer {
public:
    // The constructor makes the elements and sets their fields and links; the native controls
    // follow at core::RunStartStep(). The order of the Add calls matters to the tests: the table
    // comes last, so its splitter gets number 7 and is the first control to be destroyed.
    TBrowserLike()
    {
        Form = Add<TWVMainForm>();
        Form->Caption = "Quillon v1.0";
        Form->Width = 1024;
        // This is less than MinHeight, so the window starts 400 high and the expected bounds are
        // worked out from 400, not 383.
        Form->Height = 383;
        Form->MinWidth = 600;
        Form->MinHeight = 400;
        Form->Margin = 5;
        Form->Position = 1;
        List = Add<TWVListBox>(Form);
        List->Width = 380;
        List->Align = ui::TAlign::Left;
        // ModeSp 1 gives the list a splitter, whose 4 pixels and one margin come out of the list's
        // own width: 380 - 4 - 5 leaves 371.
        List->ModeSp = 1;
        // With DataType 1 a selection sends the text of the row. Without it the row's index is
        // sent, and the memo would show a number.
        List->DataType = 1;
        Memo = Add<TWVMemo>(Form);
        Memo->Align = ui::TAlign::Client;
        Status = Add<TWVStatusBar>(Form);
        Table = Add<TWVStringTable>(Form);
        Table->Height = 80;
        Table->Align = ui::TAlign::Bottom;
        Table->ModeSp = 1;
        Table->Columns = "Date/Time=120\r\nFileSize=80\r\nCompSize=80\r\nRatio=40\r\nFileName=500\r\n";
        // This link is the path the closing test watches: a selection reaches the memo as long as
        // delivery is open.
        Link(List->onClick, Memo, &TWVMemo::doText);
    }
    // These are plain pointers to elements made by Add. The tests delete none of them; when the
    // container goes out of scope, the native controls go too.
    TWVMainForm* Form;
    TWVListBox* List;
    TWVMemo* Memo;
    TWVStatusBar* Status;
    TWVStringTable* Table;
};

} // namespace

// Items are placed by alignment, not by their place in the list: Top and Bottom first over the
// full width, then Left and Right in the height that remains, then Client in the rest. The results
// come back in the order of the items.
TEST(Layout, AlignmentPasses)
{
    using ui::TAlign;
    struct Case {
        const char* what;
        std::vector<ui::TLayoutItem> items;
        std::vector<TRect> placed;
    };
    const TRect client{0, 0, 200, 100};
    // With margin 5 the usable area runs from 5 to 195 and from 5 to 95. A top band 10 high ends
    // at 15, so side bands start at 20 and are 75 high. Two Right items of 100 and 40 start at 195
    // - 100 = 95 and 95 - 5 - 40 = 50. A Left item of 300 ends at 305, so the client would start
    // at 310 with a negative width, which becomes 0.
    const Case cases[] = {
        {"top then bottom take full width",
         {{TAlign::Top, {0, 0, 1, 10}}, {TAlign::Bottom, {0, 0, 1, 20}}},
         {{5, 5, 190, 10}, {5, 75, 190, 20}}},
        {"left and right get the height the top left free",
         {{TAlign::Left, {0, 0, 30, 1}}, {TAlign::Top, {0, 0, 1, 10}}, {TAlign::Right, {0, 0, 40, 1}}},
         {{5, 20, 30, 75}, {5, 5, 190, 10}, {155, 20, 40, 75}}},
        {"client takes the rest whatever its place",
         {{TAlign::Client, {0, 0, 1, 1}}, {TAlign::Left, {0, 0, 50, 1}}},
         {{60, 5, 135, 90}, {5, 5, 50, 90}}},
        {"right-aligned in creation order from the right edge",
         {{TAlign::Right, {0, 0, 100, 1}}, {TAlign::Right, {0, 0, 40, 1}}, {TAlign::Client, {}}},
         {{95, 5, 100, 90}, {50, 5, 40, 90}, {5, 5, 40, 90}}},
        {"no alignment keeps its bounds", {{TAlign::None, {7, 8, 9, 10}}}, {{7, 8, 9, 10}}},
        {"overfull: sizes stop at zero",
         {{TAlign::Left, {0, 0, 300, 1}}, {TAlign::Client, {}}},
         {{5, 5, 300, 90}, {310, 5, 0, 90}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ui::LayoutAligned(client, 5, c.items), c.placed);
    }
}

TEST_F(WindowElements, MainWindowStartsHiddenThenShowsCentredWithItsLayout)
{
    TBrowserLike form;
    EXPECT_EQ(Backend.LiveControls(), 0) << "controls are made at the run step";
    core::RunStartStep();

    ui::TNativeControl* main = Backend.Find(TControlKind::MainWindow);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->Visible);
    EXPECT_EQ(main->Text, "Quillon v1.0");
    // The position is the centre of a 1920 x 1080 area: (1920 - 1024) / 2 = 448 and (1080 - 400) /
    // 2 = 340.
    EXPECT_EQ(main->Bounds, (TRect{448, 340, 1024, 400})) << "the minimum height holds from the start";
    // status bar 20 high below the aligned area of 1024 x 380, margin 5
    EXPECT_EQ(Backend.Find(TControlKind::ListBox)->Bounds, (TRect{5, 5, 371, 285}));
    // Across the window: the list covers 5 to 376, a margin follows, the splitter covers 381 to
    // 385, and after another margin the memo takes 390 to 1019.
    EXPECT_EQ(Backend.Find(TControlKind::Splitter, 0)->Bounds, (TRect{381, 5, 4, 285}));
    EXPECT_EQ(Backend.Find(TControlKind::Memo)->Bounds, (TRect{390, 5, 629, 285}));
    // The table's 80 pixels start at 380 - 5 - 80 = 295. The splitter takes the first 4, a margin
    // the next 5, and the table the 71 from 304 on.
    EXPECT_EQ(Backend.Find(TControlKind::StringTable)->Bounds, (TRect{5, 304, 1014, 71}));
    EXPECT_EQ(Backend.Find(TControlKind::Splitter, 1)->Bounds, (TRect{5, 295, 1014, 4}));

    // the window was shown after its controls were placed
    const auto show = std::find(Backend.Calls.begin(), Backend.Calls.end(), "Show MainWindow#1");
    // This has to stop the test: with no such call the range below would be empty, and none_of
    // would hold without checking anything.
    ASSERT_NE(show, Backend.Calls.end());
    // Calling rfind with position 0 can only match at the start of the line, so this tests for the
    // prefix "Create".
    EXPECT_TRUE(
        std::none_of(show, Backend.Calls.end(), [](const std::string& c) { return c.rfind("Create", 0) == 0; }));

    // dragging the list's splitter 20 pixels right widens the list and narrows the memo
    Backend.Drag(Backend.Find(TControlKind::Splitter, 0), 20);
    // The pixels only change sides: 371 + 20 = 391 for the list and 629 - 20 = 609 for the memo.
    EXPECT_EQ(Backend.Find(TControlKind::ListBox)->Bounds.Width, 391);
    EXPECT_EQ(Backend.Find(TControlKind::Memo)->Bounds.Width, 609);
    Backend.Resize(main, 800, 500);
    // Without the status bar 480 pixels remain. The table keeps its height of 71, so it moves to
    // 480 - 5 - 71 = 404, and its width follows the window: 800 - 10.
    EXPECT_EQ(Backend.Find(TControlKind::StringTable)->Bounds, (TRect{5, 404, 790, 71}));
}

TEST_F(WindowElements, ClosingStopsDeliveryAndFreeingDestroysChildrenFirst)
{
    {
        // The inner scope destroys the elements while Backend lives on, so the calls of the
        // teardown can be read afterwards.
        TBrowserLike form;
        core::RunStartStep();
        TData text = TData::FromText("a\r\nb\r\n");
        form.List->doText(text, 0);
        Backend.Select(Backend.Find(TControlKind::ListBox), 1);
        // This proves that the link works before the close; otherwise the unchanged text further
        // down would say nothing.
        EXPECT_EQ(form.Memo->Text, "b");

        Backend.Close(Backend.Find(TControlKind::MainWindow));
        EXPECT_FALSE(core::DeliveryOpen());
        EXPECT_TRUE(form.Form->Application().IsShuttingDown());
        // Row 0 would put "a" into the memo if the event still went through.
        Backend.Select(Backend.Find(TControlKind::ListBox), 0);
        EXPECT_EQ(form.Memo->Text, "b") << "nothing is delivered after close";
        form.Form->Run(); // the loop has been told to quit: returns at once
        // The log is emptied as the last step in the scope, so what it holds afterwards comes from
        // the teardown alone and front() is the first control destroyed.
        Backend.Calls.clear();
    }
    ASSERT_FALSE(Backend.Calls.empty());
    EXPECT_EQ(Backend.Calls.back(), "Destroy MainWindow#1");
    EXPECT_EQ(Backend.Calls.front(), "Destroy Splitter#7") << "the table (last created) goes first";
    EXPECT_EQ(Backend.LiveControls(), 0);
    // The application object goes with the main form, so the next test can start with a new one.
    EXPECT_EQ(keel::TApplication::Instance(), nullptr);
}

TEST_F(WindowElements, ListBoxReplacesItemsAndReportsSelections)
{
    TWVMainForm form;
    // The two lists differ only in DataType, so the same names show both kinds of result: the text
    // of a row or its index.
    TWVListBox byText(&form), byIndex(&form);
    byText.DataType = 1;
    TProbe out;
    Link(byText.onClick, &out, &TProbe::doIn);
    Link(byIndex.onClick, &out, &TProbe::doIn, 4);
    TData early = TData::FromText("x\r\n");
    byText.doText(early, 0); // before the run step: kept, shown when made
    core::RunStartStep();
    EXPECT_EQ(Backend.Find(TControlKind::ListBox, 0)->Items, (std::vector<std::string>{"x"}));

    TData names = TData::FromText("a\\b.txt\r\nc.txt\r\n");
    // Each list gets a value of its own, because the first doText may leave its argument without
    // the text.
    TData sameNames = names;
    byText.doText(names, 0);
    byIndex.doText(sameNames, 0); // a list takes its text over
    Backend.Select(byText.Handle(), 1);
    Backend.Select(byIndex.Handle(), 0);
    Backend.Select(byText.Handle(), -1); // selection cleared: nothing to send
    // The probe notes the value, a slash and the number given to Link: "c.txt/0" is a text over
    // the default link, "0/4" is row index 0 over the link made with 4.
    EXPECT_EQ(out.Got, (std::vector<std::string>{"c.txt/0", "0/4"}));
    TData more = TData::FromText("d.txt");
    byText.doAdd(more, 0);
    EXPECT_EQ(Backend.Find(TControlKind::ListBox, 0)->Items, (std::vector<std::string>{"a\\b.txt", "c.txt", "d.txt"}));
    Backend.Select(byText.Handle(), 2);
    EXPECT_EQ(out.Got.back(), "d.txt/0");
    TData empty = TData::FromText("");
    byText.doText(empty, 0);
    // An empty text holds no lines, so it empties the list instead of leaving one blank row.
    EXPECT_TRUE(Backend.Find(TControlKind::ListBox, 0)->Items.empty());
}

TEST_F(WindowElements, ListBoxSharesRowsAndAddsToACopyOfThem)
{
    TWVMainForm form;
    TWVListBox list(&form);
    list.DataType = 1;
    TProbe out;
    Link(list.onClick, &out, &TProbe::doIn);
    core::RunStartStep();
    const auto rows = std::make_shared<core::TVectorRows>(std::vector<std::string>{"a.txt", "b\\c.txt"});
    // The value refers to the same rows object as the test's own pointer, which is how a change to
    // the shared rows would be noticed below.
    TData value = TData::FromRows(rows);
    list.doText(value, 0);
    EXPECT_EQ(Backend.Find(TControlKind::ListBox)->Items, (std::vector<std::string>{"a.txt", "b\\c.txt"}));
    Backend.Select(list.Handle(), 1);
    EXPECT_EQ(out.Got, (std::vector<std::string>{"b\\c.txt/0"}));

    // the sender's rows stay as they were: other receivers share them
    TData more = TData::FromText("d.txt");
    list.doAdd(more, 0);
    list.doAdd(more, 0);
    // Two rows were added through the list and the sender still counts two, so doAdd must not
    // append to the rows it was given.
    EXPECT_EQ(rows->Count(), 2u);
    EXPECT_EQ(Backend.Find(TControlKind::ListBox)->Items,
              (std::vector<std::string>{"a.txt", "b\\c.txt", "d.txt", "d.txt"}));
    // Row numbers run on from the shared rows into the added ones, so 3 is the second "d.txt".
    Backend.Select(list.Handle(), 3);
    EXPECT_EQ(out.Got.back(), "d.txt/0");
}

TEST_F(WindowElements, StringTableTakesSharedRowsAndAddsRowsAfterThem)
{
    TWVMainForm form;
    TWVStringTable table(&form);
    table.Columns = "A=10\r\nB=20\r\n";
    const auto rows = std::make_shared<core::TVectorRows>(std::vector<std::string>{"1\t2", "3\t4"});
    TData shared = TData::FromRows(rows);
    table.doText(shared, 0); // before the run step: kept, shown when made
    core::RunStartStep();
    ui::TNativeControl* native = Backend.Find(TControlKind::StringTable);
    EXPECT_EQ(native->Rows, (std::vector<std::vector<std::string>>{{"1", "2"}, {"3", "4"}}));

    TData row = TData::FromText("5\t6");
    table.doAdd(row, 0);
    EXPECT_EQ(table.RowCount(), 3);
    // Row 1 is still read from the shared rows and row 2 from the added ones; both are split at
    // the tab in the same way.
    EXPECT_EQ(table.Row(1), (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(table.Row(2), (std::vector<std::string>{"5", "6"}));
    EXPECT_EQ(native->Rows.size(), 3u);

    // a text replaces every row, those added too
    TData text = TData::FromText("x\ty\r\n");
    table.doText(text, 0);
    EXPECT_EQ(table.RowCount(), 1);
    EXPECT_EQ(native->Rows, (std::vector<std::vector<std::string>>{{"x", "y"}}));
    // Clearing uses no data, but the call still needs a value to pass, so an empty one serves.
    TData none;
    table.doClear(none, 0);
    EXPECT_EQ(table.RowCount(), 0);
    EXPECT_TRUE(native->Rows.empty());
}

TEST_F(WindowElements, MemoTextEndsAtAZeroByte)
{
    TWVMainForm form;
    TWVMemo memo(&form);
    core::RunStartStep();
    // The length is given because a string built from the literal alone would end at the zero
    // byte. 5 + 1 + 6 = 12 bytes reach the memo, which shows the first 5.
    TData value = TData::FromText(std::string("shown\0hidden", 12));
    memo.doText(value, 0);
    EXPECT_EQ(Backend.Find(TControlKind::Memo)->Text, "shown");
    TData number = TData::FromInt(42);
    memo.doText(number, 0);
    EXPECT_EQ(Backend.Find(TControlKind::Memo)->Text, "42");
}

TEST(StringTable, ColumnsAndCells)
{
    EXPECT_EQ(ParseColumns("Date/Time=120\r\nFileSize=80\r\nRatio=40\r\nName=500\r\n"),
              (std::vector<TTableColumn>{{"Date/Time", 120}, {"FileSize", 80}, {"Ratio", 40}, {"Name", 500}}));
    // A column without "=", with nothing after it or with a text that is no number gets the width
    // 80. A width that is too small is raised, here from 2 to 5.
    EXPECT_EQ(ParseColumns("A\r\nB=\r\nC=2\r\nD=x\r\n"),
              (std::vector<TTableColumn>{{"A", 80}, {"B", 80}, {"C", 5}, {"D", 80}}));
    EXPECT_TRUE(ParseColumns("").empty());

    struct Case {
        const char* text;
        std::vector<std::string> cells;
    };
    // Each tab separates two cells, even at the end or next to another tab, so three tabs give
    // four cells. An empty text is one empty cell, not none.
    const Case cases[] = {
        {"07.05.2024  13:45:08\t1 Kb\t999 Byte\t1%\ta\\b.txt",
         {"07.05.2024  13:45:08", "1 Kb", "999 Byte", "1%", "a\\b.txt"}},
        {"", {""}},
        {"a\t\tb\t", {"a", "", "b", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitCells(c.text, '\t'), c.cells);
    }
}

TEST_F(WindowElements, StringTableAddsRowsAndClearsThemKeepingColumns)
{
    TWVMainForm form;
    TWVStringTable table(&form);
    table.Columns = "A=10\r\nB=20\r\n";
    core::RunStartStep();
    TData row = TData::FromText("1\t2");
    table.doAdd(row, 0);
    table.doAdd(row, 0);
    ui::TNativeControl* native = Backend.Find(TControlKind::StringTable);
    EXPECT_EQ(native->Rows.size(), 2u);
    EXPECT_EQ(native->Rows[1], (std::vector<std::string>{"1", "2"}));
    TData none;
    table.doClear(none, 0);
    EXPECT_TRUE(native->Rows.empty());
    // Clearing concerns the rows only; without its columns the table could not show the rows added
    // next.
    EXPECT_EQ(native->Columns.size(), 2u);
}

TEST_F(WindowElements, StatusBarShowsTextOrTheFirstLine)
{
    TWVMainForm form;
    TWVStatusBar bar(&form);
    core::RunStartStep();
    struct Case {
        bool firstLine;
        std::string text;
        std::string shown;
    };
    // All cases run on the same bar, so the empty text also has to remove the "one" left by the
    // case before it.
    const Case cases[] = {
        {false, "Folder count - 2", "Folder count - 2"},
        {true, "one\r\ntwo\r\n", "one"},
        {true, "", ""},
        {true, "only", "only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TData value = TData::FromText(c.text);
        (c.firstLine ? bar.doText2(value, 0) : bar.doText(value, 0));
        EXPECT_EQ(Backend.Find(TControlKind::StatusBar)->Text, c.shown);
    }
}

TEST_F(WindowElements, EditReportsChangesButNotItsFirstText)
{
    TWVMainForm form;
    TWVEdit edit(&form);
    edit.Text = "initial";
    // For this element 0 is the setting that locks the box, the reverse of the memo's ReadOnly,
    // where true does.
    edit.ReadOnly = 0;
    TProbe out;
    Link(edit.onChange, &out, &TProbe::doIn);
    core::TDataPoint var1;
    LinkData(var1, &edit, &TWVEdit::Text);
    core::RunStartStep();

    ui::TNativeControl* box = Backend.Find(TControlKind::Edit);
    EXPECT_TRUE(box->Desc.ReadOnly) << "ReadOnly 0 means read-only";
    EXPECT_EQ(box->Text, "initial");
    // Making the control with its first text must not count as a change, or every start would send
    // the initial text on.
    EXPECT_TRUE(out.Got.empty());
    // The data link reads the field when Pull is called, so it gives the first text here and the
    // path after doText below.
    EXPECT_EQ(var1.Pull().ToText(), "initial");

    TData path = TData::FromText("C:\\a.zip");
    edit.doText(path, 0);
    Backend.Type(box, "typed"); // a read-only box ignores the keys
    // Text set through doText is reported although the box is read-only; the typed text is not, so
    // there is one entry.
    EXPECT_EQ(out.Got, (std::vector<std::string>{"C:\\a.zip/0"}));
    EXPECT_EQ(var1.Pull().ToText(), "C:\\a.zip");
}

TEST_F(WindowElements, OnlyAnEditableBoxTakesTypedText)
{
    TWVMainForm form;
    TWVEdit edit(&form);
    TWVMemo editableMemo(&form);
    TWVMemo readOnlyMemo(&form);
    // Only this memo is locked. The other one and the edit box keep their defaults, which accept
    // typing.
    readOnlyMemo.ReadOnly = true;
    TProbe out;
    Link(edit.onChange, &out, &TProbe::doIn);
    core::RunStartStep();

    Backend.Type(edit.Handle(), "typed");
    EXPECT_EQ(out.Got, (std::vector<std::string>{"typed/0"}));
    EXPECT_EQ(edit.Text, "typed");
    EXPECT_FALSE(editableMemo.Handle()->Desc.ReadOnly);
    ASSERT_TRUE(readOnlyMemo.Handle()->Desc.ReadOnly);
    TData shown = TData::FromText("shown");
    // The text is set first, so that ignored typing shows as "shown" staying in place. This also
    // shows that the lock stops the keys but not doText.
    readOnlyMemo.doText(shown, 0);
    Backend.Type(editableMemo.Handle(), "typed");
    Backend.Type(readOnlyMemo.Handle(), "typed");
    EXPECT_EQ(editableMemo.Handle()->Text, "typed");
    EXPECT_EQ(readOnlyMemo.Handle()->Text, "shown");
}

TEST_F(WindowElements, ProgressBarRangePositionAndMarquee)
{
    TWVMainForm form;
    TWVProgressBar bar(&form);
    core::RunStartStep();
    ui::TNativeControl* native = Backend.Find(TControlKind::ProgressBar);
    EXPECT_EQ(native->Max, 100);
    EXPECT_EQ(native->Position, 0);

    struct Case {
        const char* what;
        TData value;
        bool moving;
    };
    // Only the integer 0 stops the movement; the text "0" and a missing value start it. Stops and
    // starts alternate, so each step has to change the state and cannot pass on what the step
    // before left.
    const Case cases[] = {
        {"integer 1 starts", TData::FromInt(1), true},
        {"integer 0 stops", TData::FromInt(0), false},
        {"text \"0\" starts", TData::FromText("0"), true},
        {"integer 0 again stops", TData::FromInt(0), false},
        {"no value starts", TData(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TData value = c.value;
        bar.doStateMarquee(value, 2);
        EXPECT_EQ(native->Marquee, c.moving);
    }
    TData zero = TData::FromInt(0), three = TData::FromText("3");
    bar.doMax(zero, 1);
    EXPECT_EQ(native->Max, 0);
    bar.doPosition(three, 0);
    // The position is taken as given, though the maximum is 0 at this point, and the text "3" is
    // read as a number.
    EXPECT_EQ(native->Position, 3);
}

TEST_F(WindowElements, OpenDialogSendsThePathOnlyWhenConfirmed)
{
    TWVMainForm form;
    TWVODialog dialog(&form);
    dialog.Filter = "XIP archive|*.zip";
    dialog.Title = "Open Dialog";
    dialog.InitialDir = ".";
    dialog.FileName = "nul";
    TProbe out;
    Link(dialog.onExecute, &out, &TProbe::doIn);
    core::RunStartStep();

    // The answers are used up in order, one for each dialog: first a cancel, then a chosen path.
    Backend.OpenAnswers = {std::nullopt, std::string("C:\\x\\a.zip")};
    TData none;
    dialog.doExecute(none, 0);
    // A cancelled dialog sends nothing at all, not even an empty path, so a receiver need not
    // check for one.
    EXPECT_TRUE(out.Got.empty());
    dialog.doExecute(none, 0);
    EXPECT_EQ(out.Got, (std::vector<std::string>{"C:\\x\\a.zip/0"}));
    EXPECT_EQ(Backend.LastOpenDesc.Filter, "XIP archive|*.zip");
    EXPECT_EQ(Backend.LastOpenDesc.FileName, "nul");
    // The entry names the main window as the dialog's owner, which is why the dialog element is
    // made with the form.
    EXPECT_TRUE(Logged("OpenFileDialog MainWindow#1"));
}

TEST_F(WindowElements, BrowseSendsTheFolderOrCancel)
{
    // Unlike the file dialog, this element works here without any form.
    TWVBrowse browse;
    browse.Title = "Select dir unpack zip archive";
    TProbe chosen, cancelled;
    Link(browse.onBrowse, &chosen, &TProbe::doIn);
    Link(browse.onCancel, &cancelled, &TProbe::doIn);
    core::RunStartStep();
    Backend.FolderAnswers = {std::string("D:\\out"), std::nullopt};
    TData none;
    browse.doBrowse(none, 0);
    browse.doBrowse(none, 0);
    EXPECT_EQ(chosen.Got, (std::vector<std::string>{"D:\\out/0"}));
    // Each of the two calls ends in exactly one event: the folder goes to onBrowse, the cancel to
    // onCancel.
    EXPECT_EQ(cancelled.Got.size(), 1u);
    EXPECT_EQ(Backend.LastFolderTitle, "Select dir unpack zip archive");
}

TEST_F(WindowElements, TimerWithAutoStopTicksOnceAfterTheRunStep)
{
    TWVTimer timer;
    timer.Interval = 200;
    timer.AutoStop = 1;
    TProbe ticks, stops;
    Link(timer.onTimer, &ticks, &TProbe::doIn);
    Link(timer.onStop, &stops, &TProbe::doIn);
    // Firing before the start shows that setting the interval does not start the timer by itself.
    Backend.FireTimers();
    EXPECT_EQ(Backend.RunningTimers(), 0) << "not running before the run step";
    core::RunStartStep();
    EXPECT_TRUE(Logged("StartTimer 1 200"));
    Backend.FireTimers();
    // The second round finds the timer already stopped: the first tick sent onTimer and onStop
    // once each.
    Backend.FireTimers();
    EXPECT_EQ(ticks.Got.size(), 1u);
    EXPECT_EQ(stops.Got.size(), 1u);
    EXPECT_FALSE(timer.Running());
}

TEST_F(WindowElements, APanelLaysOutItsRowAgainWhenItsParentResizesIt)
{
    TWVMainForm form;
    form.Width = 1024;
    form.MinHeight = 400;
    form.Margin = 5;
    TWVPanel row(&form);
    row.Align = ui::TAlign::Top;
    row.Height = 30;
    TWVButton button(&row);
    button.Align = ui::TAlign::Right;
    button.Width = 100;
    TWVEdit box(&row);
    box.Align = ui::TAlign::Client;
    core::RunStartStep();
    EXPECT_EQ(Backend.Find(TControlKind::Panel)->Bounds, (TRect{5, 5, 1014, 30}));
    // A child's bounds count from the panel's corner, and the panel adds no margin of its own:
    // 1014 - 100 = 914, where the edit box ends as well.
    EXPECT_EQ(Backend.Find(TControlKind::Button)->Bounds, (TRect{914, 0, 100, 30}));
    EXPECT_EQ(Backend.Find(TControlKind::Edit)->Bounds, (TRect{0, 0, 914, 30}));
    Backend.Resize(Backend.Find(TControlKind::MainWindow), 700, 400);
    // The panel shrinks to 700 - 10 = 690, so the button moves to 590. It would stay at 914,
    // outside the panel, if only the window's direct children were laid out again.
    EXPECT_EQ(Backend.Find(TControlKind::Button)->Bounds, (TRect{590, 0, 100, 30}));
}

// The archive row's Cancel: made hidden, shown and hidden again through doVisible.
TEST_F(WindowElements, AHiddenControlTakesNoRoomUntilShown)
{
    TWVMainForm form;
    form.Width = 1024;
    form.MinHeight = 400;
    form.Margin = 5;
    TWVPanel row(&form);
    row.Align = ui::TAlign::Top;
    row.Height = 30;
    TWVButton load(&row);
    load.Align = ui::TAlign::Right;
    load.Width = 100;
    TWVButton cancel(&row);
    cancel.Align = ui::TAlign::Right;
    cancel.Width = 75;
    // The control is still made at the run step, so its handle exists while it is hidden; only the
    // layout leaves it out.
    cancel.Visible = false;
    TWVEdit box(&row);
    box.Align = ui::TAlign::Client;
    TProbe clicks;
    Link(cancel.onClick, &clicks, &TProbe::doIn);
    core::RunStartStep();
    // This is the box with just the first button beside it: 1014 - 100 = 914.
    const TRect alone{0, 0, 914, 30};
    EXPECT_FALSE(cancel.Handle()->Visible);
    EXPECT_TRUE(load.Handle()->Visible);
    EXPECT_EQ(box.Handle()->Bounds, alone);

    const struct {
        const char* what;
        TData value;
        bool shown;
    } steps[] = {
        {"1 shows", TData::FromInt(1), true},  {"shown again: nothing changes", TData::FromInt(1), true},
        {"0 hides", TData::FromInt(0), false}, {"the text 1 shows", TData::FromText("1"), true},
        {"no value hides", TData(), false},
    };
    // The steps build on each other: each one starts from the visibility the last one left. A
    // missing value hides the control, whereas for the progress bar it starts the movement.
    for (auto step : steps) {
        SCOPED_TRACE(step.what);
        cancel.doVisible(step.value, 0);
        EXPECT_EQ(cancel.Handle()->Visible, step.shown);
        EXPECT_EQ(load.Handle()->Bounds, (TRect{914, 0, 100, 30}));
        if (step.shown) {
            // 914 - 75 = 839: the second Right item follows the first towards the left, and the
            // box ends where it begins.
            EXPECT_EQ(cancel.Handle()->Bounds, (TRect{839, 0, 75, 30})) << "left of the other button";
            EXPECT_EQ(box.Handle()->Bounds, (TRect{0, 0, 839, 30})) << "the box makes room";
        } else {
            EXPECT_EQ(box.Handle()->Bounds, alone);
        }
    }
    // A hidden control stays out of the layout when its window resizes.
    Backend.Resize(form.Handle(), 700, 400);
    // The panel is 690 wide now, and only the visible button is taken off: 690 - 100 = 590.
    EXPECT_EQ(box.Handle()->Bounds, (TRect{0, 0, 590, 30}));
    TData show = TData::FromInt(1);
    cancel.doVisible(show, 0);
    Backend.Click(cancel.Handle());
    EXPECT_EQ(clicks.Got.size(), 1u);
    // Showing it after the resize uses the new width, not the place it had before: 590 - 75 = 515.
    EXPECT_EQ(cancel.Handle()->Bounds, (TRect{515, 0, 75, 30}));
}

TEST_F(WindowElements, MainWindowReportsTheFirstDroppedFileAndEscape)
{
    TWVMainForm form;
    TWVMemo memo(&form);
    TProbe dropped, escaped;
    Link(form.onDropFile, &dropped, &TProbe::doIn, 4);
    Link(form.onEscape, &escaped, &TProbe::doIn, 2);
    core::RunStartStep();
    ui::THandle window = form.Handle();
    Backend.DropFiles(window, {"/home/me/first.zip", "/home/me/second.zip"});
    Backend.DropFiles(window, {});
    Backend.DropFiles(window, {"C:\\x\\b.jar"});
    // Each drop sends one file, the first, with its path unchanged. The empty drop in between
    // sends nothing.
    EXPECT_EQ(dropped.Got, (std::vector<std::string>{"/home/me/first.zip/4", "C:\\x\\b.jar/4"}));
    Backend.PressEscape(window);
    // Escape carries no value, so nothing stands before the slash.
    EXPECT_EQ(escaped.Got, (std::vector<std::string>{"/2"}));
    EXPECT_EQ(memo.Handle()->Text, "") << "nothing reaches the text pane";

    Backend.Close(window);
    Backend.DropFiles(window, {"/after/close.zip"});
    Backend.PressEscape(window);
    // The counts are those from before the close: the window's own events stop along with those of
    // its controls.
    EXPECT_EQ(dropped.Got.size(), 2u);
    EXPECT_EQ(escaped.Got.size(), 1u);
}

TEST_F(WindowElements, ButtonSendsItsValue)
{
    TWVMainForm form;
    TWVPanel panel(&form);
    TWVButton button(&panel);
    button.Caption = "UnZipAll to folder";
    TProbe out;
    Link(button.onClick, &out, &TProbe::doIn, 1);
    core::RunStartStep();
    Backend.Click(Backend.Find(TControlKind::Button));
    // The value is read at the click, so a change after the run step takes effect. Before it, the
    // button sends an empty value.
    button.Value = TData::FromInt(9);
    Backend.Click(Backend.Find(TControlKind::Button));
    EXPECT_EQ(out.Got, (std::vector<std::string>{"/1", "9/1"}));
    // Controls are numbered as they are made, parents first: the window is 1, the panel 2 and the
    // button 3.
    EXPECT_TRUE(Logged("Create Button#3 in Panel#2 \"UnZipAll to folder\""));
}
