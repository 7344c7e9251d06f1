// Block-buffered input with the compressed-size limit, and the stored-entry copy.
#include "DecoderState.h"
#include "ZipResult.h"

#include <algorithm>

void TDecoderState::RefillInput() noexcept
{
    // Reading goes on in whole blocks while no more than CompressedLimit + 2 bytes
    // were taken; the last block normally reaches past the entry's data.
    if (BytesTaken > static_cast<int64_t>(CompressedLimit) + 2) {
        EndOfInput = true;
        InputLast = InputBlockSize - 1; // serve the present contents again as filler
    } else {
        int32_t n = InputStream->Read(InputBuffer, InputBlockSize);
        if (n <= 0) {
            EndOfInput = true;
            n = InputBlockSize; // the previous contents count as a filler block
        }
        BytesTaken += n;
        InputLast = n - 1;
    }
    InputIndex = 0;
}

int32_t CopyStored(TDecoderState& s) noexcept
{
    // Stored bytes bypass the input buffer: straight from the stream into Window.
    while (s.BytesTaken < s.CompressedLimit) {
        const auto k = static_cast<int32_t>(std::min<int64_t>(s.CompressedLimit - s.BytesTaken, WindowSize));
        if (s.InputStream->Read(s.Window, k) < k)
            return ZipErrInput;
        if (!s.FlushWindow(static_cast<uint32_t>(k)))
            return ZipErrWrite;
        s.BytesTaken += k;
    }
    return ZipOk;
}
