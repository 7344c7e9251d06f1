// The README's samples: every ```console block runs, in order, in one shell in a
// folder holding tests/data/example.zip, with the built quillon first on PATH;
// what it prints (standard output and error together) must be the block's
// lines that do not start with "$ ".
#include "QuillonRig.h"

using namespace qrig;

namespace {

struct TSample {
    std::string Script;   // the commands, each with its standard error joined to its output
    std::string Expected; // the lines shown after them
    std::string Shown;    // the block as it stands, for the failure message
};

std::vector<TSample> ConsoleBlocks(const std::string& readme)
{
    std::vector<TSample> samples;
    std::istringstream in(readme);
    TSample* current = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (current == nullptr) {
            if (line == "```console")
                current = &samples.emplace_back();
            continue;
        }
        if (line == "```") {
            current = nullptr;
            continue;
        }
        current->Shown += line + "\n";
        if (line.starts_with("$ "))
            current->Script += "{ " + line.substr(2) + "\n} 2>&1\n";
        else
            current->Expected += line + "\n";
    }
    return samples;
}

} // namespace

TEST(Readme, SamplesShowWhatTheBuildPrints)
{
    const fs::path dir = ThisTestDir("quillon");
    fs::copy_file(fs::path(QUILLON_TEST_DATA) / "example.zip", dir / "example.zip");
    const std::vector<TSample> samples = ConsoleBlocks(ReadFile(QUILLON_README));
    ASSERT_GE(samples.size(), 6u) << "the README shows list, test, print, extract, info and an error";
    std::string script;
    for (const TSample& s : samples)
        script += s.Script + "echo '---'\n";
    WriteFile(dir / "samples.sh", script);
    const std::string bin = fs::path(QUILLON_EXE).parent_path().string();
    const TRun run = RunShell("cd " + Quote(dir.string()) + " && PATH=" + Quote(bin) + ":\"$PATH\" sh samples.sh");

    std::istringstream out(run.Out);
    for (const TSample& s : samples) {
        std::string got;
        for (std::string line; std::getline(out, line) && line != "---";)
            got += line + "\n";
        EXPECT_EQ(got, s.Expected) << "README block:\n" << s.Shown;
    }
}
