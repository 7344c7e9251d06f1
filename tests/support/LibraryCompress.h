// Test-only compressors for the library-backed methods: the data of a bzip2,
// LZMA, xz or Zstandard entry, written by the same libraries, so that tests can
// build such entries with TZipBuilder.
#pragma once
#include "ZipBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ziptest {

constexpr uint16_t MethodBzip2 = 12;
constexpr uint16_t MethodLzma = 14;
constexpr uint16_t MethodOldZstd = 20;
constexpr uint16_t MethodZstd = 93;
constexpr uint16_t MethodXz = 95;
constexpr uint16_t FlagLzmaEndMarker = 1 << 1;

std::vector<uint8_t> Bzip2Compress(const std::vector<uint8_t>& plain, int blockSize100k = 9);
// An LZMA entry's data: the 4-byte header, the 5 properties bytes, the stream;
// with or without the end marker.
std::vector<uint8_t> LzmaCompress(const std::vector<uint8_t>& plain, bool endMarker, uint32_t dictionarySize = 1 << 20);
std::vector<uint8_t> XzCompress(const std::vector<uint8_t>& plain, uint32_t preset = 6);
// One frame; its header gives the content size unless told not to.
std::vector<uint8_t> ZstdCompress(const std::vector<uint8_t>& plain, int level = 3, int windowLog = 0,
                                  bool contentSize = true);

// An entry of one of the methods above holding `plain` (LZMA with its end
// marker, and flag bit 1 to say so).
TEntryLayout MethodEntry(std::string name, uint16_t method, const std::vector<uint8_t>& plain);

} // namespace ziptest
