// Where settings live on Linux and other POSIX systems, and the rename that puts
// a written file in place.
#include "keel/Settings.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace keel {

std::string SettingsPath(std::string_view program)
{
    // a relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask
    std::string folder;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
        folder = config;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        folder = std::string(home) + "/.config";
    else
        return {};
    return folder + "/quillon/" + std::string(program) + ".conf";
}

bool ReplaceFileWith(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace keel
