// The traditional PKWARE cipher: a stream cipher of three 32-bit keys, keyed from
// the password's bytes and stepped with every plain byte.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Each entry starts with this many encrypted bytes of random filler, whose last
// byte repeats a byte the reader knows (the check byte): the password check.
constexpr size_t TraditionalHeaderSize = 12;

class TTraditionalCipher {
public:
    explicit TTraditionalCipher(std::string_view password) noexcept;
    ~TTraditionalCipher() { Wipe(); }
    TTraditionalCipher(const TTraditionalCipher&) = delete;
    TTraditionalCipher& operator=(const TTraditionalCipher&) = delete;

    // Decrypts the entry's encryption header in place; true when its last byte is
    // `check`. One wrong password in 256 passes.
    bool DecryptHeader(std::array<uint8_t, TraditionalHeaderSize>& header, uint8_t check) noexcept;
    void Decrypt(uint8_t* bytes, size_t count) noexcept;
    void Wipe() noexcept;

private:
    uint32_t Key0 = 0x12345678;
    uint32_t Key1 = 0x23456789;
    uint32_t Key2 = 0x34567890;

    void Step(uint8_t plain) noexcept;
};
