// libFuzzer target: the input is an archive whose entries are extracted with the
// password "fuzz", so that encrypted entries (the traditional cipher, WinZip AES)
// reach the ciphers, the password checks and the authentication code. The walk
// checks what fuzz_zip checks; each entry extracted in memory must then give the
// stream's code and bytes. Any broken invariant aborts.
#include "PlatformCrypto.h"
#include "WalkArchive.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InstallPlatformCrypto();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TDecodeOptions options;
    options.Password = "fuzz";
    const fuzzwalk::TWalkReport report = fuzzwalk::WalkArchive(data, size, options);
    if (!report.Fault.empty()) {
        std::fprintf(stderr, "fuzz_crypto: %s\n", report.Fault.c_str());
        std::abort();
    }
    // the memory path against the stream path, within the same output budget
    const std::span<const uint8_t> bytes(data, size);
    keel::TMemoryStream archive(std::string_view(reinterpret_cast<const char*>(data), size));
    TZipRec rec;
    int64_t budget = fuzzwalk::OutputBudget;
    for (int32_t rc = ZipFirstEntry(&archive, rec); rc == ZipOk && budget > 0; rc = ZipNextEntry(rec)) {
        const fuzzwalk::TExtraction stream = fuzzwalk::Extract(archive, rec, budget, options);
        budget -= static_cast<int64_t>(stream.Bytes.size());
        if (stream.Refused || rec.Size > fuzzwalk::OutputBudget)
            continue; // the cap cut it short: the memory path has no cap to compare
        std::vector<uint8_t> memory;
        const int32_t memoryResult = ZipExtractEntryInMemory(bytes, rec, memory, options);
        if (memoryResult != stream.Result ||
            std::string_view(reinterpret_cast<const char*>(memory.data()), memory.size()) != stream.Bytes) {
            std::fprintf(stderr, "fuzz_crypto: \"%s\": the stream gave %d (%zu bytes), memory %d (%zu bytes)\n",
                         rec.EntryName.c_str(), stream.Result, stream.Bytes.size(), memoryResult, memory.size());
            std::abort();
        }
    }
    ZipCloseEntries(rec);
    return 0;
}
