// The null backend behaves like a real window system where tests rely on it: a
// resized control reports Resize, a box reports no Change for its first text,
// row editing changes only the shown rows, and calls a real system would refuse
// (wrong kind of control, another thread) end the process.
#include "null/NullBackend.h"

#include <gtest/gtest.h>

#include <thread>

using ui::TControlKind;

namespace {

// Drives the null backend directly, with no elements above it. Make creates a control from a
// descriptor and, when given a TCounts, hooks in handlers that count its Resize and Change
// reports. The tests then move, fill or type into controls and compare the counts, the rows or the
// text; the last one checks that wrong calls end the process with a message naming the call.
struct TCounts {
    int Resize = 0;
    int Change = 0;
};

ui::THandle Make(ui::TNullBackend& backend, TControlKind kind, ui::THandle parent, TCounts* counts = nullptr,
                 std::string text = {})
{
    ui::TControlDesc desc;
    desc.Kind = kind;
    desc.Parent = parent;
    desc.Text = std::move(text);
    // Every control starts at 100 by 20, the size the resize test measures its changes against.
    desc.Bounds = {0, 0, 100, 20};
    // Tables get row editing by default; the death test turns it off again for one of them.
    desc.RowEditing = kind == TControlKind::StringTable;
    ui::TControlEvents events;
    if (counts != nullptr) {
        events.Resize = [counts] { ++counts->Resize; };
        events.Change = [counts] { ++counts->Change; };
    }
    return backend.CreateControl(desc, std::move(events));
}

} // namespace

TEST(NullBackend, ResizeIsReportedOnlyWhenTheSizeChanges)
{
    ui::TNullBackend backend;
    ui::THandle main = Make(backend, TControlKind::MainWindow, nullptr);
    TCounts counts;
    ui::THandle panel = Make(backend, TControlKind::Panel, main, &counts);
    backend.SetBounds(panel, {5, 5, 100, 20});
    EXPECT_EQ(counts.Resize, 0) << "moved, same size";
    backend.SetBounds(panel, {5, 5, 1014, 20});
    EXPECT_EQ(counts.Resize, 1);
    // Only the height differs this time, and that alone is enough for a second report.
    backend.SetBounds(panel, {5, 5, 1014, 30});
    EXPECT_EQ(counts.Resize, 2);
}

TEST(NullBackend, EditReportsChangesButNotItsFirstText)
{
    ui::TNullBackend backend;
    ui::THandle main = Make(backend, TControlKind::MainWindow, nullptr);
    TCounts counts;
    ui::THandle edit = Make(backend, TControlKind::Edit, main, &counts, "first");
    EXPECT_EQ(counts.Change, 0);
    EXPECT_EQ(backend.GetText(edit), "first");
    backend.SetText(edit, "second");
    backend.Type(edit, "third");
    // One report from SetText and one from Type: a change made by the program counts like one made
    // by the user.
    EXPECT_EQ(counts.Change, 2);
}

TEST(NullBackend, RowEditingChangesOnlyTheShownCells)
{
    ui::TNullBackend backend;
    ui::THandle main = Make(backend, TControlKind::MainWindow, nullptr);
    ui::THandle table = Make(backend, TControlKind::StringTable, main);
    backend.AddColumn(table, "A", 10);
    backend.AddColumn(table, "B", 10);
    backend.AddRow(table, {"1", "2"});
    backend.AddRow(table, {"3", "4"});
    // Rows count from 0, so this is the second one. The table has two columns, and the third cell
    // is dropped.
    backend.EditRow(table, 1, {"x", "y", "beyond the columns"});
    EXPECT_EQ(table->Rows[0], (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(table->Rows[1], (std::vector<std::string>{"x", "y"}));
}

using NullBackendDeathTest = ::testing::Test;

TEST_F(NullBackendDeathTest, RefusesWhatARealWindowSystemWouldRefuse)
{
    // In this style each death check runs the test binary anew instead of only forking, which
    // suits a test that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ui::TNullBackend backend;
    ui::THandle main = Make(backend, TControlKind::MainWindow, nullptr);
    ui::THandle list = Make(backend, TControlKind::ListBox, main);
    ui::THandle bar = Make(backend, TControlKind::ProgressBar, main);
    ui::THandle edit = Make(backend, TControlKind::Edit, main);
    ui::THandle plain = Make(backend, TControlKind::StringTable, main);
    // Changed after creation: the backend looks at the flag when EditRow is called.
    plain->Desc.RowEditing = false;

    EXPECT_DEATH(backend.SetListItems(bar, {"a"}), "SetListItems called for ProgressBar");
    EXPECT_DEATH(backend.AddRow(list, {"a"}), "AddRow called for ListBox");
    EXPECT_DEATH(backend.SetProgressPosition(edit, 1), "SetProgressPosition called for Edit");
    EXPECT_DEATH(backend.SetText(list, "a"), "SetText called for ListBox");
    EXPECT_DEATH(backend.EditRow(plain, 0, {}), "without row editing");
    EXPECT_DEATH(Make(backend, TControlKind::Button, list), "parent called for ListBox");
    EXPECT_DEATH(Make(backend, TControlKind::Panel, nullptr), "only a main window has no parent");
    // An edit does take SetText, so the calling thread is the only ground for refusal here.
    EXPECT_DEATH(
        {
            std::thread worker([&] { backend.SetText(edit, "from a worker"); });
            worker.join();
        },
        "SetText called from another thread");
    // the same calls on the right kind and thread pass
    backend.SetListItems(list, {"a"});
    // The deaths took place in child processes, so this process and its controls are still usable.
    backend.SetText(edit, "ok");
    EXPECT_EQ(backend.GetText(edit), "ok");
}
