// What the browser remembers between runs, over the null backend: the window's
// size, the splitters, the last destination and the recent archives come back at
// the next start; a damaged settings file costs nothing but the settings.
#include "AppRig.h"
#include "UnzipView.h"
#include "keel/Settings.h"
#include "wvChildPanel_180D280.h"
#include "wvChildPanel_180D330.h"
#include "wvMainForm_2164860.h"

#include <cstdlib>

namespace {

namespace fs = std::filesystem;

class TBrowserSettingsTest : public TWindowTest {
protected:
    void SetUp() override
    {
        TWindowTest::SetUp();
        Dir = apptest::ThisTestDir();
        // the settings of this test alone
#ifdef _WIN32
        _putenv_s("APPDATA", Dir.string().c_str());
#else
        setenv("XDG_CONFIG_HOME", Dir.string().c_str(), 1);
#endif
    }
    static TClassChildPanel_180D280& ArchiveRow()
    {
        return *static_cast<TClassChildPanel_180D280*>(ClassMainForm_2164860->ChildPanel_180D280->Child());
    }
    static TClassChildPanel_180D330& FolderRow()
    {
        return *static_cast<TClassChildPanel_180D330*>(ClassMainForm_2164860->ChildPanel_180D330->Child());
    }
    // One run of the browser: steps on its window thread, then the window closes.
    void Run(std::vector<std::function<void()>> steps)
    {
        steps.push_back([this] { Backend.Close(ClassMainForm_2164860->MainForm->Handle()); });
        EXPECT_EQ(apptest::RunProgram([] { return RunUnzipView(""); }, std::move(steps)), 0);
        core::ResetDelivery();
        core::TStartList::Reset();
    }
    ui::TRect Bounds(TWVWindow* window)
    {
        return window->Handle()->Bounds;
    }

    fs::path Dir;
};

TEST_F(TBrowserSettingsTest, SizeSplittersDestinationAndRecentArchivesComeBack)
{
    const auto archive =
        apptest::WriteFile(Dir / "recent.zip", ziptest::TZipBuilder().Stored("a.txt", "A").BuildString());
    const std::string destination = (Dir / "100% out").string(); // '%' stands for itself
    ui::TRect firstList, firstTable;
    Run({[&] {
        firstList = Bounds(ClassMainForm_2164860->ListBox);
        firstTable = Bounds(ClassMainForm_2164860->StringTable);
        Backend.Resize(ClassMainForm_2164860->MainForm->Handle(), 1100, 520);
        ClassMainForm_2164860->MainForm->Handle()->Bounds = {0, 0, 1100, 520};
        Backend.Drag(Backend.Find(ui::TControlKind::Splitter, 0), 60);  // the list's
        Backend.Drag(Backend.Find(ui::TControlKind::Splitter, 1), -30); // the table's: upwards, taller
        Backend.Type(FolderRow().Edit->Handle(), destination);
        Backend.DropFiles(ClassMainForm_2164860->MainForm->Handle(), {archive.string()});
    }});
    const fs::path file = Dir / "quillon" / "unzipview.conf";
    ASSERT_TRUE(fs::exists(file));

    Run({[&] {
        EXPECT_EQ(Bounds(ClassMainForm_2164860->MainForm).Width, 1100);
        EXPECT_EQ(Bounds(ClassMainForm_2164860->MainForm).Height, 520);
        EXPECT_EQ(Bounds(ClassMainForm_2164860->ListBox).Width, firstList.Width + 60);
        EXPECT_EQ(Bounds(ClassMainForm_2164860->StringTable).Height, firstTable.Height + 30);
        Backend.FireTimers(); // the destination row's timer fills its box
        EXPECT_EQ(FolderRow().Edit->Handle()->Text, destination);
        // the path box's menu opens the archive of the last run
        ui::THandle box = ArchiveRow().Edit->Handle();
        ASSERT_EQ(box->Desc.Menu.size(), 1u);
        EXPECT_EQ(box->Desc.Menu[0].Text, archive.string());
        Backend.ChooseMenu(box, archive.string());
        EXPECT_EQ(ClassMainForm_2164860->ListBox->Handle()->Items, std::vector<std::string>({"a.txt"}));
    }});
}

TEST_F(TBrowserSettingsTest, ADamagedSettingsFileIsIgnored)
{
    const fs::path file = Dir / "quillon" / "unzipview.conf";
    const std::string damaged[] = {
        std::string("\x00\xff\xfe garbage \x01\x02", 14),
        "window.width=-5\nwindow.height=99999999999999999999\nlist.width=abc\n=\n\xc3\x28=1\n",
        std::string(keel::TSettings::MaxFileSize + 1, 'x'),
    };
    for (const std::string& bytes : damaged) {
        apptest::WriteFile(file, bytes);
        Run({[&] {
            const ui::TRect window = Bounds(ClassMainForm_2164860->MainForm);
            EXPECT_GE(window.Width, 600) << "never below the window's minimum";
            EXPECT_LE(window.Height, 16384);
            EXPECT_EQ(Bounds(ClassMainForm_2164860->ListBox).Width, 371) << "the list as in the first view";
        }});
    }
}

} // namespace
