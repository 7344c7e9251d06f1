// The primitives from OpenSSL's libcrypto: PKCS5_PBKDF2_HMAC, AES in ECB mode
// through EVP, HMAC through EVP_MAC.
#include "PlatformCrypto.h"

#include "ZipCrypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <climits>

namespace {

bool DeriveKey(std::span<const uint8_t> password, std::span<const uint8_t> salt, uint32_t iterations,
               std::span<uint8_t> out) noexcept
{
    // The library takes these as int; a larger value would be cut or turn negative in the casts
    // below.
    if (password.size() > INT_MAX || salt.size() > INT_MAX || out.size() > INT_MAX || iterations > INT_MAX)
        return false;
    // an empty password is handed over as an empty run of bytes, never as a null pointer
    static const char none = 0;
    const char* pass = password.empty() ? &none : reinterpret_cast<const char*>(password.data());
    return PKCS5_PBKDF2_HMAC(pass, static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                             static_cast<int>(iterations), EVP_sha1(), static_cast<int>(out.size()), out.data()) == 1;
}

void* AesOpen(std::span<const uint8_t> key) noexcept
{
    // The key's length in bytes picks the cipher. With another length cipher is null, no context
    // is made and the caller gets null.
    const EVP_CIPHER* cipher = key.size() == 16   ? EVP_aes_128_ecb()
                               : key.size() == 24 ? EVP_aes_192_ecb()
                               : key.size() == 32 ? EVP_aes_256_ecb()
                                                  : nullptr;
    EVP_CIPHER_CTX* ctx = cipher ? EVP_CIPHER_CTX_new() : nullptr;
    if (ctx == nullptr)
        return nullptr;
    // Padding is switched off because data come in whole blocks and no final call follows. On
    // failure the context is freed here, since the caller gets no pointer to close.
    if (EVP_EncryptInit_ex(ctx, cipher, nullptr, key.data(), nullptr) != 1 || EVP_CIPHER_CTX_set_padding(ctx, 0) != 1) {
        EVP_CIPHER_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

bool AesEncrypt(void* aes, const uint8_t* in, uint8_t* out, size_t blocks) noexcept
{
    // With 16-byte blocks the most is 134217727 blocks, or 2147483632 bytes, which still fits the
    // int that EVP takes.
    if (blocks > INT_MAX / AesBlockSize)
        return false;
    int written = 0;
    return EVP_EncryptUpdate(static_cast<EVP_CIPHER_CTX*>(aes), out, &written, in,
                             static_cast<int>(blocks * AesBlockSize)) == 1 &&
           written == static_cast<int>(blocks * AesBlockSize);
}

void AesClose(void* aes) noexcept
{
    EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(aes)); // clears the key schedule
}

void* HmacOpen(std::span<const uint8_t> key) noexcept
{
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* ctx = mac ? EVP_MAC_CTX_new(mac) : nullptr;
    // This also serves a failed fetch, as EVP_MAC_free accepts null.
    EVP_MAC_free(mac); // the context keeps its own reference
    if (ctx == nullptr)
        return nullptr;
    // The parameter constructor wants a writable char pointer, hence the local array; the length 0
    // makes it measure the string itself.
    char digest[] = "SHA1";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    if (EVP_MAC_init(ctx, key.data(), key.size(), params) != 1) {
        EVP_MAC_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

bool HmacUpdate(void* hmac, const uint8_t* bytes, size_t count) noexcept
{
    // The length is a size_t here, so the input needs no splitting as it does with CNG.
    return EVP_MAC_update(static_cast<EVP_MAC_CTX*>(hmac), bytes, count) == 1;
}

bool HmacFinish(void* hmac, uint8_t (&digest)[Sha1DigestSize]) noexcept
{
    size_t written = 0;
    return EVP_MAC_final(static_cast<EVP_MAC_CTX*>(hmac), digest, &written, sizeof digest) == 1 &&
           written == Sha1DigestSize;
}

void HmacClose(void* hmac) noexcept
{
    EVP_MAC_CTX_free(static_cast<EVP_MAC_CTX*>(hmac));
}

// These functions cast the void pointer back to OpenSSL's context types, so a pointer from this
// table's open functions may only go to functions of the same table.
constexpr TCryptoProvider OpenSsl = {DeriveKey, AesOpen,    AesEncrypt, AesClose,
                                     HmacOpen,  HmacUpdate, HmacFinish, HmacClose};

} // namespace

// Both providers define this function, so a program can link just one of the two.
void InstallPlatformCrypto() noexcept
{
    ZipInstallCrypto(&OpenSsl);
}
