// An encrypted entry's data as the methods read them: a stream that reads the
// archive, decrypts the entry's encrypted bytes as they pass and hands on what
// follows them (a data descriptor) as it is. It streams: no more than a block of
// keystream is held, whatever the entry's size.
#pragma once
#include "TraditionalCipher.h"
#include "WinZipAes.h"
#include "ZipEntry.h"
#include "keel/Stream.h"

#include <cstdint>
#include <optional>
#include <string_view>

// What the local header says of the encryption.
struct TEncryption {
    std::string_view Password;
    uint8_t CheckByte = 0;         // the traditional cipher: what its header's last byte must be
    const TAesInfo* Aes = nullptr; // WinZip AES: its parameters; null: the traditional cipher
};

class TDecryptInput final : public keel::TStream {
public:
    // Reads the encryption header at `in`'s position and checks the password.
    // `dataSize` is the entry's compressed size on entry and the size of what the
    // method reads on return (the header, and AES's authentication code, taken
    // off). ZipOk; ZipErrPassword when the check says the password is wrong;
    // ZipErrInput when the archive ends inside the header; ZipErrData when the size
    // cannot hold the header; ZipErrMethod when AES is not available.
    int32_t Open(keel::TStream* in, const TEncryption& encryption, int64_t& dataSize) noexcept;
    // After the method: AES authenticates what the method left of the encrypted
    // data and compares the stored code (ZipErrData when it differs, ZipErrInput
    // when the archive ends first). The traditional cipher has nothing to check.
    int32_t Finish() noexcept;
    bool IsAes() const noexcept { return Aes.has_value(); }

    int64_t Size() override { return In->Size(); }
    int64_t Seek(int64_t) override { return In->Position(); } // a stream cipher goes forward only
    int64_t Position() override { return In->Position(); }
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void*, int32_t) override { return 0; }

private:
    keel::TStream* In = nullptr;
    int64_t Left = 0; // encrypted bytes not read yet
    std::optional<TTraditionalCipher> Traditional;
    std::optional<TWinZipAes> Aes;
    bool Failed = false; // the provider failed: the data read are not the entry's
    uint8_t AuthCode[AesAuthCodeSize] = {};
    int32_t AuthCodeRead = -1; // bytes of AuthCode read; -1: not yet

    void ReadAuthCode() noexcept;
};
