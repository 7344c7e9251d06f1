// What an entry's fields mean: its Unix mode, its time, its method's name.
#include "ZipEntry.h"

#include <ctime>
#include <mutex>

namespace {

// Unix hosts in "version made by": Unix itself, and macOS (OS X) which writes the same attributes.
constexpr uint8_t HostUnix = 3;
constexpr uint8_t HostMacOs = 19;

} // namespace

uint32_t TZipEntry::UnixMode() const
{
    const auto host = static_cast<uint8_t>(MadeBy >> 8);
    return host == HostUnix || host == HostMacOs ? ExternalAttr >> 16 : 0;
}

int64_t ZipEntryModTime(const TZipEntry& entry) noexcept
{
    if (entry.ModTime != NoTime)
        return entry.ModTime;
    const uint32_t date = entry.DosDateTime >> 16;
    const uint32_t time = entry.DosDateTime & 0xFFFF;
    std::tm tm{};
    tm.tm_year = static_cast<int>(80 + (date >> 9));
    tm.tm_mon = static_cast<int>(((date >> 5) & 15)) - 1;
    tm.tm_mday = static_cast<int>(date & 31);
    tm.tm_hour = static_cast<int>(time >> 11);
    tm.tm_min = static_cast<int>((time >> 5) & 63);
    tm.tm_sec = static_cast<int>((time & 31) * 2);
    tm.tm_isdst = -1;
    // mktime may load the time zone again (glibc does for every call when TZ is
    // unset), so one thread at a time converts
    static std::mutex zoneLock;
    std::lock_guard<std::mutex> hold(zoneLock);
    return static_cast<int64_t>(std::mktime(&tm));
}

const char* ZipMethodName(uint16_t method) noexcept
{
    switch (method) {
    case 0:
        return "stored";
    case 1:
        return "shrunk";
    case 2:
    case 3:
    case 4:
    case 5:
        return "reduced";
    case 6:
        return "imploded";
    case 8:
        return "deflated";
    case 9:
        return "deflate64";
    case 10:
    case 18:
        return "terse";
    case 12:
        return "bzip2";
    case 14:
        return "lzma";
    case 19:
        return "lz77";
    case 20: // Zstandard's number before it was given 93
    case 93:
        return "zstd";
    case 95:
        return "xz";
    case 96:
        return "jpeg";
    case 97:
        return "wavpack";
    case 98:
        return "ppmd";
    case 99:
        return "aes";
    default:
        return "";
    }
}
