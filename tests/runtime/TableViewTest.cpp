// The table's views of a listing: sort, find, folders.
#include "core/TableView.h"
#include "core/NamePattern.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Rows as the listing makes them: size TAB name, the size keyed by its bytes while
// its text is shortened ("1 Kb" for both 1000 and 1100 bytes).
std::shared_ptr<core::TArenaRows> Listing(const std::vector<std::pair<int64_t, std::string>>& entries)
{
    auto rows = std::make_shared<core::TArenaRows>();
    for (const auto& [size, name] : entries) {
        const std::string text =
            (size >= 1000 ? std::to_string(size / 1000) + " Kb" : std::to_string(size)) + "\t" + name;
        rows->Add(text, std::array<int64_t, 1>{size});
    }
    return rows;
}

std::vector<std::string> Names(const core::TTableView& view)
{
    std::vector<std::string> names;
    for (uint32_t k = 0; k < view.Shown()->Count(); ++k)
        names.emplace_back(view.Name(k));
    return names;
}

using TNames = std::vector<std::string>;

const std::vector<std::pair<int64_t, std::string>> Tree = {
    {1100, "docs/b10.txt"}, {1000, "docs/b2.txt"}, {5, "README"},
    {70, "src/main.c"},     {3, "src/lib/x.c"},    {900, "a.txt"},
};

} // namespace

TEST(TableView, SortsByKeysAndNamesBothWays)
{
    core::TTableView view('\t', 1);
    view.SetRows(Listing(Tree));
    EXPECT_EQ(Names(view), TNames({"docs/b10.txt", "docs/b2.txt", "README", "src/main.c", "src/lib/x.c", "a.txt"}));

    // sizes by their bytes, not by the shortened text; equal texts "1 Kb" apart
    view.SortBy(0);
    EXPECT_EQ(Names(view), TNames({"src/lib/x.c", "README", "src/main.c", "a.txt", "docs/b2.txt", "docs/b10.txt"}));
    view.SortBy(0); // again: reversed
    EXPECT_TRUE(view.Descending());
    EXPECT_EQ(Names(view), TNames({"docs/b10.txt", "docs/b2.txt", "a.txt", "src/main.c", "README", "src/lib/x.c"}));

    // names in natural order: b2 before b10, letters without case
    view.SortBy(1);
    EXPECT_EQ(Names(view), TNames({"a.txt", "docs/b2.txt", "docs/b10.txt", "README", "src/lib/x.c", "src/main.c"}));
    EXPECT_FALSE(view.Descending());
    view.SortBy(1);
    EXPECT_EQ(Names(view), TNames({"src/main.c", "src/lib/x.c", "README", "docs/b10.txt", "docs/b2.txt", "a.txt"}));
    // every shown row leads back to its listing row
    EXPECT_EQ(view.ListingRow(0), 3u);
}

TEST(TableView, EqualCellsKeepTheListingOrderEitherWay)
{
    core::TTableView view('\t', 1);
    view.SetRows(Listing({{7, "c"}, {7, "a"}, {7, "b"}}));
    for (bool down : {false, true}) {
        view.SortBy(0, down);
        EXPECT_EQ(Names(view), TNames({"c", "a", "b"})) << down;
    }
}

TEST(TableView, FindsTextAndPatternsWithoutCase)
{
    core::TTableView view('\t', 1);
    view.SetRows(Listing(Tree));
    view.SortBy(1);
    const struct {
        const char* Find;
        TNames Expected;
    } cases[] = {
        {"TXT", {"a.txt", "docs/b2.txt", "docs/b10.txt"}},
        {"src/", {"src/lib/x.c", "src/main.c"}},
        {"*.C", {"src/lib/x.c", "src/main.c"}}, // '*' crosses '/'
        {"?.txt", {"a.txt"}},
        {"docs", {"docs/b2.txt", "docs/b10.txt"}},
        {"docs*", {"docs/b2.txt", "docs/b10.txt"}}, // a pattern that picks a folder picks what is in it
        {"nothing", {}},
        {"", {"a.txt", "docs/b2.txt", "docs/b10.txt", "README", "src/lib/x.c", "src/main.c"}},
    };
    for (const auto& c : cases) {
        view.SetFind(c.Find);
        EXPECT_EQ(Names(view), c.Expected) << c.Find;
    }
    view.SetFind("/B");
    EXPECT_EQ(view.Summary(), "2 of 6 entries");
    view.SetFind("");
    EXPECT_EQ(view.Summary(), "") << "everything shown: the listing's own summary stands";
}

TEST(TableView, FolderViewGoesInAndOut)
{
    core::TTableView view('\t', 1);
    view.SetRows(Listing(Tree));
    view.SetFolders(true);
    EXPECT_EQ(Names(view), TNames({"docs/", "src/", "README", "a.txt"}));
    EXPECT_EQ(view.Summary(), "Folder /   2 of 6 entries");
    EXPECT_FALSE(view.ListingRow(0)) << "a folder row stands for no listing row";
    EXPECT_FALSE(view.Open(2)) << "a file row is no folder";

    ASSERT_TRUE(view.Open(1));
    EXPECT_EQ(view.Folder(), "src/");
    EXPECT_EQ(Names(view), TNames({"..", "src/lib/", "src/main.c"}));
    EXPECT_EQ(view.Summary(), "Folder src/   1 of 6 entries");
    ASSERT_TRUE(view.Open(1));
    EXPECT_EQ(Names(view), TNames({"..", "src/lib/x.c"}));

    // the sort applies inside a folder; folders stay first
    view.Up();
    view.SortBy(0, true);
    EXPECT_EQ(Names(view), TNames({"..", "src/lib/", "src/main.c"}));
    ASSERT_TRUE(view.Open(0)); // ".."
    EXPECT_EQ(view.Folder(), "");
    EXPECT_FALSE(view.Up()) << "nothing above the top";

    // a find in a folder searches all below it, flat
    ASSERT_TRUE(view.Open(0));
    view.SetFind("B1");
    EXPECT_EQ(Names(view), TNames({"..", "docs/b10.txt"}));
    EXPECT_EQ(view.Summary(), "Folder docs/   1 of 6 entries");
    view.SetFind("");

    // a new listing starts at the top; the flat view shows everything again
    view.SetRows(Listing(Tree));
    EXPECT_EQ(view.Folder(), "");
    view.SetFolders(false);
    EXPECT_EQ(view.Shown()->Count(), 6u);
}

TEST(TableView, HostileNamesStayRowsOfTheirOwn)
{
    // empty parts, a leading '/', "..": shown as folders by their bytes, never resolved
    core::TTableView view('\t', 1);
    view.SetRows(Listing({{1, "/abs.txt"}, {1, "a//b.txt"}, {1, "../up.txt"}, {1, ""}}));
    view.SetFolders(true);
    EXPECT_EQ(Names(view), TNames({"../", "/", "a/", ""}));
    ASSERT_TRUE(view.Open(0));
    EXPECT_EQ(Names(view), TNames({"..", "../up.txt"}));
    ASSERT_TRUE(view.Up());
    ASSERT_TRUE(view.Open(2));
    EXPECT_EQ(Names(view), TNames({"..", "a//"}));
    ASSERT_TRUE(view.Open(1));
    EXPECT_EQ(Names(view), TNames({"..", "a//b.txt"}));
}

TEST(NamePattern, MatchesWithoutCaseOnlyWhenAsked)
{
    EXPECT_TRUE(core::TPattern("*.TXT", true).MatchesNameOrFolder("Dir/a.txt"));
    EXPECT_FALSE(core::TPattern("*.TXT").MatchesNameOrFolder("Dir/a.txt"));
    EXPECT_TRUE(core::TPattern("[A-C]?.txt", true).MatchesNameOrFolder("b1.TXT"));
    EXPECT_TRUE(core::TPattern("[!a]*", true).MatchesNameOrFolder("Zed"));
    EXPECT_FALSE(core::TPattern("[!a]*", true).MatchesNameOrFolder("Abc"));
}
