// The layouts of the central directory header, the local header and the extra
// fields: the one place that reads them. Not part of the decoder's public interface.
#pragma once
#include "NameCharset.h"
#include "ZipEntry.h"
#include "keel/Stream.h"

#include <cstdint>
#include <string_view>

// The fixed part of a central directory header (after its signature).
struct TCentralHeader {
    uint16_t MadeBy = 0;
    uint16_t Flags = 0;
    uint16_t Method = 0;
    uint32_t DosDateTime = 0;
    uint32_t Crc = 0;
    uint32_t CompressSize = 0;
    uint32_t Size = 0;
    uint16_t NameLen = 0;
    uint16_t ExtraLen = 0;
    uint16_t CommentLen = 0;
    uint32_t ExternalAttr = 0;
    uint32_t HeaderOffset = 0;
};

// Parses the 46 bytes of a central header whose signature the caller has checked.
TCentralHeader ParseCentralHeader(const uint8_t* bytes) noexcept;

// Fills `entry` from a central header and the name, extra field and comment that
// follow it (each possibly cut short by the end of the stream). Every extra field
// block is looked at once: zip64 values replace the marked 32-bit fields, times,
// owner and AES parameters are taken. Name and comment are decoded to UTF-8
// (`charset`: the code page of those the archive does not give in UTF-8; null:
// code page 437).
void FillEntry(const TCentralHeader& header, std::string_view name, std::string_view extra, std::string_view comment,
               const TNameCharset* charset, TZipEntry& entry);

// The fixed part of a local header, with the zip64 values in place of the marked
// 32-bit sizes.
struct TLocalHeader {
    uint16_t Flags = 0;
    uint16_t Method = 0;
    uint16_t DosTime = 0; // the low half of the DOS date and time
    uint32_t Crc = 0;
    int64_t CompressSize = 0;
    int64_t Size = 0;
    uint16_t NameLen = 0;
    uint16_t ExtraLen = 0;
    TAesInfo Aes; // read only for an encrypted entry of method 99
};

// Reads the local header at the stream's position and its extra field; false when
// the bytes there are no local header. The stream is left somewhere in the header.
bool ReadLocalHeader(keel::TStream* in, TLocalHeader& header) noexcept;

// The name as shown and written, decoded from the stored bytes into `name`: UTF-8
// (TextDecoding.h says how), with '/' between the parts. Its one home: every
// front end takes names from here.
void DecodeEntryName(std::string_view stored, uint16_t flags, std::string_view unicodePath, const TNameCharset* charset,
                     std::string& name);
