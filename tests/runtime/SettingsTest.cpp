// Settings kept between runs: what is written is read back as it was, and a file
// that is missing, damaged, huge or foreign costs what it cannot give, never more.
#include "keel/Settings.h"

#include "FreshTestDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

fs::path FreshDir(const std::string& name)
{
    return FreshTestDir("settings", name);
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TEST(Settings, WhatIsSavedIsReadBackInAFolderMadeForIt)
{
    const fs::path file = FreshDir("round") / "not" / "there" / "unzipview.conf";
    keel::TSettings saved;
    EXPECT_TRUE(saved.SetNumber("window.width", 1024));
    EXPECT_TRUE(saved.SetText("destination", "/home/ünï/a=b\\c\nd\re"));
    EXPECT_TRUE(saved.SetList("recent", {"/a.zip", "/b c.zip", "/ä.jar"}));
    EXPECT_TRUE(saved.SetList("recent", {"/x.zip", "/a.zip"})); // shorter: nothing of the first stays
    ASSERT_TRUE(saved.Save(file.string()));

    keel::TSettings read;
    ASSERT_TRUE(read.Load(file.string()));
    EXPECT_EQ(read.Number("window.width", 0, 0, 100000), 1024);
    EXPECT_EQ(read.Text("destination"), "/home/ünï/a=b\\c\nd\re");
    EXPECT_EQ(read.List("recent"), (std::vector<std::string>{"/x.zip", "/a.zip"}));
    EXPECT_EQ(read.Text("missing", "fallback"), "fallback");
    // no temporary file is left beside it
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(Settings, DamagedLinesAreSkippedAndTheRestKept)
{
    const fs::path file = FreshDir("damaged") / "s.conf";
    WriteFile(file, std::string("window.width=800\r\n"
                                "no equals sign\n"
                                "bad name!=1\n"
                                "=nameless\n"
                                "escape=a\\qb\n"
                                "cut=ends in \\\n"
                                "latin1=caf\xE9\n"
                                "nul=a") +
                        std::string(1, '\0') + "b\n# a comment=1\nheight=-5\nhuge=99999999999999999999999\nword=abc\n" +
                        "splitter=300");
    keel::TSettings s;
    ASSERT_TRUE(s.Load(file.string()));
    EXPECT_EQ(s.Number("window.width", 0, 0, 5000), 800);
    EXPECT_EQ(s.Number("splitter", 0, 0, 5000), 300); // the last line needs no line break
    for (const char* skipped : {"bad name!", "escape", "cut", "latin1", "nul", "# a comment"})
        EXPECT_EQ(s.Text(skipped, "none"), "none") << skipped;
    EXPECT_EQ(s.Number("height", 400, 100, 5000), 100);        // brought into the range
    EXPECT_EQ(s.Number("huge", 400, 100, 5000), 5000);         // beyond 64 bits: the nearer end
    EXPECT_EQ(s.Number("word", 400, 100, 5000), 400);          // no number: the fallback
    EXPECT_FALSE(s.SetText("two words", "x"));                 // a name Load would skip
    EXPECT_FALSE(s.SetText("latin1", std::string("caf\xE9"))); // no UTF-8
}

TEST(Settings, UnreadableFilesGiveNothingAndNoFailure)
{
    const fs::path dir = FreshDir("unreadable");
    keel::TSettings s;
    EXPECT_FALSE(s.Load((dir / "missing.conf").string()));
    EXPECT_FALSE(s.Load(dir.string())); // a folder
    WriteFile(dir / "huge.conf", "a=1\n" + std::string(keel::TSettings::MaxFileSize, 'x'));
    EXPECT_FALSE(s.Load((dir / "huge.conf").string()));
    EXPECT_EQ(s.Text("a", "none"), "none");
    std::string binary;
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>(i * 7919 % 256);
    WriteFile(dir / "binary.conf", binary);
    s.Load((dir / "binary.conf").string()); // whatever it finds, it keeps nothing that is no setting
    EXPECT_EQ(s.Text("a", "none"), "none");
}

TEST(Settings, AFailedSaveLeavesTheTargetAsItWas)
{
    const fs::path dir = FreshDir("failed");
    // where the file should go there is a folder with a file in it: it cannot be replaced
    const fs::path target = dir / "s.conf";
    fs::create_directory(target);
    WriteFile(target / "inside", "kept");
    keel::TSettings s;
    s.SetText("a", "b");
    EXPECT_FALSE(s.Save(target.string()));
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_TRUE(fs::exists(target / "inside"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1); // no temporary left
}

TEST(Settings, PathFollowsTheBaseDirectoryRules)
{
    const auto keep = [](const char* name) {
        const char* value = std::getenv(name);
        return std::pair<bool, std::string>(value != nullptr, value ? value : "");
    };
    const auto config = keep("XDG_CONFIG_HOME"), home = keep("HOME");
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(keel::SettingsPath("unzipview"), "/cfg/quillon/unzipview.conf");
    setenv("XDG_CONFIG_HOME", "relative/cfg", 1); // to be ignored
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(keel::SettingsPath("unzipview"), "/home/u/.config/quillon/unzipview.conf");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    EXPECT_EQ(keel::SettingsPath("unzipview"), ""); // nowhere to keep them: not kept
    for (const auto& [name, was] : {std::pair("XDG_CONFIG_HOME", config), std::pair("HOME", home)})
        if (was.first)
            setenv(name, was.second.c_str(), 1);
}
