// Entry dates: the DOS date and time of an archive entry as calendar parts, and
// the date pattern that turns such parts into the text of a detail line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// A calendar value: year, month (1-12), day of the week (0 is Sunday), day of the
// month, hour, minute, second, in this order.
struct TWVDateTime {
    uint16_t Year = 0;
    uint16_t Month = 0;
    uint16_t DayOfWeek = 0;
    uint16_t Day = 0;
    uint16_t Hour = 0;
    uint16_t Minute = 0;
    uint16_t Second = 0;
};

// The pattern of a detail line: day.month.year, two blanks, hours:minutes:seconds.
inline constexpr std::string_view EntryDatePattern = "D.M.Y  h:m:s";
// Shown in place of the date of an entry whose DOS date or time is no calendar
// value (month 0, day 31 of April, hour 24, ...); as wide as a real date text.
inline constexpr std::string_view InvalidDateText = "--.--.----  --:--:--";

// The DOS date (high 16 bits) and time (low 16 bits) as calendar parts, taken as
// they stand, without any time-zone conversion. False when they are no valid
// date and time; `value` is then left unchanged.
bool DosDateTimeToCalendar(uint32_t dosDateTime, TWVDateTime& value);
// Day of the week (0 is Sunday) of a date of the Gregorian calendar.
uint16_t DayOfWeek(int32_t year, int32_t month, int32_t day);

// Replaces, in this order, every Y, M, W, D, h, m and s of the pattern by the
// year, month, day of the week, day, hour, minute and second; parts below 10
// get a leading 0. Other characters stay as they are.
std::string FormatDatePattern(std::string_view pattern, const TWVDateTime& value);
// The entry date text of a detail line, or InvalidDateText.
std::string FormatEntryDate(uint32_t dosDateTime);
