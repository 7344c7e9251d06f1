// Inflate: not yet.
#include "DecoderState.h"
#include "ZipResult.h"

int32_t Inflate(TDecoderState&) noexcept
{
    return ZipErrMethod;
}
