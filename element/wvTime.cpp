// DOS date and time to calendar parts, and the date pattern.
#include "wvTime.h"

#include <iterator>

namespace {

// Turns the packed DOS date and time of an entry into the text of a detail line. FormatEntryDate
// has DosDateTimeToCalendar unpack and check the value, then fills the pattern through
// FormatDatePattern, or falls back to InvalidDateText when the check fails. No state is kept
// between calls.
constexpr bool IsLeapYear(int32_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int32_t DaysInMonth(int32_t year, int32_t month)
{
    constexpr int32_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already be 1 to 12, since it indexes the table unchecked. February has 29
    // days in 2000 but 28 in 2100.
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// "07" for 7, "13" for 13, "2024" for 2024.
std::string PartText(uint16_t part)
{
    std::string text = std::to_string(part);
    if (part <= 9)
        text.insert(text.begin(), '0');
    return text;
}

} // namespace

uint16_t DayOfWeek(int32_t year, int32_t month, int32_t day)
{
    // Sakamoto's method: January and February count as months 13 and 14 of the
    // year before, which the table and the year adjustment fold in.
    constexpr int32_t monthOffset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // The leap day thus counts from March on: 29 February 2024 sums as 2023 + 505 - 20 + 5 + 3 +
    // 29 = 2545, and 2545 % 7 = 4, a Thursday.
    if (month < 3)
        year -= 1;
    return static_cast<uint16_t>((year + year / 4 - year / 100 + year / 400 + monthOffset[month - 1] + day) % 7);
}

bool DosDateTimeToCalendar(uint32_t dosDateTime, TWVDateTime& value)
{
    // Example: 0x586163C5 splits into date 0x5861 (2024, 3, 1) and time 0x63C5 (12:30:10).
    const uint32_t time = dosDateTime & 0xFFFF;
    const uint32_t date = dosDateTime >> 16;
    const int32_t year = 1980 + static_cast<int32_t>(date >> 9); // 7 bits: 1980 to 2107
    const int32_t month = static_cast<int32_t>(date >> 5 & 0x0F);
    const int32_t day = static_cast<int32_t>(date & 0x1F);
    const int32_t hour = static_cast<int32_t>(time >> 11);
    const int32_t minute = static_cast<int32_t>(time >> 5 & 0x3F);
    const int32_t second = static_cast<int32_t>(time & 0x1F) * 2; // stored in 2-second steps
    // The month is tested first because DaysInMonth would read outside its table for 0 or 13 to
    // 15, which the 4 bits can hold.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    // The bit fields reach hour 31, minute 63 and second 62.
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    value.Year = static_cast<uint16_t>(year);
    value.Month = static_cast<uint16_t>(month);
    value.DayOfWeek = DayOfWeek(year, month, day);
    value.Day = static_cast<uint16_t>(day);
    value.Hour = static_cast<uint16_t>(hour);
    value.Minute = static_cast<uint16_t>(minute);
    value.Second = static_cast<uint16_t>(second);
    return true;
}

std::string FormatDatePattern(std::string_view pattern, const TWVDateTime& value)
{
    const struct {
        char Letter;
        uint16_t Part;
    } parts[] = {
        {'Y', value.Year}, {'M', value.Month},  {'W', value.DayOfWeek}, {'D', value.Day},
        {'h', value.Hour}, {'m', value.Minute}, {'s', value.Second},
    };
    static_assert(std::size(parts) == 7);
    std::string text(pattern);
    // Inserted texts are digits only, so a later pass never finds a letter in them.
    for (const auto& p : parts) {
        const std::string partText = PartText(p.Part);
        // the search goes on after the inserted text
        for (size_t at = text.find(p.Letter); at != std::string::npos; at = text.find(p.Letter, at + partText.size()))
            text.replace(at, 1, partText);
    }
    return text;
}

std::string FormatEntryDate(uint32_t dosDateTime)
{
    TWVDateTime value;
    if (!DosDateTimeToCalendar(dosDateTime, value))
        return std::string(InvalidDateText);
    return FormatDatePattern(EntryDatePattern, value);
}
