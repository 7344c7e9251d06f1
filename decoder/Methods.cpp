// The installed method decoders, and what an extraction lends them: its input
// (up to the compressed size), its window as their output buffer, its output.
#include "DecoderState.h"
#include "ZipMethods.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<TMethodDecode> Installed[InstallableMethodLimit];

} // namespace

bool ZipInstallMethod(uint16_t method, TMethodDecode decode) noexcept
{
    if (method >= InstallableMethodLimit || IsOwnMethod(method))
        return false;
    Installed[method].store(decode);
    return true;
}

TMethodDecode ZipInstalledMethod(uint16_t method) noexcept
{
    return method < InstallableMethodLimit ? Installed[method].load() : nullptr;
}

std::span<const uint8_t> TMethodIo::Input() noexcept
{
    // Once the input ran out, what InputBuffer holds is filler.
    if (S.EndOfInput)
        return {};
    if (S.InputIndex > S.InputLast) {
        S.RefillInput();
        if (S.EndOfInput)
            return {};
    }
    // The read-ahead past the compressed size is for the data descriptor, or it
    // is whatever follows the entry: never the method's.
    const int64_t left = S.CompressedLimit - S.InputConsumed();
    const int64_t waiting = S.InputLast + 1 - S.InputIndex;
    return {S.InputBuffer + S.InputIndex, static_cast<size_t>(std::clamp<int64_t>(left, 0, waiting))};
}

void TMethodIo::Consume(size_t n) noexcept
{
    S.InputIndex += static_cast<int32_t>(n);
}

std::span<uint8_t> TMethodIo::Output() noexcept
{
    return {S.Window, WindowSize};
}

bool TMethodIo::Flush(size_t n) noexcept
{
    return S.FlushWindow(static_cast<uint32_t>(std::min<size_t>(n, WindowSize)));
}

int64_t TMethodIo::DeclaredSize() const noexcept
{
    // no byte past OutputLimit goes out, whatever the local header says
    const int64_t size = std::min(S.UncompressedSize, S.OutputLimit);
    return size == SizeUnknown ? -1 : size;
}

uint16_t TMethodIo::Flags() const noexcept
{
    return S.EntryFlags;
}

bool TMethodIo::InputEndKnown() const noexcept
{
    return S.CompressedLimit != SizeUnknown;
}
