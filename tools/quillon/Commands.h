// The commands of quillon, each run on its parsed command line.
#pragma once
#include <string>
#include <vector>

struct TArgs {
    std::string Options;               // the single-letter options given, in order
    std::vector<std::string> Operands; // archive, folder, patterns

    bool Has(char option) const { return Options.find(option) != std::string::npos; }
};

int RunList(const TArgs& args);
int RunTest(const TArgs& args);
int RunPrint(const TArgs& args);
int RunInfo(const TArgs& args);
int RunExtract(const TArgs& args);
