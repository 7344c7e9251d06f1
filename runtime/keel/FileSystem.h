// File system helpers on '\'-separated paths.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace keel {

// How a path is written.
enum class TPathForm : unsigned char {
    Keel,   // '\' separates folders, as in every keel path ('/' works too)
    Native, // the system's own path, byte for byte: outside Windows '\' is a letter
};

// The path in the platform's own form ('\' becomes '/' outside Windows, unless
// the path is already in the system's own form).
std::string NativePath(std::string_view path, TPathForm form = TPathForm::Keel);
// Creates one folder; false when it could not (it exists, or access is denied).
bool CreateFolder(std::string_view path);
bool FolderExists(std::string_view path);
bool FileExists(std::string_view path);
bool RemoveFile(std::string_view path);
// The system's folder for temporary files, ending in '\'.
std::string TempPath();
// Creates a folder of a fresh name that no other file has, `prefix` followed by
// random letters, in the system's folder for temporary files, that only this user
// may enter (POSIX: mode 0700; Windows: the user's own temporary folder, whose
// permissions it inherits). Its path ending in '\', or "" when none could be made.
std::string MakePrivateTempFolder(std::string_view prefix);
// Removes a folder and everything in it; links in it are removed, never followed.
// False when something could not be removed.
bool RemoveFolderTree(std::string_view path);
// The path as std::filesystem takes it: on Windows from the path's UTF-8 (a plain
// std::string would be read in the ANSI code page), elsewhere its bytes.
std::filesystem::path FileSystemPath(std::string_view path);
// std::fopen of a path given as keel gives it (UTF-8 on Windows); errno as fopen sets it.
std::FILE* OpenCFile(std::string_view path, const char* mode);
// Makes standard output carry bytes unchanged (Windows would turn LF into CR LF).
void SetStdoutBinary();

} // namespace keel
