// libFuzzer target: the input is a deflate stream after a few bytes that shape
// its entry (declared size, compressed size, bytes after the data). The plain
// decoder, the fast loops through the window and the straight-into-memory path
// must give the same result and bytes; any difference aborts.
#include "InflatePaths.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    fuzzinflate::TEntryShape shape;
    const uint8_t mode = data[0];
    // declared size: the real one, or one near it, or one from the input
    if (mode & 1)
        shape.DeclaredSize = (data[1] | data[2] << 8) * ((mode & 2) ? 1 : 7);
    // compressed size: near the data's, or a fraction of it
    shape.LimitShift = (mode & 0x80) ? -static_cast<int64_t>(size - 4) * (data[3] & 15) / 16
                                     : static_cast<int8_t>(data[3]) / 16;
    shape.After.assign((mode >> 2) & 15, 0x50);           // 0..15 bytes after the data
    shape.CrcOfOutput = !(mode & 0x40);
    const std::vector<uint8_t> stream(data + 4, data + size);
    const std::string fault = fuzzinflate::ComparePaths(stream, shape);
    if (!fault.empty()) {
        std::fprintf(stderr, "fuzz_inflate: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
