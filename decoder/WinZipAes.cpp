// WinZip's AES framing: key derivation, the counter mode, the authentication code.
#include "WinZipAes.h"

#include "ZipResult.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Null until a provider is installed. Only the pointer is kept, so the provider must outlive its
// use.
std::atomic<const TCryptoProvider*> Installed{nullptr};

constexpr size_t MaxKeySize = 32;

std::span<const uint8_t> Bytes(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

} // namespace

void ZipInstallCrypto(const TCryptoProvider* provider) noexcept
{
    Installed.store(provider);
}

const TCryptoProvider* ZipInstalledCrypto() noexcept
{
    return Installed.load();
}

void ZipWipe(void* bytes, size_t count) noexcept
{
    // The compiler may not drop volatile stores, even when the memory is never read again.
    volatile auto* p = static_cast<volatile uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i)
        p[i] = 0;
}

size_t AesSaltSize(uint8_t strength) noexcept
{
    // Strengths 1, 2 and 3 give 8, 12 and 16 bytes; 0 stands for an unknown strength.
    return strength >= 1 && strength <= 3 ? 4 + 4 * size_t{strength} : 0;
}

size_t AesKeySize(uint8_t strength) noexcept
{
    // Gives 16, 24 or 32 bytes, the last being MaxKeySize; Start refuses a strength that gives 0.
    return strength >= 1 && strength <= 3 ? 8 + 8 * size_t{strength} : 0;
}

TWinZipAes::~TWinZipAes()
{
    // Start can fail with the cipher open but no HMAC, so each handle is checked by itself.
    if (Aes != nullptr)
        P.AesClose(Aes);
    if (Hmac != nullptr)
        P.HmacClose(Hmac);
    ZipWipe(Keystream, sizeof Keystream);
}

int32_t TWinZipAes::Start(std::string_view password, uint8_t strength, std::span<const uint8_t> salt,
                          std::span<const uint8_t, AesVerifierSize> verifier) noexcept
{
    const size_t keySize = AesKeySize(strength);
    if (keySize == 0 || salt.size() != AesSaltSize(strength))
        return ZipErrMethod;
    // the AES key, the HMAC key, the verifier
    uint8_t derived[2 * MaxKeySize + AesVerifierSize];
    // At strength 1, bytes 0 to 15 are the AES key, 16 to 31 the HMAC key, and the verifier starts
    // at 32.
    const std::span<uint8_t> keys(derived, 2 * keySize + AesVerifierSize);
    // The verifier is compared before a handle is opened, and every outcome from here on reaches
    // the wipe of the derived keys.
    int32_t rc = ZipOk;
    if (!P.DeriveKey(Bytes(password), salt, AesKeyIterations, keys))
        rc = ZipErrMethod;
    else if (!std::equal(verifier.begin(), verifier.end(), keys.begin() + 2 * keySize))
        rc = ZipErrPassword;
    else if ((Aes = P.AesOpen(keys.first(keySize))) == nullptr ||
             (Hmac = P.HmacOpen(keys.subspan(keySize, keySize))) == nullptr)
        rc = ZipErrMethod;
    ZipWipe(derived, sizeof derived);
    return rc;
}

bool TWinZipAes::Refill() noexcept
{
    // The counter is a little-endian number over the whole block, starting at 1;
    // an entry never gets past 2^64 blocks, so the high half stays zero.
    for (size_t b = 0; b < KeystreamBlocks; ++b) {
        uint8_t* block = Keystream + b * AesBlockSize;
        // Block 1 is 01 and fifteen zeros; block 256 is 00 01 and fourteen zeros.
        uint64_t counter = ++Counter;
        for (size_t i = 0; i < 8; ++i, counter >>= 8)
            block[i] = static_cast<uint8_t>(counter);
        std::memset(block + 8, 0, 8);
    }
    Used = 0;
    // The counters are encrypted in place, so a provider must accept one buffer as both input and
    // output.
    return P.AesEncrypt(Aes, Keystream, Keystream, KeystreamBlocks);
}

bool TWinZipAes::Authenticate(const uint8_t* bytes, size_t count) noexcept
{
    return count == 0 || P.HmacUpdate(Hmac, bytes, count);
}

bool TWinZipAes::Decrypt(uint8_t* bytes, size_t count) noexcept
{
    // The authentication code covers the encrypted bytes, so they are hashed before the XOR
    // overwrites them.
    if (!Authenticate(bytes, count))
        return false;
    for (size_t i = 0; i < count;) {
        // Keystream left over from one call serves the next, so a piece may end inside a block.
        if (Used == sizeof Keystream && !Refill())
            return false;
        const size_t n = std::min(count - i, sizeof Keystream - Used);
        for (size_t k = 0; k < n; ++k)
            bytes[i + k] ^= Keystream[Used + k];
        i += n;
        Used += n;
    }
    return true;
}

// This finishes the HMAC, so it belongs after the entry's last Decrypt. Only the first
// AesAuthCodeSize bytes of the digest are compared.
bool TWinZipAes::Matches(std::span<const uint8_t, AesAuthCodeSize> code) noexcept
{
    uint8_t digest[Sha1DigestSize];
    if (!P.HmacFinish(Hmac, digest))
        return false;
    uint8_t differ = 0; // every byte looked at, whatever the first difference
    for (size_t i = 0; i < AesAuthCodeSize; ++i)
        differ |= static_cast<uint8_t>(digest[i] ^ code[i]);
    return differ == 0;
}
