// The code page that -O names, in which quillon reads the names and comments that
// an archive does not give in UTF-8 (archives made on Windows in Russian, Japanese,
// Chinese, ...). The system converts: iconv on Linux, the code page functions on
// Windows.
#pragma once
#include "NameCharset.h"

#include <memory>
#include <string>

// The code page called `name` ("CP866", "cp932", "866"; on Linux any name iconv
// knows, "SHIFT_JIS" or "GBK" too), or null with `reason` saying why not.
std::unique_ptr<TNameCharset> OpenCharset(const std::string& name, std::string& reason);
