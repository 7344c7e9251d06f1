// The element's DOS date conversion beside Windows' own, CoDosDateTimeToFileTime +
// FileTimeToSystemTime, run under wine (or on Windows): named edge dates, then
// every date with a fixed time and every time with a fixed date. Where Windows
// gives a date, the element gives the same parts; where the element refuses a
// date, Windows either refuses it too or rolls it into another one (printed).
#include "wvTime.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <objbase.h>

#include <cstdio>

namespace {

int Failures = 0;
int RolledOver = 0; // refused by the element, turned into another date by Windows

struct TWindowsDate {
    bool Ok = false;
    TWVDateTime Value;
};

TWindowsDate WindowsConversion(uint16_t date, uint16_t time)
{
    TWindowsDate out;
    FILETIME file{};
    SYSTEMTIME system{};
    if (!CoDosDateTimeToFileTime(date, time, &file) || !FileTimeToSystemTime(&file, &system))
        return out;
    out.Ok = true;
    out.Value = {system.wYear, system.wMonth,  system.wDayOfWeek, system.wDay,
                 system.wHour, system.wMinute, system.wSecond};
    return out;
}

bool Same(const TWVDateTime& a, const TWVDateTime& b)
{
    return a.Year == b.Year && a.Month == b.Month && a.DayOfWeek == b.DayOfWeek && a.Day == b.Day && a.Hour == b.Hour &&
           a.Minute == b.Minute && a.Second == b.Second;
}

std::string Text(const TWVDateTime& v)
{
    return FormatDatePattern("Y-M-D h:m:s W", v);
}

// One comparison; `what` names it when it fails or is worth a line.
void Compare(uint16_t date, uint16_t time, const char* what, bool print)
{
    TWVDateTime ours;
    const bool oursOk = DosDateTimeToCalendar(static_cast<uint32_t>(date) << 16 | time, ours);
    const TWindowsDate windows = WindowsConversion(date, time);
    bool fault = false;
    if (oursOk)
        fault = !windows.Ok || !Same(ours, windows.Value);
    else if (windows.Ok)
        ++RolledOver;
    if (fault || print)
        std::printf("%s %-34s %04x %04x  element %-24s windows %s\n", fault ? "FAIL" : "ok  ", what, date, time,
                    oursOk ? Text(ours).c_str() : "(refused)", windows.Ok ? Text(windows.Value).c_str() : "(refused)");
    Failures += fault ? 1 : 0;
}

constexpr uint16_t Date(int year, int month, int day)
{
    return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}

constexpr uint16_t Time(int hour, int minute, int twoSeconds)
{
    return static_cast<uint16_t>(hour << 11 | minute << 5 | twoSeconds);
}

} // namespace

int main()
{
    const struct {
        const char* What;
        uint16_t Date;
        uint16_t Time;
    } cases[] = {
        {"1980-01-01 00:00:00 (first)", Date(1980, 1, 1), Time(0, 0, 0)},
        {"2107-12-31 23:59:58 (last)", Date(2107, 12, 31), Time(23, 59, 29)},
        {"2000-02-29 leap day", Date(2000, 2, 29), Time(12, 0, 0)},
        {"2024-05-07 13:45:08", Date(2024, 5, 7), Time(13, 45, 4)},
        {"seconds field 29 (58 s)", Date(2001, 3, 4), Time(5, 6, 29)},
        {"seconds field 30 (60 s)", Date(2001, 3, 4), Time(5, 6, 30)},
        {"seconds field 31 (62 s)", Date(2001, 3, 4), Time(5, 6, 31)},
        {"month 0", Date(1990, 0, 1), Time(0, 0, 0)},
        {"month 13", Date(1990, 13, 1), Time(0, 0, 0)},
        {"day 0", Date(1990, 1, 0), Time(0, 0, 0)},
        {"April 31", Date(1990, 4, 31), Time(0, 0, 0)},
        {"2001-02-29 (no leap year)", Date(2001, 2, 29), Time(0, 0, 0)},
        {"2100-02-29 (no leap year)", Date(2100, 2, 29), Time(0, 0, 0)},
        {"hour 24", Date(1990, 1, 1), Time(24, 0, 0)},
        {"minute 60", Date(1990, 1, 1), Time(0, 60, 0)},
        {"all bits set", 0xFFFF, 0xFFFF},
        {"all bits clear", 0, 0},
    };
    for (const auto& c : cases)
        Compare(c.Date, c.Time, c.What, true);
    for (uint32_t date = 0; date <= 0xFFFF; ++date)
        Compare(static_cast<uint16_t>(date), Time(13, 45, 4), "every date at 13:45:08", false);
    for (uint32_t time = 0; time <= 0xFFFF; ++time)
        Compare(Date(2024, 5, 7), static_cast<uint16_t>(time), "every time on 2024-05-07", false);
    std::printf("%d values the element refuses were rolled into other dates by Windows\n", RolledOver);
    std::printf("%s\n", Failures == 0 ? "all dates agree" : "some dates differ");
    return Failures == 0 ? 0 : 1;
}
