// The file stream's read buffers: reads that alternate between places of the file,
// run backwards or cross a buffer's end return the file's bytes, and a write is
// seen by the reads after it.
#include "keel/FileStream.h"

#include "FreshTestDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path FreshDir(const std::string& name)
{
    return FreshTestDir("filestream", name);
}

// Byte i of the test file: varies with the position so that a read from the
// wrong place shows.
uint8_t ByteAt(int64_t i)
{
    return static_cast<uint8_t>((i * 131) ^ (i >> 8) ^ (i >> 16));
}

// The file's path with '\' separators, as the stream takes it.
std::string MakeFile(const fs::path& dir, int64_t size)
{
    std::string bytes(static_cast<size_t>(size), '\0');
    for (int64_t i = 0; i < size; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>(ByteAt(i));
    const fs::path path = dir / "pattern.bin";
    std::ofstream(path, std::ios::binary) << bytes;
    std::string native = path.string();
    std::replace(native.begin(), native.end(), '/', '\\');
    return native;
}

// Reads `count` bytes at `at` and checks them against the pattern; the count read.
int32_t ReadAndCheck(keel::TFileStream& in, int64_t at, int32_t count, int64_t size)
{
    std::vector<uint8_t> got(static_cast<size_t>(count));
    in.Seek(at);
    const int32_t n = in.Read(got.data(), count);
    EXPECT_EQ(n, static_cast<int32_t>(std::clamp<int64_t>(size - at, 0, count))) << "at " << at;
    for (int32_t i = 0; i < n; ++i)
        if (got[static_cast<size_t>(i)] != ByteAt(at + i)) {
            ADD_FAILURE() << "wrong byte at " << at + i << " (read of " << count << " at " << at << ")";
            break;
        }
    EXPECT_EQ(in.Position(), at + n);
    return n;
}

// Read system calls this process has made so far (Linux counts them in /proc).
int64_t ReadCalls()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == "syscr:")
            return value;
    return -1;
}

} // namespace

TEST(FileStream, ReadsFromTwoPlacesInTurnBackwardsAndAcrossBufferEnds)
{
    const fs::path dir = FreshDir("two-places");
    constexpr int64_t Size = 1'000'003;
    const std::string path = MakeFile(dir, Size);
    keel::TFileStream in(path, keel::TFileMode::OpenRead);
    ASSERT_TRUE(in.IsOpen());
    ASSERT_EQ(in.Size(), Size);

    // A directory walk near the end that reads each entry near the start, as an
    // extraction does: headers of 46 bytes and names in turn with data blocks.
    // Each place keeps a buffer: about one system call per 64 KiB of each.
    const int64_t callsBefore = ReadCalls();
    int64_t directory = Size - 300'000;
    int64_t data = 0;
    while (directory + 46 < Size) {
        ASSERT_EQ(ReadAndCheck(in, directory, 46, Size), 46);
        ReadAndCheck(in, directory + 46, 20, Size);
        directory += 66;
        ReadAndCheck(in, data, 30, Size);
        ReadAndCheck(in, data + 30, 4096, Size);
        data += 30 + 1000;
    }
    EXPECT_LT(ReadCalls() - callsBefore, 100) << "the two places took each other's buffer";
    // The end record search: 22-byte windows stepping backwards from the end.
    for (int64_t at = Size - 22; at > Size - 200'000; at -= 18)
        ReadAndCheck(in, at, 22, Size);
    // Reads of every size at random places, past the end too.
    std::mt19937 random(7);
    for (int i = 0; i < 3000; ++i) {
        const int64_t at = std::uniform_int_distribution<int64_t>(0, Size + 10)(random);
        const int32_t count = i % 50 == 0 ? std::uniform_int_distribution<int32_t>(1, 300'000)(random)
                                          : std::uniform_int_distribution<int32_t>(1, 5000)(random);
        ReadAndCheck(in, at, count, Size);
    }
    fs::remove_all(dir);
}

TEST(FileStream, ReadsSeeWhatWasWrittenOverBufferedBytes)
{
    const fs::path dir = FreshDir("write");
    const std::string path = MakeFile(dir, 200'000);
    keel::TFileStream file(path, keel::TFileMode::CreateWrite);
    ASSERT_TRUE(file.IsOpen());
    // fill both buffers, then overwrite bytes that each of them holds
    ReadAndCheck(file, 100, 10, 200'000);
    ReadAndCheck(file, 150'000, 10, 200'000);
    for (const int64_t at : {int64_t{150'005}, int64_t{105}}) {
        file.Seek(at);
        ASSERT_EQ(file.Write("XY", 2), 2); // the file now ends after the write
        std::string back(4, '\0');
        file.Seek(at - 2);
        ASSERT_EQ(file.Read(back.data(), 4), 4);
        EXPECT_EQ(back.substr(2), "XY");
        EXPECT_EQ(static_cast<uint8_t>(back[0]), ByteAt(at - 2));
        EXPECT_EQ(file.Size(), at + 2);
    }
    fs::remove_all(dir);
}
