// The first entry of an archive in memory, extracted as the walk finds it (its
// central sizes known): the result code and the bytes it gave.
#pragma once
#include "KeelUnzip.h"
#include "keel/MemoryStream.h"

#include <cstdint>
#include <vector>

namespace methodtest {

struct TResult {
    int32_t Code = 0;
    std::vector<uint8_t> Bytes;
};

inline TResult ExtractFirst(const std::vector<uint8_t>& archive)
{
    keel::TMemoryStream in(archive);
    TZipRec rec;
    TResult r;
    r.Code = ZipFirstEntry(&in, rec);
    if (r.Code != ZipOk)
        return r;
    keel::TMemoryStream out;
    r.Code = ZipExtractEntry(&in, &out, rec);
    r.Bytes = out.Vector();
    return r;
}

} // namespace methodtest
