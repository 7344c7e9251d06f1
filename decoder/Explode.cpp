// Explode (method 6): not yet.
#include "DecoderState.h"
#include "ZipResult.h"

int32_t Explode(TDecoderState&) noexcept
{
    return ZipErrMethod;
}
