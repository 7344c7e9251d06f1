// Decrypting an entry's data on their way to the method.
#include "DecryptInput.h"

#include "ZipResult.h"

#include <algorithm>
#include <array>

namespace {

bool ReadAll(keel::TStream* in, uint8_t* bytes, int32_t count)
{
    return in->Read(bytes, count) == count;
}

} // namespace

// Reads what stands before the encrypted data and leaves the stream at their first byte. dataSize
// is lowered to the length the method will see, and only on success.
int32_t TDecryptInput::Open(keel::TStream* in, const TEncryption& encryption, int64_t& dataSize) noexcept
{
    In = in;
    if (encryption.Aes == nullptr) {
        if (dataSize < static_cast<int64_t>(TraditionalHeaderSize))
            return ZipErrData;
        std::array<uint8_t, TraditionalHeaderSize> header;
        if (!ReadAll(in, header.data(), header.size()))
            return ZipErrInput;
        Traditional.emplace(encryption.Password);
        // The header must go through the cipher before the data, because the keys advance with
        // each byte. The check is a single byte, so about one wrong password in 256 passes.
        const bool good = Traditional->DecryptHeader(header, encryption.CheckByte);
        ZipWipe(header.data(), header.size());
        if (!good)
            return ZipErrPassword;
        dataSize -= TraditionalHeaderSize;
        Left = dataSize;
        return ZipOk;
    }

    const TCryptoProvider* provider = ZipInstalledCrypto();
    const uint8_t strength = encryption.Aes->Strength;
    const size_t saltSize = AesSaltSize(strength);
    if (provider == nullptr || saltSize == 0)
        return ZipErrMethod;
    // For AES-256 these are 16 bytes of salt, 2 of verifier and 10 of code, 28 in all: a dataSize
    // of 128 leaves 100. The code lies behind the data and is still unread when Open returns.
    const auto overhead = static_cast<int64_t>(saltSize + AesVerifierSize + AesAuthCodeSize);
    if (dataSize < overhead)
        return ZipErrData;
    uint8_t salt[16 + AesVerifierSize];
    if (!ReadAll(in, salt, static_cast<int32_t>(saltSize + AesVerifierSize)))
        return ZipErrInput;
    Aes.emplace(*provider);
    const int32_t rc = Aes->Start(encryption.Password, strength, std::span<const uint8_t>(salt, saltSize),
                                  std::span<const uint8_t, AesVerifierSize>(salt + saltSize, AesVerifierSize));
    if (rc != ZipOk)
        return rc;
    dataSize -= overhead;
    Left = dataSize;
    return ZipOk;
}

// Decrypts in place up to Left, then passes on plain bytes. With AES, Left 100 and count 4096, it
// gives 100 decrypted bytes, sets the code aside for Finish and adds up to 3996 bytes from behind
// it.
int32_t TDecryptInput::Read(void* buffer, int32_t count)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    int32_t total = 0;
    while (count > 0 && Left > 0) {
        const int32_t n = In->Read(bytes, static_cast<int32_t>(std::min<int64_t>(count, Left)));
        if (n <= 0)
            return total; // the archive ends inside the encrypted data
        // The result is only a byte count, so a failing AES call is noted in Failed, which Finish
        // turns into ZipErrMethod.
        if (Traditional)
            Traditional->Decrypt(bytes, static_cast<size_t>(n));
        else if (!Aes->Decrypt(bytes, static_cast<size_t>(n)))
            Failed = true;
        Left -= n;
        bytes += n;
        total += n;
        count -= n;
    }
    // what follows the encrypted data (AES's code taken off first) is not encrypted
    if (count > 0) {
        if (Aes && AuthCodeRead < 0)
            ReadAuthCode();
        total += std::max(In->Read(bytes, count), 0);
    }
    return total;
}

void TDecryptInput::ReadAuthCode() noexcept
{
    // A negative AuthCodeRead means not read yet. Storing at least 0 keeps the read from being
    // repeated, and Finish notices a short code.
    AuthCodeRead = std::max(In->Read(AuthCode, static_cast<int32_t>(AesAuthCodeSize)), 0);
}

int32_t TDecryptInput::Finish() noexcept
{
    if (!Aes)
        return ZipOk;
    // the whole of the encrypted data is authenticated, also what the method left
    uint8_t rest[4096];
    while (Left > 0) {
        const int32_t n = In->Read(rest, static_cast<int32_t>(std::min<int64_t>(sizeof rest, Left)));
        if (n <= 0)
            return ZipErrInput;
        // After a failure Authenticate is skipped, but reading goes on so that the stream reaches
        // the code.
        Failed = Failed || !Aes->Authenticate(rest, static_cast<size_t>(n));
        Left -= n;
    }
    if (AuthCodeRead < 0)
        ReadAuthCode();
    if (AuthCodeRead < static_cast<int32_t>(AesAuthCodeSize))
        return ZipErrInput;
    // Tested before the comparison, since a failed primitive could make the codes differ and pass
    // for damaged data.
    if (Failed)
        return ZipErrMethod;
    return Aes->Matches(std::span<const uint8_t, AesAuthCodeSize>(AuthCode, AesAuthCodeSize)) ? ZipOk : ZipErrData;
}
