// WinZip's AES framing of an entry's data: a salt, a 2-byte password verifier,
// the data in counter mode, and the first 10 bytes of an HMAC-SHA1 of the
// encrypted data after them. The primitives come from the installed provider.
#pragma once
#include "ZipCrypto.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

constexpr size_t AesVerifierSize = 2;
constexpr size_t AesAuthCodeSize = 10;
constexpr uint32_t AesKeyIterations = 1000;

// Salt and key sizes for the strengths 1, 2 and 3 (AES-128, -192, -256); 0 for
// any other strength.
size_t AesSaltSize(uint8_t strength) noexcept;
size_t AesKeySize(uint8_t strength) noexcept;

class TWinZipAes {
public:
    explicit TWinZipAes(const TCryptoProvider& provider) noexcept : P(provider) {}
    ~TWinZipAes();
    TWinZipAes(const TWinZipAes&) = delete;
    TWinZipAes& operator=(const TWinZipAes&) = delete;

    // Derives the keys from the password and the salt (its size says the
    // strength): ZipOk, ZipErrPassword when the verifier differs, ZipErrMethod
    // when the provider fails.
    int32_t Start(std::string_view password, uint8_t strength, std::span<const uint8_t> salt,
                  std::span<const uint8_t, AesVerifierSize> verifier) noexcept;
    // Authenticates `count` encrypted bytes and decrypts them in place.
    bool Decrypt(uint8_t* bytes, size_t count) noexcept;
    // Authenticates encrypted bytes that nobody reads.
    bool Authenticate(const uint8_t* bytes, size_t count) noexcept;
    // Whether the bytes authenticated so far carry `code`; false when the provider fails.
    bool Matches(std::span<const uint8_t, AesAuthCodeSize> code) noexcept;

private:
    static constexpr size_t KeystreamBlocks = 64; // counter blocks encrypted per call

    const TCryptoProvider& P;
    void* Aes = nullptr;
    void* Hmac = nullptr;
    uint64_t Counter = 0; // the last counter block encrypted
    alignas(16) uint8_t Keystream[KeystreamBlocks * AesBlockSize] = {};
    size_t Used = sizeof Keystream; // keystream bytes already applied

    bool Refill() noexcept;
};
