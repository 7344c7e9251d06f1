// libFuzzer target: the input is the data of a deflate64, bzip2, LZMA, xz,
// Zstandard or PPMd entry after 4 bytes that choose the method and shape the entry
// (declared size, compressed size, bytes after the data, LZMA's end-marker flag).
// Every way of extracting it (InflatePaths.h) must give the same result and
// bytes: for deflate64 the fast loop against the plain decoder, for the others
// streams against memory; any difference, crash or sanitizer report aborts.
#include "InflatePaths.h"
#include "LibraryMethods.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InstallLibraryMethods();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    // deflate64, bzip2, LZMA, Zstandard, xz, PPMd
    static constexpr uint16_t Methods[] = {9, 12, 14, 93, 95, 98};
    const uint8_t mode = data[0];
    fuzzinflate::TEntryShape shape;
    shape.Method = Methods[(mode & 7) % std::size(Methods)];
    shape.Flags = (mode & 8) ? 2 : 0; // for LZMA: an end marker closes the data
    // declared size: the real one, or one from the input
    if (mode & 0x10)
        shape.DeclaredSize = data[1] | data[2] << 8;
    // compressed size: the data's, or a fraction of it
    if (mode & 0x20)
        shape.LimitShift = -static_cast<int64_t>(size - 4) * (data[3] & 15) / 16;
    shape.After.assign(static_cast<size_t>(mode >> 6) * 8, 0x50); // 0..24 bytes after the data
    shape.CrcOfOutput = !(data[3] & 0x80);
    const std::vector<uint8_t> stream(data + 4, data + size);
    const std::string fault = fuzzinflate::ComparePaths(stream, shape);
    if (!fault.empty()) {
        std::fprintf(stderr, "fuzz_methods: method %u: %s\n", shape.Method, fault.c_str());
        std::abort();
    }
    return 0;
}
