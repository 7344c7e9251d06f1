// The decoder's result codes: every operation that can fail returns one of these.
// ZipErrAborted and ZipErrNotZip are the exception: the element keeps a text for
// each, but the decoder itself never returns them.
#pragma once
#include <cstdint>

constexpr int32_t ZipOk = 0;               // success
constexpr int32_t ZipErrCrc = -1;          // CRC of the bytes produced differs from the expected one
constexpr int32_t ZipErrWrite = -2;        // the output stream took fewer bytes than it was given
constexpr int32_t ZipErrInput = -3;        // the input ran out before the data was complete
constexpr int32_t ZipErrData = -4;         // bad local header or malformed compressed data
constexpr int32_t ZipErrAborted = -5;      // stopped by the user: in the element's texts, never returned
constexpr int32_t ZipErrMethod = -6;       // compression method not supported
constexpr int32_t ZipErrEncrypted = -7;    // the entry is encrypted and no password was given
constexpr int32_t ZipErrCentral = -9;      // bad central directory header
constexpr int32_t ZipErrNoEntry = -10;     // no further entry
constexpr int32_t ZipErrNoEndRecord = -11; // no end-of-central-directory record, or a stream under 22 bytes
constexpr int32_t ZipErrNotZip = -12;      // not a ZIP archive: in the element's texts, never returned
constexpr int32_t ZipNotFound = -1;        // ZipFindEntry: no file entry has that name
constexpr int32_t ZipErrMemory = -100;     // the work area could not be allocated, or would exceed its limit
constexpr int32_t ZipErrOverrun = -13;     // the entry produced more bytes than its declared size
constexpr int32_t ZipErrOverlap = -14;     // the entry's data overlap another entry's (a zip bomb)
constexpr int32_t ZipErrRefused = -15;     // the target path is refused (a link in it, "..", a device name, too long)
constexpr int32_t ZipErrPassword = -16;    // the password is wrong: the entry's password check says so
// A traditionally encrypted entry whose password check passed decodes as damaged
// data: the check is one byte, so one wrong password in 256 passes it, and what
// follows cannot tell a wrong password from damage.
constexpr int32_t ZipErrPasswordOrData = -17;
