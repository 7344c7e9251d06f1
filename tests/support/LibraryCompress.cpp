// Test-only compressors for the library-backed methods.
#include "LibraryCompress.h"

#include <bzlib.h>
#include <lzma.h>
#include <zstd.h>

#include <stdexcept>

namespace ziptest {

// The buffer has the worst-case size that libbzip2 documents: the input, 1 percent more and 600
// bytes. For 1000 bytes that is 1000 + 10 + 600 = 1610.
std::vector<uint8_t> Bzip2Compress(const std::vector<uint8_t>& plain, int blockSize100k)
{
    std::vector<uint8_t> out(plain.size() + plain.size() / 100 + 600);
    // Goes in as the room in out and comes back as the length written, which the resize below then
    // uses.
    auto size = static_cast<unsigned>(out.size());
    // The library's source parameter is not const, so it gets a copy of the caller's bytes.
    std::vector<uint8_t> in = plain;
    char none = 0; // the library refuses a null source, even for no bytes
    if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                                 in.empty() ? &none : reinterpret_cast<char*>(in.data()),
                                 static_cast<unsigned>(in.size()), blockSize100k, 0, 0) != BZ_OK)
        throw std::runtime_error("bzip2 failed");
    out.resize(size);
    return out;
}

std::vector<uint8_t> LzmaCompress(const std::vector<uint8_t>& plain, bool endMarker, uint32_t dictionarySize)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    options.dict_size = dictionarySize;
    // LZMA1EXT is the form of the filter that reads ext_flags; without the flag the stream simply
    // stops, and a reader must know the plain size.
    options.ext_flags = endMarker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    std::vector<uint8_t> out(4 + 5);
    out[0] = 9; // the version of the LZMA SDK that the writer says it used
    out[1] = 20;
    out[2] = 5; // properties size, little-endian
    out[3] = 0;
    // The size is compared first, so the encoder runs only if its result fits the five bytes kept
    // for it.
    uint32_t propsSize = 0;
    if (lzma_properties_size(&propsSize, &filters[0]) != LZMA_OK || propsSize != 5 ||
        lzma_properties_encode(&filters[0], out.data() + 4) != LZMA_OK)
        throw std::runtime_error("lzma properties failed");
    // The encoder appends at this position and moves it on: starting at 9 keeps the header and
    // properties in front of the stream.
    size_t written = out.size();
    // Half as much again plus 1024 bytes leaves room for input that does not shrink, and for an
    // empty one.
    out.resize(out.size() + plain.size() + plain.size() / 2 + 1024);
    if (lzma_raw_buffer_encode(filters, nullptr, plain.data(), plain.size(), out.data(), &written, out.size()) !=
        LZMA_OK)
        throw std::runtime_error("lzma failed");
    out.resize(written);
    return out;
}

std::vector<uint8_t> XzCompress(const std::vector<uint8_t>& plain, uint32_t preset)
{
    std::vector<uint8_t> out(lzma_stream_buffer_bound(plain.size()));
    size_t written = 0;
    if (lzma_easy_buffer_encode(preset, LZMA_CHECK_CRC64, nullptr, plain.data(), plain.size(), out.data(), &written,
                                out.size()) != LZMA_OK)
        throw std::runtime_error("xz failed");
    out.resize(written);
    return out;
}

std::vector<uint8_t> ZstdCompress(const std::vector<uint8_t>& plain, int level, int windowLog, bool contentSize)
{
    ZSTD_CCtx* context = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, level);
    ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
    ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, contentSize ? 1 : 0);
    // With 0 the window size is left to the compression level.
    if (windowLog)
        ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, windowLog);
    std::vector<uint8_t> out(ZSTD_compressBound(plain.size()));
    const size_t n = ZSTD_compress2(context, out.data(), out.size(), plain.data(), plain.size());
    // Freed before the result is checked, so that the throw below does not leak the context.
    ZSTD_freeCCtx(context);
    if (ZSTD_isError(n))
        throw std::runtime_error("zstd failed");
    out.resize(n);
    return out;
}

TEntryLayout MethodEntry(std::string name, uint16_t method, const std::vector<uint8_t>& plain)
{
    TEntryLayout e;
    e.Name = std::move(name);
    e.Method = method;
    e.Plain = plain;
    switch (method) {
    case MethodBzip2:
        e.Data = Bzip2Compress(plain);
        break;
    case MethodLzma:
        e.Data = LzmaCompress(plain, true);
        e.Flags = FlagLzmaEndMarker;
        break;
    case MethodXz:
        e.Data = XzCompress(plain);
        break;
    case MethodZstd:
    case MethodOldZstd:
        e.Data = ZstdCompress(plain);
        break;
    // Stored and deflated entries end here as well; those are built without this function.
    default:
        throw std::invalid_argument("no compressor for this method");
    }
    return e;
}

} // namespace ziptest
