// Shared rows: the arena across its blocks, the cells of a row, a column of rows,
// and rows carried by a value (shared by copies, read as text).
#include "core/Rows.h"
#include "core/Data.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using core::TData;

TEST(ArenaRows, EveryRowKeepsItsBytesAcrossBlocks)
{
    constexpr size_t Block = size_t{1} << 20;
    std::vector<std::string> rows = {"", "first", std::string("nul\0byte", 8), ""};
    // rows that fill a block to its last byte and go on in the next one
    for (int i = 0; i < 40000; ++i)
        rows.push_back(std::string(static_cast<size_t>(i % 61), static_cast<char>('a' + i % 26)));
    rows.push_back(std::string(Block, 'x')); // a whole block
    rows.push_back("after a whole block");
    rows.push_back(std::string(Block + Block / 2, 'y')); // longer than a block
    rows.push_back("");
    rows.push_back("last");
    core::TArenaRows arena;
    arena.Reserve(3); // a hint below the count: more rows still come
    for (const std::string& row : rows)
        arena.Add(row);
    arena.Shrink();
    ASSERT_EQ(arena.Count(), rows.size());
    for (uint32_t k = 0; k < arena.Count(); ++k)
        ASSERT_EQ(arena.Row(k), rows[k]) << "row " << k;
}

TEST(Rows, CellsAreThePiecesBetweenDelimiters)
{
    struct Case {
        std::string row;
        size_t column;
        std::string cell;
    };
    const Case cases[] = {
        {"date\t1 Kb\t2 Kb\t50%\ta\\b.txt", 0, "date"},
        {"date\t1 Kb\t2 Kb\t50%\ta\\b.txt", 4, "a\\b.txt"},
        {"date\t1 Kb\t2 Kb\t50%\ta\\b.txt", 5, ""}, // past the last delimiter
        {"a\t\tb\t", 1, ""},
        {"a\t\tb\t", 3, ""},
        {"", 0, ""},
        {"only", 0, "only"},
        {"only", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row + " column " + std::to_string(c.column));
        EXPECT_EQ(core::RowCell(c.row, c.column, '\t'), c.cell);
    }
}

TEST(Rows, AValueSharesItsRowsAndGivesThemAsText)
{
    const core::TRows details =
        std::make_shared<core::TVectorRows>(std::vector<std::string>{"d1\t1 Kb\ta.txt", "d2\t2 Kb\tb\\c.txt"});
    const core::TRows names = std::make_shared<core::TColumnRows>(details, 2, '\t');
    EXPECT_EQ(names->Text(), "a.txt\r\nb\\c.txt\r\n");

    TData value = TData::FromRows(details);
    TData copy = value;
    EXPECT_EQ(copy.Rows, details) << "copies share the rows";
    EXPECT_EQ(core::TakeRows(copy), details) << "a receiver takes the rows themselves";
    EXPECT_EQ(value.ToText(), "d1\t1 Kb\ta.txt\r\nd2\t2 Kb\tb\\c.txt\r\n");
    std::string scratch;
    EXPECT_EQ(value.TextView(scratch), value.ToText());
    EXPECT_EQ(value.TakeText(), value.ToText()) << "taking the text leaves shared rows as they are";
    EXPECT_EQ(details->Count(), 2u);

    TData none = TData::FromRows(nullptr);
    EXPECT_EQ(none.Rows->Count(), 0u);
    EXPECT_EQ(none.ToText(), "");

    // a text gives its lines, as a list takes them
    TData text = TData::FromText("one\r\ntwo\nthree\rfour");
    const core::TRows lines = core::TakeRows(text);
    ASSERT_EQ(lines->Count(), 4u);
    EXPECT_EQ(lines->Row(2), "three");
    EXPECT_EQ(lines->Row(3), "four");
    TData empty = TData::FromText("");
    EXPECT_EQ(core::TakeRows(empty)->Count(), 0u);
}
