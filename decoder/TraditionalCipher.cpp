// The traditional PKWARE cipher.
#include "TraditionalCipher.h"

#include "ZipCrypto.h"

namespace {

// The CRC-32 byte table (reflected 0xEDB88320): the cipher steps its keys one byte
// at a time, without the pre- and post-complement of the checksum.
constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        // The loop shifts once per bit of the index: 0x80 reaches bit 0 after seven shifts, so the
        // eighth makes entry 128 equal to 0xEDB88320.
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}

constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();

inline uint32_t CrcByte(uint32_t crc, uint8_t b)
{
    return CrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

} // namespace

TTraditionalCipher::TTraditionalCipher(std::string_view password) noexcept
{
    for (const char c : password)
        Step(static_cast<uint8_t>(c));
}

// Key1 takes the new low byte of Key0, and Key2 the new top byte of Key1, so the three updates
// cannot change places.
void TTraditionalCipher::Step(uint8_t plain) noexcept
{
    Key0 = CrcByte(Key0, plain);
    Key1 = (Key1 + (Key0 & 0xFF)) * 134775813u + 1;
    Key2 = CrcByte(Key2, static_cast<uint8_t>(Key1 >> 24));
}

// Each keystream byte comes from Key2 before the step, and the step needs the decrypted byte, so
// an entry's bytes must pass once and in order, header first; how they are split into calls does
// not matter.
void TTraditionalCipher::Decrypt(uint8_t* bytes, size_t count) noexcept
{
    for (size_t i = 0; i < count; ++i) {
        // With an empty password, t starts as 0x7892 and the first keystream byte is 0xAB.
        const uint32_t t = (Key2 & 0xFFFF) | 2;
        const auto plain = static_cast<uint8_t>(bytes[i] ^ ((t * (t ^ 1)) >> 8));
        Step(plain);
        bytes[i] = plain;
    }
}

bool TTraditionalCipher::DecryptHeader(std::array<uint8_t, TraditionalHeaderSize>& header, uint8_t check) noexcept
{
    Decrypt(header.data(), header.size());
    return header.back() == check;
}

void TTraditionalCipher::Wipe() noexcept
{
    ZipWipe(&Key0, sizeof Key0);
    ZipWipe(&Key1, sizeof Key1);
    ZipWipe(&Key2, sizeof Key2);
}
