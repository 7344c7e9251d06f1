// libFuzzer target: the input is an archive; every file entry is listed and
// extracted into a capped memory stream. Any broken invariant aborts, so the
// fuzzer keeps the input as a crasher.
#include "WalkArchive.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzzwalk::TWalkReport report = fuzzwalk::WalkArchive(data, size);
    if (!report.Fault.empty()) {
        std::fprintf(stderr, "fuzz_zip: %s\n", report.Fault.c_str());
        std::abort();
    }
    return 0;
}
