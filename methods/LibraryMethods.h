// The compression methods that the system's libraries decode: bzip2 (12), LZMA
// (14), Zstandard (93, and 20 where early writers put it) and xz (95); and
// PPMd (98), which our own decoder handles.
#pragma once

// Installs their decoders into the decoder (ZipInstallMethod). The programs and
// the UnZip element call it before they extract; a second call changes nothing.
// A build without the libraries (ZIP_LIBRARY_METHODS off) installs PPMd only.
void InstallLibraryMethods() noexcept;
