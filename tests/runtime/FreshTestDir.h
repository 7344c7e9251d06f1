// A fresh, empty folder for one test case, below the temporary folder in one of
// this process's own (quillon-AREA-PID), so that runs at once never meet.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

inline std::filesystem::path FreshTestDir(std::string_view area, const std::string& name)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("quillon-" + std::string(area) + "-" + std::to_string(::getpid())) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
