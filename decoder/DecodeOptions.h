// How an extraction decodes, passed with each extraction (never set for the
// whole process): the fast loops' choices, which never change a result, so that
// tests can compare them with the plain decoder on any thread at any time; and
// the password, which decides whether an encrypted entry can be read at all.
#pragma once
#include <optional>
#include <string_view>

struct TDecodeOptions {
    // Inflate's fast loops: the wide bit buffer, stored bytes moved in one piece
    // and ZipExtractEntryInMemory's memory loop. Off leaves the plain decoder alone.
    bool FastLoops = true;
    // The memory loop may use the processor's BMI/BMI2 instructions where it has
    // them; off keeps it to the portable loop that other processors run.
    bool Bmi2 = true;
    // The password of encrypted entries, as bytes (the decoder does not change
    // them: what the user typed, in the encoding the archive's writer used). None:
    // an encrypted entry fails with ZipErrEncrypted; an empty one is a password
    // like any other. The caller owns the bytes, which must outlive the
    // extraction, and wipes them when done; the decoder keeps no copy.
    std::optional<std::string_view> Password = std::nullopt;
};
