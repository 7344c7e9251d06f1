// The texts of a listing: dates, sizes, digit groups, detail lines, the summary.
#include "EntryText.h"
#include "KeelUnzip.h"
#include "ZipBuilder.h"
#include "keel/MemoryStream.h"
#include "wvTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace {

// Packs a DOS date into the high 16 bits and the time into the low 16. 7 May 2024 13:45:08 gives
// 44, 5, 7 in the date (0x58A7) and 13, 45, 4 in the time (0x6DA4). Nothing is masked or checked,
// so the invalid dates of the tests below can be built as long as each value fits its bits; a
// wider one would spill into its neighbour. Seconds are halved, so an odd second loses one.
constexpr uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second)
{
    const uint32_t date = static_cast<uint32_t>((year - 1980) << 9 | month << 5 | day);
    const uint32_t time = static_cast<uint32_t>(hour << 11 | minute << 5 | second / 2);
    return date << 16 | time;
}

// An entry record as the directory walk leaves it, with these header sizes.
TZipRec Entry(std::string name, int64_t size, int64_t compressSize, uint32_t dosDateTime)
{
    // Only the four members that the detail line shows are set; the others keep what TZipRec
    // starts with.
    TZipRec rec;
    rec.EntryName = std::move(name);
    rec.DateTime = dosDateTime;
    rec.Size = size;
    rec.CompressSize = compressSize;
    return rec;
}

} // namespace

// The unit is chosen from the size before rounding, so 1048571 (1023.995 Kb) becomes "1024 Kb" and
// not "1 Mb". Gb is the last unit: larger sizes just get more digits. A negative size is shown in
// bytes.
TEST(FormatSize, Units)
{
    const struct {
        int64_t size;
        const char* text;
    } cases[] = {
        {0, "0 Byte"},
        {1023, "1023 Byte"},
        {-5, "-5 Byte"},
        {1024, "1 Kb"},
        {1536, "1.5 Kb"},
        {2048, "2 Kb"},
        {1076, "1.05 Kb"}, // a leading zero in the hundredths stays
        {1126, "1.1 Kb"},  // 1.0996 rounds up to 1.10: the trailing zero goes
        {1152, "1.12 Kb"}, // exactly 1.125: half to even
        {1408, "1.38 Kb"}, // exactly 1.375: half to even
        {1048570, "1023.99 Kb"},
        {1048571, "1024 Kb"},
        {1048575, "1024 Kb"},
        {1048576, "1 Mb"},
        {1234567, "1.18 Mb"},
        {int64_t{1} << 30, "1 Gb"},
        {5368709120, "5 Gb"},
        {int64_t{1} << 62, "4294967296 Gb"},
        {std::numeric_limits<int64_t>::max(), "8589934592 Gb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(FormatSize(c.size), c.text);
    }
}

// Against the plain definition (size / divisor / 0.01 in 64-bit-mantissa floating
// point, rounded half to even) wherever long double has that mantissa.
TEST(FormatSize, AgreesWithExtendedPrecisionRounding)
{
    // The skip returns from the test here. Without this mantissa the reference value itself could
    // fall on the other side of a half.
    if constexpr (std::numeric_limits<long double>::digits != 64)
        GTEST_SKIP() << "long double has no 64-bit mantissa here";
    const int64_t divisors[] = {1024, int64_t{1} << 20, int64_t{1} << 30};
    for (int64_t divisor : divisors) {
        // Gb has no next unit, so its range is cut at 4096 Gb instead.
        const int64_t end = divisor == int64_t{1} << 30 ? divisor * 4096 : divisor * 1024; // up to the next unit
        // About 64 samples per unit; the extra 7 keeps the sizes off exact 64ths, so that many
        // different remainders are rounded.
        for (int64_t size = divisor; size < end; size += divisor / 64 + 7) {
            // nearbyint follows the current rounding mode, by default to nearest with halves to
            // even: 1152 / 1024 is 1.125, or 112.5 hundredths, and gives 112.
            const long double k = std::nearbyint(static_cast<long double>(size) / divisor / 0.01L);
            const auto hundredths = static_cast<int64_t>(k);
            std::string expected = std::to_string(hundredths / 100);
            // Whole values get no decimals, and a zero in the last place is dropped: 105 gives
            // "1.05", 110 gives "1.1" and 200 gives "2".
            if (hundredths % 100 != 0) {
                char cents[4];
                std::snprintf(cents, sizeof cents, "%02d", static_cast<int>(hundredths % 100));
                expected += '.';
                expected += cents[0];
                if (cents[1] != '0')
                    expected += cents[1];
            }
            const std::string text = FormatSize(size);
            // Only the number before the space is compared; the units are covered by the table
            // above. The assert ends the test at the first difference, as a wrong rounding could
            // otherwise report thousands.
            ASSERT_EQ(text.substr(0, text.find(' ')), expected) << size;
        }
    }
}

// The first group takes what is left over, one to three digits, so no text starts with a
// separator: 12768 splits into 12 and 768.
TEST(GroupDigits, GroupsFromTheRight)
{
    const struct {
        const char* digits;
        const char* text;
    } cases[] = {
        {"", ""},
        {"6", "6"},
        {"12", "12"},
        {"123", "123"},
        {"1234", "1 234"},
        {"123456", "123 456"},
        {"1234567", "1 234 567"},
        {"12768", "12 768"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        EXPECT_EQ(GroupDigits(c.digits, ' '), c.text);
    }
    EXPECT_EQ(GroupDigits("1234567", '.'), "1.234.567");
}

TEST(FormatDatePattern, ReplacesEachLetterInOrder)
{
    // Tuesday 7 May 2024, 13:45:08
    TWVDateTime value;
    // Every row below formats this one value, so a failed conversion ends the test.
    ASSERT_TRUE(DosDateTimeToCalendar(DosDateTime(2024, 5, 7, 13, 45, 8), value));
    const struct {
        const char* pattern;
        const char* text;
    } cases[] = {
        {"D.M.Y  h:m:s", "07.05.2024  13:45:08"},
        {"YY", "20242024"},
        {"M m", "05 45"},    // month and minute differ by case
        {"W", "02"},         // day of the week, 0 is Sunday
        {"Day d", "07ay d"}, // letters outside the table stay
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FormatDatePattern(c.pattern, value), c.text);
    }
    // All parts but the year have one digit, which shows the zero padding. The fourth value, 3, is
    // the day; the 5 before it has no place in this pattern.
    const TWVDateTime morning{2001, 2, 5, 3, 4, 5, 6};
    EXPECT_EQ(FormatDatePattern(EntryDatePattern, morning), "03.02.2001  04:05:06");
}

TEST(DosDateTime, CalendarAndWeekdayOverTheWholeRange)
{
    // Every day that a DOS date can hold, against the standard library's calendar.
    using namespace std::chrono;
    // The loops run through all the values of the 7-bit year, 4-bit month and 5-bit day: 128 * 16
    // * 32 = 65,536 dates, including month 0, month 15 and day 0.
    for (int year = 1980; year <= 2107; ++year) {
        for (int month = 0; month <= 15; ++month) {
            for (int day = 0; day <= 31; ++day) {
                // The time is the last valid one of a day, so only the date can make the
                // conversion fail.
                const uint32_t dos = DosDateTime(year, month, day, 23, 59, 58);
                const year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
                TWVDateTime value;
                // year_month_day can hold an impossible date and ok() tells whether it exists, so
                // the converter must refuse exactly the dates for which ok() is false.
                ASSERT_EQ(DosDateTimeToCalendar(dos, value), ymd.ok()) << year << '-' << month << '-' << day;
                if (!ymd.ok())
                    continue;
                // c_encoding counts from 0 for Sunday, the same numbering that the pattern letter
                // W shows.
                ASSERT_EQ(value.DayOfWeek, weekday{sys_days{ymd}}.c_encoding()) << year << '-' << month << '-' << day;
                ASSERT_EQ(value.Year, year);
                ASSERT_EQ(value.Month, month);
                ASSERT_EQ(value.Day, day);
            }
        }
    }
}

// One bad part replaces the whole text, so "hour 24" loses its valid date too. The bad values
// still fit their bits: second 60, for example, is stored as 30. 2000 is a leap year and 2100 is
// not, which a plain test for division by 4 would miss.
TEST(DosDateTime, InvalidDatesAndTimesShowAFixedText)
{
    const struct {
        const char* what;
        uint32_t dos;
        const char* text;
    } cases[] = {
        {"7 May 2024", DosDateTime(2024, 5, 7, 13, 45, 8), "07.05.2024  13:45:08"},
        {"first DOS day", DosDateTime(1980, 1, 1, 0, 0, 0), "01.01.1980  00:00:00"},
        {"last DOS second", DosDateTime(2107, 12, 31, 23, 59, 58), "31.12.2107  23:59:58"},
        {"leap day", DosDateTime(2000, 2, 29, 12, 0, 0), "29.02.2000  12:00:00"},
        {"all zero", 0, "--.--.----  --:--:--"},
        {"month 13", DosDateTime(2024, 13, 1, 0, 0, 0), "--.--.----  --:--:--"},
        {"31 April", DosDateTime(2024, 4, 31, 0, 0, 0), "--.--.----  --:--:--"},
        {"29 February 2100", DosDateTime(2100, 2, 29, 0, 0, 0), "--.--.----  --:--:--"},
        {"hour 24", DosDateTime(2024, 5, 7, 24, 0, 0), "--.--.----  --:--:--"},
        {"minute 60", DosDateTime(2024, 5, 7, 1, 60, 0), "--.--.----  --:--:--"},
        {"second 60", DosDateTime(2024, 5, 7, 1, 1, 60), "--.--.----  --:--:--"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FormatEntryDate(c.dos), c.text);
    }
}

// The ratio is 100 minus the whole part of packed * 100 / size: 999 of 1000 gives 100 - 99 = 1%.
// The row with 29 of 100 needs exact arithmetic, since 0.29 * 100 in double falls just below 29
// and would give 72%. An empty entry shows 0% instead of dividing by zero. Some names are split
// into two literals because a hex escape would otherwise swallow the digit 2 after it.
TEST(FormatEntryLine, FieldsAndRatio)
{
    const uint32_t may7 = DosDateTime(2024, 5, 7, 13, 45, 8);
    const struct {
        const char* what;
        TZipRec entry;
        const char* line;
    } cases[] = {
        {"1000 to 999", Entry("a\\b.txt", 1000, 999, may7), "07.05.2024  13:45:08\t1000 Byte\t999 Byte\t1%\ta\\b.txt"},
        {"0 to 2", Entry("e", 0, 2, may7), "07.05.2024  13:45:08\t0 Byte\t2 Byte\t0%\te"},
        {"100 to 150", Entry("g", 100, 150, may7), "07.05.2024  13:45:08\t100 Byte\t150 Byte\t-50%\tg"},
        {"stored", Entry("s", 4096, 4096, may7), "07.05.2024  13:45:08\t4 Kb\t4 Kb\t0%\ts"},
        {"29 of 100", Entry("r", 100, 29, may7), "07.05.2024  13:45:08\t100 Byte\t29 Byte\t71%\tr"},
        {"21 of 10", Entry("r", 10, 21, may7), "07.05.2024  13:45:08\t10 Byte\t21 Byte\t-110%\tr"},
        {"3 GiB", Entry("big", 0xC0000000, 0x40000000, may7), "07.05.2024  13:45:08\t3 Gb\t1 Gb\t67%\tbig"},
        {"4 GiB - 1", Entry("max", 0xFFFFFFFE, 0, may7), "07.05.2024  13:45:08\t4 Gb\t0 Byte\t100%\tmax"},
        {"bad date", Entry("d", 1, 1, 0), "--.--.----  --:--:--\t1 Byte\t1 Byte\t0%\td"},
        {"5 GiB (zip64)", Entry("z", int64_t{5} << 30, 1 << 20, may7), "07.05.2024  13:45:08\t5 Gb\t1 Mb\t100%\tz"},
        // sizes no writer produces: the ratio stops at -9900%
        {"1 byte said to take 4 GiB", Entry("h", 1, 0xFFFFFFFE, may7), "07.05.2024  13:45:08\t1 Byte\t4 Gb\t-9900%\th"},
        {"99 times", Entry("n", 2, 198, may7), "07.05.2024  13:45:08\t2 Byte\t198 Byte\t-9800%\tn"},
        // control bytes in a name never split the row nor reach a terminal raw
        {"tab and CR LF in the name", Entry("a\tb\r\nc^", 1, 1, may7),
         "07.05.2024  13:45:08\t1 Byte\t1 Byte\t0%\ta^Ib^M^Jc^"},
        {"C1 control in UTF-8",
         Entry("csi\xc2\x9b"
               "2J",
               1, 1, may7),
         "07.05.2024  13:45:08\t1 Byte\t1 Byte\t0%\tcsi^~[2J"},
        // the window shows a name that is not UTF-8 in code page 437: C2 9B are letters there
        {"code page 437 letters",
         Entry("csi\xc2\x9b"
               "2J\x80",
               1, 1, may7),
         "07.05.2024  13:45:08\t1 Byte\t1 Byte\t0%\tcsi\xc2\x9b"
         "2J\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FormatEntryLine(c.entry), c.line);
    }
}

TEST(FormatSummary, Layout)
{
    // Starts at a value that no call here returns, so the 49 below must have been written by the
    // function.
    int32_t ratio = -1;
    EXPECT_EQ(FormatSummary(387, 12768, 293265736, 151278060, "C:\\zips\\big.zip", ratio),
              "Folder count - 387  FileCount - 12 768   FilesAllSize - 279.68 Mb   CompressSize - 144.27 Mb   "
              "Ratio - 49%   C:\\zips\\big.zip");
    EXPECT_EQ(ratio, 49);
    // Zero totals give 0% and not a division by zero, and an empty archive name leaves the three
    // spaces before it.
    EXPECT_EQ(FormatSummary(0, 3, 0, 0, "", ratio),
              "Folder count - 0  FileCount - 3   FilesAllSize - 0 Byte   CompressSize - 0 Byte   Ratio - 0%   ");
    EXPECT_EQ(ratio, 0);
    // totals beyond 32 bits: three entries of 3 GiB stored
    EXPECT_EQ(FormatSummary(1, 3, int64_t{9} << 30, int64_t{9} << 30, "x", ratio),
              "Folder count - 1  FileCount - 3   FilesAllSize - 9 Gb   CompressSize - 9 Gb   Ratio - 0%   x");
    // Only the ratio matters here: 250 packed bytes for 100 give 100 - 250.
    FormatSummary(0, 1, 100, 250, "", ratio);
    EXPECT_EQ(ratio, -150);
}

TEST(EntrySizes, TakenFromTheZip64FieldByTheDirectoryReader)
{
    // The central header's size fields hold the 0xFFFFFFFF marker for the fields
    // that the zip64 extra field carries.
    ziptest::TEntryLayout big;
    big.Name = "big.bin";
    big.Data = ziptest::Bytes("xyz");
    // The field carries the uncompressed size alone, so only that header field gets the marker
    // below; the packed size of 3 still comes from the header itself.
    big.Extra = ziptest::Hex("01 00 08 00  00 00 00 40 01 00 00 00"); // zip64: size 0x140000000 (5 GiB)
    ziptest::TEntryLayout small;
    small.Name = "small.txt";
    small.Data = ziptest::Bytes("hello");
    std::vector<uint8_t> bytes = ziptest::TZipBuilder().Add(big).Add(small).Build();
    // Finds the first central header by its signature, PK 1 2; its uncompressed size lies 24 bytes
    // in. Stopping there leaves the header of small.txt with its real size of 5.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 1 && bytes[i + 3] == 2) {
            for (int k = 0; k < 4; ++k)
                bytes[i + 24 + k] = 0xFF; // the first central header's uncompressed size
            break;
        }
    }
    keel::TMemoryStream stream(std::move(bytes));
    TZipRec rec;
    // The next step of the walk is given only rec, so it must be the record that this call filled.
    ASSERT_EQ(ZipFirstEntry(&stream, rec), ZipOk);
    EXPECT_EQ(rec.Size, int64_t{5} << 30);
    EXPECT_EQ(rec.CompressSize, 3);
    // The tabs on both sides make the search match whole columns.
    EXPECT_NE(FormatEntryLine(rec).find("\t5 Gb\t3 Byte\t"), std::string::npos) << FormatEntryLine(rec);
    ASSERT_EQ(ZipNextEntry(rec), ZipOk); // the walk goes on after the extra field read
    EXPECT_EQ(rec.EntryName, "small.txt");
    EXPECT_EQ(rec.Size, 5);
}
