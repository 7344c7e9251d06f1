// A build without the compression libraries (ZIP_LIBRARY_METHODS off): no
// method is installed, and entries that need one report ZipErrMethod.
#include "LibraryMethods.h"

void InstallLibraryMethods() noexcept
{
}
