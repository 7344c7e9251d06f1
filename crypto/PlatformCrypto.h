// The cryptographic primitives of the platform (OpenSSL's libcrypto on Linux,
// Windows' CNG elsewhere), installed into the decoder for WinZip AES entries.
#pragma once

// Installs them (ZipInstallCrypto). The programs and the UnZip element call it
// with InstallLibraryMethods, before they extract; a second call changes nothing.
void InstallPlatformCrypto() noexcept;
