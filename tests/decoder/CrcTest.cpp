// CRC-32: the standard check value, and both ways of computing it against a
// bit-by-bit reference and zlib on every length, alignment and starting register.
#include "Crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace {

uint32_t BitwiseCrcUpdate(uint32_t crc, const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

TEST(Crc32, CheckValue)
{
    const std::string s = "123456789";
    EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(s.data()), 9), 0xCBF43926u);
    EXPECT_EQ(Crc32(nullptr, 0), 0u);
    // A count of 0 or less leaves the register unchanged.
    EXPECT_EQ(CrcUpdate(0x12345678u, reinterpret_cast<const uint8_t*>(s.data()), 0), 0x12345678u);
    EXPECT_EQ(CrcUpdate(0x12345678u, reinterpret_cast<const uint8_t*>(s.data()), -5), 0x12345678u);
}

TEST(Crc32, EveryLengthAlignmentAndRegister)
{
    std::mt19937 rng(5);
    std::vector<uint8_t> buffer(70000 + 16);
    for (uint8_t& b : buffer)
        b = static_cast<uint8_t>(rng());
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 600; ++n) // every tail after zero, one and two wide rounds
        lengths.push_back(n);
    for (size_t n : {1023, 1024, 1025, 32767, 32768, 32769, 70000})
        lengths.push_back(n);
    for (size_t n : lengths) {
        for (size_t offset : {0, 1, 3, 8, 13}) {
            const uint32_t start = static_cast<uint32_t>(rng());
            const uint8_t* p = buffer.data() + offset;
            const uint32_t expected = BitwiseCrcUpdate(start, p, n);
            const auto count = static_cast<int32_t>(n);
            ASSERT_EQ(CrcUpdate(start, p, count), expected) << "length " << n << ", offset " << offset;
            ASSERT_EQ(CrcUpdateTable(start, p, count), expected) << "length " << n << ", offset " << offset;
        }
    }
}

TEST(Crc32, ChainedUpdatesEqualOneAndZlib)
{
    std::mt19937 rng(11);
    std::vector<uint8_t> data(200000);
    for (uint8_t& b : data)
        b = static_cast<uint8_t>(rng() % 7); // repetitive, as output often is
    uint32_t crc = 0xFFFFFFFFu;
    size_t pos = 0;
    while (pos < data.size()) {
        const size_t n = std::min<size_t>(data.size() - pos, 1 + rng() % 40000);
        crc = CrcUpdate(crc, data.data() + pos, static_cast<int32_t>(n));
        pos += n;
    }
    const uLong zlibCrc = crc32(0, data.data(), static_cast<uInt>(data.size()));
    EXPECT_EQ(~crc, zlibCrc);
    EXPECT_EQ(Crc32(data.data(), static_cast<int32_t>(data.size())), zlibCrc);
}

} // namespace
