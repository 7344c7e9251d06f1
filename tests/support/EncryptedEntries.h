// Test-only writer of encrypted entries: the traditional PKWARE cipher, and
// WinZip AES with OpenSSL's primitives, so that tests shape every byte of an
// encrypted entry (the check byte, the verifier, the authentication code) at will.
#pragma once
#include "ZipBuilder.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ziptest {

// `data` encrypted with the traditional cipher behind a header whose last byte is
// `check` and whose filler comes from `seed`.
std::vector<uint8_t> TraditionalEncrypt(std::string_view password, const std::vector<uint8_t>& data, uint8_t check,
                                        uint32_t seed = 1);

// A stored entry holding `content`, encrypted with the traditional cipher; with a
// data descriptor the check byte is the time's high byte, else the CRC's.
TEntryLayout TraditionalEntry(std::string name, std::string_view content, std::string_view password,
                              bool descriptor = false, uint32_t seed = 1);

// A stored entry holding `content`, encrypted with WinZip AES of `strength` (1, 2,
// 3) and `version` (1 keeps the CRC, 2 stores 0), its salt made from `seed`.
TEntryLayout AesEntry(std::string name, std::string_view content, std::string_view password, uint8_t strength,
                      uint16_t version = 2, uint32_t seed = 1);

// Where an AES entry's encrypted data start within its Data: after the salt and the verifier.
size_t AesDataStart(uint8_t strength);

} // namespace ziptest
