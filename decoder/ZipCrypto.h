// Encrypted entries: the platform's cryptographic primitives that WinZip AES
// entries need, installed by the program as a table of functions (the decoder
// links no cryptographic library). The traditional PKWARE cipher is the
// decoder's own and needs nothing installed. How an extraction takes the
// password: TDecodeOptions::Password.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

constexpr size_t Sha1DigestSize = 20;
constexpr size_t AesBlockSize = 16;

// The primitives, each false or null on failure. An implementation may be called
// on several threads at once, each with contexts of its own.
struct TCryptoProvider {
    // PBKDF2 with HMAC-SHA1: fills `out` from the password and the salt.
    bool (*DeriveKey)(std::span<const uint8_t> password, std::span<const uint8_t> salt, uint32_t iterations,
                      std::span<uint8_t> out) noexcept;
    // An AES encryptor for `key` (16, 24 or 32 bytes), to be closed by AesClose.
    void* (*AesOpen)(std::span<const uint8_t> key) noexcept;
    // Encrypts `blocks` 16-byte blocks from `in` into `out`, each block on its own.
    bool (*AesEncrypt)(void* aes, const uint8_t* in, uint8_t* out, size_t blocks) noexcept;
    void (*AesClose)(void* aes) noexcept;
    // HMAC-SHA1 over the bytes that Update gives, keyed with `key`, closed by HmacClose.
    void* (*HmacOpen)(std::span<const uint8_t> key) noexcept;
    bool (*HmacUpdate)(void* hmac, const uint8_t* bytes, size_t count) noexcept;
    bool (*HmacFinish)(void* hmac, uint8_t (&digest)[Sha1DigestSize]) noexcept;
    void (*HmacClose)(void* hmac) noexcept;
};

// Installs `provider` (null removes it; the table must outlive every extraction).
// Without one, AES entries fail with ZipErrMethod. Safe on any thread at any time.
void ZipInstallCrypto(const TCryptoProvider* provider) noexcept;
const TCryptoProvider* ZipInstalledCrypto() noexcept;

// Overwrites `count` bytes at `bytes` with zeros in a way the compiler keeps: for
// passwords and keys once they are no longer needed.
void ZipWipe(void* bytes, size_t count) noexcept;
