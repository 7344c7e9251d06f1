// Test-only writer of encrypted entries.
#include "EncryptedEntries.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <random>
#include <stdexcept>

namespace ziptest {

namespace {

// The traditional cipher's keys, stepped with every plain byte.
struct TKeys {
    // Starting values set by the ZIP format; TraditionalEncrypt steps the password through them
    // before it encrypts anything.
    uint32_t K[3] = {0x12345678, 0x23456789, 0x34567890};

    // One table-free step of reflected CRC-32, without the usual inversion before and after.
    static uint32_t Crc(uint32_t crc, uint8_t b)
    {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        return crc;
    }
    // The order matters: K[1] takes the low byte of the new K[0], and K[2] takes the top byte of
    // the new K[1].
    void Step(uint8_t plain)
    {
        K[0] = Crc(K[0], plain);
        K[1] = (K[1] + (K[0] & 0xFF)) * 134775813u + 1;
        K[2] = Crc(K[2], static_cast<uint8_t>(K[1] >> 24));
    }
    uint8_t Encrypt(uint8_t plain)
    {
        // The mask keeps t within 16 bits, so the product below fits in 32 bits.
        const uint32_t t = (K[2] & 0xFFFF) | 2;
        const auto cipher = static_cast<uint8_t>(plain ^ ((t * (t ^ 1)) >> 8));
        // Stepped only after the stream byte is taken, since a reader must recover the plain byte
        // before it can step its own keys.
        Step(plain);
        return cipher;
    }
};

// The same seed gives the same bytes, so the archives are reproducible.
std::vector<uint8_t> Random(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out)
        b = static_cast<uint8_t>(rng());
    return out;
}

} // namespace

std::vector<uint8_t> TraditionalEncrypt(std::string_view password, const std::vector<uint8_t>& data, uint8_t check,
                                        uint32_t seed)
{
    TKeys keys;
    for (char c : password)
        keys.Step(static_cast<uint8_t>(c));
    // The 12-byte header is encrypted ahead of the data with the same running keys, so the result
    // is 12 bytes longer than the data.
    std::vector<uint8_t> plain = Random(12, seed);
    plain.back() = check;
    plain.insert(plain.end(), data.begin(), data.end());
    for (uint8_t& b : plain)
        b = keys.Encrypt(b);
    return plain;
}

TEntryLayout TraditionalEntry(std::string name, std::string_view content, std::string_view password, bool descriptor,
                              uint32_t seed)
{
    TEntryLayout e;
    e.Name = std::move(name);
    e.Plain = Bytes(content);
    e.Flags = descriptor ? 1 | 8 : 1;
    e.Descriptor = descriptor;
    e.SizesInLocalHeader = !descriptor;
    const uint32_t crc = Crc32(e.Plain.data(), static_cast<int32_t>(e.Plain.size()));
    // A reader compares this byte to detect a wrong password. With a descriptor the CRC comes
    // after the data, so the high byte of the DOS time stands in; otherwise a CRC of 0x12345678
    // gives 0x12.
    const auto check = static_cast<uint8_t>(descriptor ? e.DosDateTime >> 8 : crc >> 24);
    e.Data = TraditionalEncrypt(password, e.Plain, check, seed);
    return e;
}

size_t AesDataStart(uint8_t strength)
{
    // Salt plus the two-byte password verifier: 10, 14 or 18 bytes for strengths 1 to 3.
    return 4 + 4 * size_t{strength} + 2;
}

TEntryLayout AesEntry(std::string name, std::string_view content, std::string_view password, uint8_t strength,
                      uint16_t version, uint32_t seed)
{
    const size_t keySize = 8 + 8 * size_t{strength};
    const std::vector<uint8_t> salt = Random(4 + 4 * size_t{strength}, seed);
    // Holds the AES key, the HMAC key and the verifier in that order: 66 bytes at strength 3.
    std::vector<uint8_t> keys(2 * keySize + 2);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), 1000, EVP_sha1(), static_cast<int>(keys.size()),
                          keys.data()) != 1)
        throw std::runtime_error("PBKDF2 failed");
    // ECB encrypts bare counter blocks; XORing the result with the data makes this counter mode.
    const EVP_CIPHER* cipher = strength == 1   ? EVP_aes_128_ecb()
                               : strength == 2 ? EVP_aes_192_ecb()
                                               : EVP_aes_256_ecb();

    std::vector<uint8_t> data(content.begin(), content.end());
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, cipher, nullptr, keys.data(), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    for (size_t at = 0; at < data.size(); at += 16) {
        uint8_t block[16] = {}, stream[16];
        uint64_t counter = at / 16 + 1; // little-endian, from 1
        // At offset 4096 the counter is 257, so the block starts 01 01.
        for (int i = 0; i < 8; ++i, counter >>= 8)
            block[i] = static_cast<uint8_t>(counter);
        int n = 0;
        EVP_EncryptUpdate(ctx, stream, &n, block, 16);
        // A short last block uses only part of the stream: 20 bytes of data take 4 from the second
        // block.
        for (size_t i = at; i < std::min(at + 16, data.size()); ++i)
            data[i] ^= stream[i - at];
    }
    EVP_CIPHER_CTX_free(ctx);
    uint8_t mac[20];
    unsigned macLen = 0;
    // Computed over the ciphertext; only the first 10 of its 20 bytes are stored.
    HMAC(EVP_sha1(), keys.data() + keySize, static_cast<int>(keySize), data.data(), data.size(), mac, &macLen);

    TEntryLayout e;
    e.Name = std::move(name);
    e.Plain = Bytes(content);
    e.Flags = 1;
    e.Method = 99;
    // AE-2 entries store a zero CRC and rely on the authentication code.
    e.ZeroCrc = version == 2;
    e.Data = salt;
    e.Data.insert(e.Data.end(), keys.end() - 2, keys.end());
    e.Data.insert(e.Data.end(), data.begin(), data.end());
    e.Data.insert(e.Data.end(), mac, mac + 10);
    // the AES block: version, "AE", strength, the real method (stored)
    Put16(e.Extra, 0x9901);
    Put16(e.Extra, 7);
    Put16(e.Extra, version);
    PutBytes(e.Extra, "AE");
    e.Extra.push_back(strength);
    Put16(e.Extra, 0);
    return e;
}

} // namespace ziptest
