// A build without the compression libraries (ZIP_LIBRARY_METHODS off): only
// PPMd, our own decoder, is installed; entries of the library-backed methods
// report ZipErrMethod.
#include "LibraryMethods.h"
#include "PpmdMethod.h"

void InstallLibraryMethods() noexcept
{
    ZipInstallMethod(MethodPpmd, DecodePpmd);
}
