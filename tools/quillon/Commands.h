// The commands of quillon, each run on its parsed command line.
#pragma once
#include "NameCharset.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct TArgs {
    std::string Options;                // the single-letter options given, in order
    std::map<char, std::string> Values; // the options that take a value: the last one given
    std::vector<std::string> Operands;  // archive, folder, patterns
    // -O: the code page of names that the archive does not give in UTF-8; null: 437
    std::shared_ptr<const TNameCharset> Charset;
    std::string PasswordFile; // --password-file FILE (-P's password is among Values)

    bool Has(char option) const { return Options.find(option) != std::string::npos; }
    const std::string* Value(char option) const
    {
        const auto it = Values.find(option);
        return it == Values.end() ? nullptr : &it->second;
    }
};

int RunList(const TArgs& args);
int RunTest(const TArgs& args);
int RunPrint(const TArgs& args);
int RunInfo(const TArgs& args);
int RunExtract(const TArgs& args);
