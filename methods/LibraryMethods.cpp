// The table of the installed methods: the library-backed ones and PPMd.
#include "LibraryMethods.h"

#include "MethodDecoders.h"
#include "PpmdMethod.h"

namespace {

struct TLibraryMethod {
    uint16_t Method;
    TMethodDecode Decode;
};

constexpr TLibraryMethod LibraryMethods[] = {
    {12, DecodeBzip2}, {14, DecodeLzma}, {20, DecodeZstd}, // Zstandard's number before 93 was given to it
    {93, DecodeZstd},  {95, DecodeXz},   {MethodPpmd, DecodePpmd},
};

} // namespace

void InstallLibraryMethods() noexcept
{
    for (const TLibraryMethod& m : LibraryMethods)
        ZipInstallMethod(m.Method, m.Decode);
}
