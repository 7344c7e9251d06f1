// Unshrink (method 1): not yet.
#include "DecoderState.h"
#include "ZipResult.h"

int32_t Unshrink(TDecoderState&) noexcept
{
    return ZipErrMethod;
}
