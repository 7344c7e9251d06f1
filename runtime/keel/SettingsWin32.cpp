// Where settings live on Windows (the roaming application data folder), and the
// move that puts a written file in place.
#include "keel/Settings.h"
#include "keel/WideText.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>

namespace keel {

std::string SettingsPath(std::string_view program)
{
    const wchar_t* appData = _wgetenv(L"APPDATA");
    if (appData == nullptr || appData[0] == 0)
        return {};
    return Utf8(appData) + "\\Quillon\\" + std::string(program) + ".ini";
}

bool ReplaceFileWith(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

} // namespace keel
