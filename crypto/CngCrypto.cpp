// The primitives from Windows' own CNG (bcrypt.dll): BCryptDeriveKeyPBKDF2, AES
// in ECB mode through BCryptEncrypt, HMAC-SHA1 through a hash object.
#include "PlatformCrypto.h"

#include "ZipCrypto.h"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <climits>

namespace {

// The algorithm providers, opened once and kept for the process: CNG allows one
// handle on several threads at once.
struct TAlgorithms {
    BCRYPT_ALG_HANDLE Aes = nullptr;
    BCRYPT_ALG_HANDLE Hmac = nullptr; // SHA-1 with the HMAC flag: PBKDF2 and the authentication code

    // A handle stays null unless its whole set-up worked, and DeriveKey, AesOpen and HmacOpen test
    // it before use. The two are independent: without AES, key derivation and HMAC can still work.
    TAlgorithms()
    {
        // The mode is set on the provider, so keys generated from it start in ECB. sizeof counts
        // the wide string in bytes, terminator included.
        if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&Aes, BCRYPT_AES_ALGORITHM, nullptr, 0)) ||
            !BCRYPT_SUCCESS(BCryptSetProperty(Aes, BCRYPT_CHAINING_MODE,
                                              reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_ECB)),
                                              sizeof BCRYPT_CHAIN_MODE_ECB, 0)))
            Aes = nullptr;
        if (!BCRYPT_SUCCESS(
                BCryptOpenAlgorithmProvider(&Hmac, BCRYPT_SHA1_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG)))
            Hmac = nullptr;
    }
};

// The first call opens the handles; the language runs that initialisation once even when several
// threads arrive together.
const TAlgorithms& Algorithms()
{
    static const TAlgorithms algorithms;
    return algorithms;
}

// CNG declares its input buffers without const; the cast is for buffers it only reads.
PUCHAR Bytes(const uint8_t* bytes)
{
    return const_cast<PUCHAR>(reinterpret_cast<const UCHAR*>(bytes));
}

bool DeriveKey(std::span<const uint8_t> password, std::span<const uint8_t> salt, uint32_t iterations,
               std::span<uint8_t> out) noexcept
{
    const TAlgorithms& a = Algorithms();
    // ULONG has 32 bits, so on 64-bit Windows the casts below would cut a size of 2^32 + 5 to 5
    // and use the wrong bytes.
    if (a.Hmac == nullptr || password.size() > ULONG_MAX || salt.size() > ULONG_MAX || out.size() > ULONG_MAX)
        return false;
    static const uint8_t none = 0; // an empty password as an empty run of bytes, never a null pointer
    return BCRYPT_SUCCESS(BCryptDeriveKeyPBKDF2(a.Hmac, Bytes(password.empty() ? &none : password.data()),
                                                static_cast<ULONG>(password.size()), Bytes(salt.data()),
                                                static_cast<ULONG>(salt.size()), iterations, out.data(),
                                                static_cast<ULONG>(out.size()), 0));
}

void* AesOpen(std::span<const uint8_t> key) noexcept
{
    const TAlgorithms& a = Algorithms();
    BCRYPT_KEY_HANDLE handle = nullptr;
    // The key's length selects AES-128, 192 or 256. The null and 0 after the handle let CNG
    // allocate the key object, which AesClose releases.
    if (a.Aes == nullptr || !BCRYPT_SUCCESS(BCryptGenerateSymmetricKey(a.Aes, &handle, nullptr, 0, Bytes(key.data()),
                                                                       static_cast<ULONG>(key.size()), 0)))
        return nullptr;
    return handle;
}

bool AesEncrypt(void* aes, const uint8_t* in, uint8_t* out, size_t blocks) noexcept
{
    // Keeps the product within ULONG: with AES's 16-byte blocks the most is 268435455 blocks, or
    // 4294967280 bytes.
    if (blocks > ULONG_MAX / AesBlockSize)
        return false;
    const auto size = static_cast<ULONG>(blocks * AesBlockSize);
    ULONG written = 0;
    // ECB takes no IV, and without the padding flag the output is exactly as long as the input, so
    // another length counts as failure.
    return BCRYPT_SUCCESS(BCryptEncrypt(static_cast<BCRYPT_KEY_HANDLE>(aes), Bytes(in), size, nullptr, nullptr, 0, out,
                                        size, &written, 0)) &&
           written == size;
}

void AesClose(void* aes) noexcept
{
    BCryptDestroyKey(static_cast<BCRYPT_KEY_HANDLE>(aes));
}

void* HmacOpen(std::span<const uint8_t> key) noexcept
{
    const TAlgorithms& a = Algorithms();
    BCRYPT_HASH_HANDLE hash = nullptr;
    // CNG allocates the hash object itself when given none
    if (a.Hmac == nullptr || !BCRYPT_SUCCESS(BCryptCreateHash(a.Hmac, &hash, nullptr, 0, Bytes(key.data()),
                                                              static_cast<ULONG>(key.size()), 0)))
        return nullptr;
    return hash;
}

bool HmacUpdate(void* hmac, const uint8_t* bytes, size_t count) noexcept
{
    // A count above ULONG_MAX goes in pieces, which leaves the HMAC unchanged: 2^32 + 9 bytes
    // become 4294967295 and then 10. A count of 0 succeeds without a call.
    while (count > 0) {
        const ULONG n = count > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(count);
        if (!BCRYPT_SUCCESS(BCryptHashData(static_cast<BCRYPT_HASH_HANDLE>(hmac), Bytes(bytes), n, 0)))
            return false;
        bytes += n;
        count -= n;
    }
    return true;
}

bool HmacFinish(void* hmac, uint8_t (&digest)[Sha1DigestSize]) noexcept
{
    // digest is a reference to an array, so sizeof gives the full digest length, which CNG
    // requires, and not a pointer's size.
    return BCRYPT_SUCCESS(BCryptFinishHash(static_cast<BCRYPT_HASH_HANDLE>(hmac), digest, sizeof digest, 0));
}

void HmacClose(void* hmac) noexcept
{
    BCryptDestroyHash(static_cast<BCRYPT_HASH_HANDLE>(hmac));
}

// The order must follow the fields of TCryptoProvider. AesOpen and HmacOpen share a signature, as
// do AesClose and HmacClose, so the compiler would accept them swapped.
constexpr TCryptoProvider Cng = {DeriveKey, AesOpen, AesEncrypt, AesClose, HmacOpen, HmacUpdate, HmacFinish, HmacClose};

} // namespace

void InstallPlatformCrypto() noexcept
{
    ZipInstallCrypto(&Cng);
}
