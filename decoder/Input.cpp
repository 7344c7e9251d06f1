// Block-buffered input with the compressed-size limit, and the stored-entry copy.
#include "DecoderState.h"
#include "ZipResult.h"

#include <algorithm>

void TDecoderState::RefillInput() noexcept
{
    // Whole blocks, but never a byte past CompressedLimit + InputReadAhead: what lies
    // beyond belongs to whatever follows the entry (in a hostile archive, the next
    // entry's header and data, quoted to be decoded once more).
    const int64_t room = CompressedLimit + InputReadAhead - InputRead;
    const int32_t n =
        room > 0 ? InputStream->Read(InputBuffer, static_cast<int32_t>(std::min<int64_t>(room, InputBlockSize))) : 0;
    if (n > 0) {
        InputRead += n;
        BytesTaken += n;
        InputLast = n - 1;
    } else {
        // past the limit or the end of the stream: the present contents serve as filler
        EndOfInput = true;
        BytesTaken += InputBlockSize;
        InputLast = InputBlockSize - 1;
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
        s.InputRead += k;
    }
    return ZipOk;
}
