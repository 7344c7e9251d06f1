// Encrypted entries: the traditional cipher and WinZip AES (all three strengths,
// versions 1 and 2) read with the right password through streams and in memory;
// the failures a password brings (none, wrong, empty, one that passes the
// traditional one-byte check), damaged and cut-short encrypted data, AES without
// an installed provider; the extractor leaves no file of a failing entry and asks
// again after a wrong password; and archives that 7-Zip and Info-ZIP encrypt.
#include "EncryptedEntries.h"
#include "Extractor.h"
#include "FileRig.h"
#include "KeelUnzip.h"
#include "LibraryMethods.h"
#include "PlatformCrypto.h"
#include "ZipCrypto.h"
#include "keel/MemoryStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using ziptest::AesEntry;
using ziptest::TEntryLayout;
using ziptest::TraditionalEntry;
using ziptest::TZipBuilder;

// Builds encrypted archives in memory, damages or cuts some of them, and checks the result codes
// and bytes that extraction gives. Several tests hand an archive to ExtractFirst, which reads its
// first entry twice, through a stream and in memory, and returns both codes. The tests share
// Content() as plain data, this string as the right password, and one crypto provider for the
// whole process, which has to be installed before an AES entry can be read. The last two tests go
// further out: to the extractor that writes files and asks for passwords, and to archives written
// by command-line tools.
constexpr const char* Password = "correct horse";

// Text and noise, over 100 KiB: many input blocks and keystream refills.
std::string Content()
{
    // The fixed seed makes every call return the same bytes, so separate calls can be compared
    // with each other.
    std::mt19937 rng(5);
    std::string s;
    // Each pass adds 19 bytes of text and 40 of noise; 1695 passes of 59 bytes give 100005. The
    // offsets used below (4000, 5000, 50000) count on the entry's data being longer than that.
    while (s.size() < 100000) {
        s += "an encrypted entry ";
        for (int i = 0; i < 40; ++i)
            s += static_cast<char>(rng());
    }
    return s;
}

// The outcome of reading one entry both ways. The two codes are kept apart so that a test can
// demand the same answer from each path.
struct TResult {
    int32_t Stream = ZipOk;
    int32_t Memory = ZipOk;
    std::string Bytes; // from the stream
};

// The archive's first entry extracted through a stream and in memory.
TResult ExtractFirst(const std::vector<uint8_t>& archive, std::optional<std::string_view> password)
{
    keel::TMemoryStream in(archive);
    TZipRec rec;
    // EXPECT and not ASSERT: the fatal form returns without a value and does not compile in a
    // function that returns a result.
    EXPECT_EQ(ZipFirstEntry(&in, rec), ZipOk);
    TDecodeOptions options;
    // An absent password and an empty one are different inputs: nullopt leads to ZipErrEncrypted,
    // while "" is tried like any other password.
    options.Password = password;
    TResult r;
    keel::TMemoryStream out;
    r.Stream = ZipExtractEntry(&in, &out, rec, options);
    // Taken whatever the code was, so that a caller can check that a refused password let no byte
    // out.
    r.Bytes = std::string(out.View());
    std::vector<uint8_t> memory;
    r.Memory = ZipExtractEntryInMemory(archive, rec, memory, options);
    // The in-memory result is compared only on success. If just the stream path failed, this
    // comparison would fail as well, since Bytes would then be incomplete.
    if (r.Memory == ZipOk) {
        EXPECT_TRUE(std::string(memory.begin(), memory.end()) == r.Bytes);
    }
    // Both extractions above use rec, so it is closed only after them.
    ZipCloseEntries(rec);
    return r;
}

class Encryption : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so a test that takes the provider away cannot affect
    // the next one.
    void SetUp() override { InstallPlatformCrypto(); }
};

} // namespace

TEST_F(Encryption, ReadsEveryKindWithTheRightPassword)
{
    const std::string content = Content();
    // The numbers after the password are the AES strength (1, 2, 3 for 128, 192, 256 bits) and the
    // format version. AES makes its keystream in blocks of 16 bytes, so the entry of 17 bytes is
    // the shortest that needs a second counter value.
    const struct {
        const char* Name;
        TEntryLayout Entry;
    } cases[] = {
        {"traditional", TraditionalEntry("a", content, Password)},
        {"traditional, data descriptor: the time is checked", TraditionalEntry("a", content, Password, true)},
        {"traditional, a byte", TraditionalEntry("a", "x", Password)},
        {"AES-128 version 1", AesEntry("a", content, Password, 1, 1)},
        {"AES-192 version 2", AesEntry("a", content, Password, 2, 2)},
        {"AES-256 version 2", AesEntry("a", content, Password, 3, 2)},
        {"AES-256 version 1, 17 bytes: the counter's second block",
         AesEntry("a", content.substr(0, 17), Password, 3, 1)},
        {"AES-256, empty", AesEntry("a", "", Password, 3, 2)},
        {"traditional, empty password", TraditionalEntry("a", content, "")},
        {"AES-128, empty password", AesEntry("a", content, "", 1, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> archive = TZipBuilder().Add(c.Entry).Build();
        const std::string expected(c.Entry.Plain.begin(), c.Entry.Plain.end());
        // The row's name picks the password: a name ending in "empty password" is read with "",
        // the others with Password. "AES-256, empty" has empty content and does not match, so
        // renaming a row can change what it tests.
        const bool emptyPassword = std::string_view(c.Name).ends_with("empty password");
        const TResult r = ExtractFirst(archive, emptyPassword ? "" : Password);
        EXPECT_EQ(r.Stream, ZipOk);
        EXPECT_EQ(r.Memory, ZipOk);
        // Compares with == inside EXPECT_TRUE, so a failure prints the two sizes and not 100000
        // bytes of noise.
        EXPECT_TRUE(r.Bytes == expected) << r.Bytes.size() << " bytes of " << expected.size();
    }
}

TEST_F(Encryption, FailuresSayWhetherThePasswordIsMissingOrWrongOrTheDataDamaged)
{
    const std::string content = Content();
    // Flips one byte of the entry's stored data at `at` (from the end when negative).
    const auto flip = [](TEntryLayout e, long at) {
        // The entry is a copy, so the caller's stays intact. With `at` 5000 this changes
        // Data[5000]; with -1 it changes Data[size - 1], the last byte of the authentication code.
        // XOR with a nonzero mask is sure to alter the byte.
        e.Data[at >= 0 ? static_cast<size_t>(at) : e.Data.size() - static_cast<size_t>(-at)] ^= 0x20;
        return e;
    };
    // Shortens the stored data before the archive is built, so the entry itself is too small and
    // the archive around it is whole. AES-256 needs 16 bytes of salt, 2 of verifier and 10 of
    // code, 28 in all, so 27 is one too few; the traditional header has 12 bytes, so 11 is one too
    // few.
    const auto cut = [](TEntryLayout e, size_t size) {
        e.Data.resize(size);
        return e;
    };
    const std::optional<std::string_view> none;
    const struct {
        const char* Name;
        TEntryLayout Entry;
        std::optional<std::string_view> Password;
        int32_t Expected;
    } cases[] = {
        {"traditional, no password", TraditionalEntry("a", content, Password), none, ZipErrEncrypted},
        {"AES, no password", AesEntry("a", content, Password, 3), none, ZipErrEncrypted},
        {"traditional, wrong", TraditionalEntry("a", content, Password), "wrong", ZipErrPassword},
        {"traditional with descriptor, wrong", TraditionalEntry("a", content, Password, true), "wrong", ZipErrPassword},
        {"traditional, empty", TraditionalEntry("a", content, Password), "", ZipErrPassword},
        {"AES-128, wrong", AesEntry("a", content, Password, 1), "wrong", ZipErrPassword},
        {"AES-192, wrong", AesEntry("a", content, Password, 2), "wrong", ZipErrPassword},
        {"AES-256, wrong", AesEntry("a", content, Password, 3), "wrong", ZipErrPassword},
        {"AES-256, empty", AesEntry("a", content, Password, 3), "", ZipErrPassword},
        // the authentication code, not the CRC, speaks first: version 1 has both
        {"AES-256 version 1, a data byte flipped", flip(AesEntry("a", content, Password, 3, 1), 5000), Password,
         ZipErrData},
        {"AES-256 version 2, a data byte flipped", flip(AesEntry("a", content, Password, 3, 2), 5000), Password,
         ZipErrData},
        {"AES-256, the code's last byte flipped", flip(AesEntry("a", content, Password, 3), -1), Password, ZipErrData},
        {"AES-128, the salt flipped: another key", flip(AesEntry("a", content, Password, 1), 0), Password,
         ZipErrPassword},
        {"AES, too short for salt, verifier and code", cut(AesEntry("a", content, Password, 3), 27), Password,
         ZipErrData},
        {"AES, an unknown strength",
         [&] {
             TEntryLayout e = AesEntry("a", content, Password, 3);
             // Index 8 of the AES extra field is the strength: it follows the id, the size, the
             // version and the vendor, two bytes each. Strengths run from 1 to 3, so 4 is the
             // first one past the range.
             e.Extra[8] = 4;
             return e;
         }(),
         Password, ZipErrMethod},
        {"traditional, too short for its header", cut(TraditionalEntry("a", content, Password), 11), Password,
         ZipErrData},
        {"traditional, a data byte flipped", flip(TraditionalEntry("a", content, Password), 5000), Password,
         ZipErrPasswordOrData},
        {"PKWARE's certificate encryption",
         [&] {
             TEntryLayout e = TraditionalEntry("a", content, Password);
             // Bit 6 marks strong encryption. The entry is otherwise a valid traditional one and
             // the password is right, so only this flag can lead to ZipErrMethod.
             e.Flags |= 1 << 6;
             return e;
         }(),
         Password, ZipErrMethod},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TResult r = ExtractFirst(TZipBuilder().Add(c.Entry).Build(), c.Password);
        EXPECT_EQ(r.Stream, c.Expected);
        EXPECT_EQ(r.Memory, c.Expected);
        // the password is checked before a byte goes out
        if (c.Expected == ZipErrPassword || c.Expected == ZipErrEncrypted) {
            // The other codes are left out because a CRC or an authentication code can be judged
            // only once all the data has been read, and by then bytes may have gone to the stream.
            EXPECT_EQ(r.Bytes.size(), 0u);
        }
    }
}

TEST_F(Encryption, DataCutShort)
{
    const std::string content = Content();
    const TEntryLayout traditional = TraditionalEntry("a", content, Password);
    const TEntryLayout aes = AesEntry("a", content, Password, 2);
    const struct {
        const char* Name;
        // Refers to the two entries above, which therefore have to outlive the table.
        const TEntryLayout& Entry;
        int64_t End; // where the archive ends, from the start of the entry's data (from its end when negative)
        int32_t Expected;
    } cases[] = {
        {"traditional, in the header", traditional, 5, ZipErrInput},
        // the bytes produced do not make the CRC: cut short like an entry that is not encrypted
        {"traditional, in the data", traditional, 50000, ZipErrCrc},
        {"AES, in the salt", aes, 5, ZipErrInput},
        {"AES, in the data", aes, 50000, ZipErrInput},
        {"AES, in the code", aes, -4, ZipErrInput},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> archive = TZipBuilder().Add(c.Entry).Build();
        // The local header has 30 fixed bytes, then the name "a" and the extra field; the entry's
        // data follow. A longer name in the entries above would need a change here.
        const int64_t dataStart = 30 + 1 + static_cast<int64_t>(c.Entry.Extra.size());
        // An End of 5 keeps five bytes of the data, which is inside the traditional header of 12
        // bytes and inside the AES-192 salt, also 12. An End of -4 drops the last four of the ten
        // bytes of the authentication code.
        const int64_t end = dataStart + (c.End >= 0 ? c.End : static_cast<int64_t>(c.Entry.Data.size()) + c.End);
        // The cut also removes what follows the entry, the central directory included, so the
        // entry cannot be listed first as ExtractFirst does.
        keel::TMemoryStream in(std::vector<uint8_t>(archive.begin(), archive.begin() + end));
        keel::TMemoryStream out;
        TDecodeOptions options;
        options.Password = Password;
        // The compressed size is passed in by hand and is the full one, so the decoder expects
        // more bytes than the stream holds.
        EXPECT_EQ(ZipExtractEntry(&in, &out, static_cast<int64_t>(c.Entry.Data.size()), options), c.Expected);
    }
}

TEST_F(Encryption, OneWrongPasswordIn256PassesTheTraditionalCheckAndIsNeverTakenForGood)
{
    const std::vector<uint8_t> archive =
        TZipBuilder().Add(TraditionalEntry("a", Content().substr(0, 3000), Password)).Build();
    // Counts how often each result code came back.
    std::map<int32_t, int> results;
    for (int i = 0; i < 2048; ++i)
        ++results[ExtractFirst(archive, "wrong " + std::to_string(i)).Stream];
    // those that pass the one-byte check decode into bytes whose CRC differs
    EXPECT_EQ(results.size(), 2u);
    // About 2048 / 256 = 8 passwords should pass the one-byte check, leaving some 2040 refused;
    // 1900 is a loose lower bound. The number of codes is checked before this line because
    // operator[] would add a missing key with a count of 0.
    EXPECT_GT(results[ZipErrPassword], 1900);
    EXPECT_GE(results[ZipErrPasswordOrData], 1);
    // The two codes account for every attempt, so no wrong password ended in ZipOk.
    EXPECT_EQ(results[ZipErrPassword] + results[ZipErrPasswordOrData], 2048);
}

TEST_F(Encryption, AesWithoutAProviderIsNotSupported)
{
    const std::vector<uint8_t> archive = TZipBuilder().Add(AesEntry("a", "text", Password, 3)).Build();
    // Removes the provider for the whole process. The result is taken first and checked after the
    // provider is back, and the same archive then has to extract, which shows that only the
    // provider was lacking.
    ZipInstallCrypto(nullptr);
    const TResult without = ExtractFirst(archive, Password);
    InstallPlatformCrypto();
    EXPECT_EQ(without.Stream, ZipErrMethod);
    EXPECT_EQ(ExtractFirst(archive, Password).Stream, ZipOk);
    // the traditional cipher is the decoder's own
    ZipInstallCrypto(nullptr);
    // Builds and reads a traditional entry with no provider installed.
    const TResult traditional =
        ExtractFirst(TZipBuilder().Add(TraditionalEntry("a", "text", Password)).Build(), Password);
    InstallPlatformCrypto();
    EXPECT_EQ(traditional.Stream, ZipOk);
}

TEST_F(Encryption, TheExtractorLeavesNoFileOfAFailingEntryAndAsksAgainAfterAWrongPassword)
{
    const std::string content = Content();
    TEntryLayout tampered = AesEntry("tampered.bin", content, Password, 3);
    // Byte 4000 lies past the salt and the verifier, so the right password is still accepted and
    // the damage shows only in the authentication code, as ZipErrData.
    tampered.Data[4000] ^= 1;
    const std::vector<uint8_t> bytes = TZipBuilder()
                                           .Add(TraditionalEntry("traditional.txt", content, Password))
                                           .Add(AesEntry("aes.txt", content, Password, 3))
                                           .Add(tampered)
                                           .Build();
    keel::TMemoryStream archive(bytes);
    TZipRec rec;
    std::vector<TZipEntry> entries;
    // Each entry is copied out because rec is overwritten by the next step.
    for (int32_t rc = ZipFirstEntry(&archive, rec); rc == ZipOk; rc = ZipNextEntry(rec))
        entries.push_back(rec.Entry);
    ZipCloseEntries(rec);
    // Filled only once entries is complete: a push_back into that vector may move its elements and
    // leave earlier pointers dangling.
    std::vector<const TZipEntry*> pointers;
    for (const TZipEntry& e : entries)
        pointers.push_back(&e);

    struct TCase {
        const char* Name;
        std::optional<std::string_view> Password;
        std::vector<std::string> Answers; // what AskPassword gives, in turn; none: no AskPassword
        // Holds the failing entries only; an entry that is not named here has to be extracted.
        std::map<std::string, int32_t> Codes;
        int Asks;
    };
    // In the last row "a", "b" and "c" are used up on traditional.txt, which then fails. The
    // fourth answer is given for aes.txt and kept for tampered.bin, so there are four questions in
    // all and the last entry fails for its data, not its password.
    const TCase cases[] = {
        {"wrong",
         "wrong",
         {},
         {{"traditional.txt", ZipErrPassword}, {"aes.txt", ZipErrPassword}, {"tampered.bin", ZipErrPassword}},
         0},
        {"none",
         std::nullopt,
         {},
         {{"traditional.txt", ZipErrEncrypted}, {"aes.txt", ZipErrEncrypted}, {"tampered.bin", ZipErrEncrypted}},
         0},
        {"right", Password, {}, {{"tampered.bin", ZipErrData}}, 0},
        // asked for the first entry: two wrong answers, then the right one, kept for the others
        {"asked", std::nullopt, {"bad", "worse", Password}, {{"tampered.bin", ZipErrData}}, 3},
        // three wrong answers: the first entry fails, the next one asks again
        {"asked, wrong three times",
         std::nullopt,
         {"a", "b", "c", Password},
         {{"traditional.txt", ZipErrPassword}, {"tampered.bin", ZipErrData}},
         4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A folder for each case, so files written by one case cannot appear in the listing of
        // another.
        const rig::fs::path dir = rig::ScratchDir("encryption-extract", c.Name);
        TExtractOptions options;
        options.Password = c.Password;
        // Counts the answers handed out. It is also the index of the next answer, and the callback
        // changes it by reference.
        size_t asked = 0;
        if (!c.Answers.empty())
            options.AskPassword = [&](const TZipEntry&, int32_t code) -> std::optional<std::string> {
                // Only the very first question reports a missing password. Later ones report a
                // wrong one, even the first question about the second entry, as an earlier answer
                // has already been tried.
                EXPECT_EQ(code, asked == 0 ? ZipErrEncrypted : ZipErrPassword);
                // With the answers used up the callback gives nullopt, which does not raise the
                // count.
                return asked < c.Answers.size() ? std::optional<std::string>(c.Answers[asked++]) : std::nullopt;
            };
        std::map<std::string, int32_t> codes;
        options.OnEntry = [&](const TZipEntry& e, const TEntryOutcome& outcome) {
            // Records failures only, so comparing the map with Codes also proves that no other
            // entry failed.
            if (outcome.Failed())
                codes[e.Name] = outcome.Code;
        };
        const TExtractSummary summary =
            ExtractEntries(archive, pointers, dir.string(), keel::TPathForm::Native, options);
        EXPECT_EQ(codes, c.Codes);
        EXPECT_EQ(summary.Failures, static_cast<int>(c.Codes.size()));
        EXPECT_EQ(asked, static_cast<size_t>(c.Asks));
        // a failing entry leaves nothing, not even a temporary file
        std::vector<std::string> expected;
        // tampered.bin is not listed because it fails in every case. The names are in alphabetical
        // order, the order in which the folder's names are compared.
        for (const char* name : {"aes.txt", "traditional.txt"})
            if (!c.Codes.contains(name))
                expected.push_back(name);
        // Compares the whole listing, so a leftover under any name fails the test.
        EXPECT_EQ(rig::FolderNames(dir), expected);
        for (const std::string& name : expected)
            EXPECT_TRUE(rig::ReadFile(dir / name) == content) << name;
    }
}

// Archives that 7-Zip (the traditional cipher and AES of each strength, over
// several methods) and Info-ZIP zip (data descriptors, the time as check byte;
// to a pipe, zip64 local headers too) encrypt at test time.
TEST(EncryptionPeers, SevenZipAndInfoZipArchives)
{
    // This test does not use the fixture, so it installs what it needs itself.
    InstallLibraryMethods();
    InstallPlatformCrypto();
    ASSERT_TRUE(rig::HaveTool("7z") && rig::HaveTool("zip")) << "7z (p7zip-full) and zip write the archives";
    const rig::fs::path dir = rig::ScratchDir("encryption-peers", "all");
    // The inputs include an empty file, which has to come out encrypted as well, and one in a
    // subfolder, whose entry name has to match the key with its forward slash.
    std::map<std::string, std::string> files = {{"text.txt", Content()},
                                                {"small.txt", "seven bytes"},
                                                {"empty.txt", ""},
                                                {"sub/run.bin", std::string(300000, 'r')}};
    for (const auto& [name, bytes] : files)
        rig::WriteFile(dir / "input" / name, bytes);
    // The space is why the commands below put the password in quotes.
    const std::string pw = "pass word";
    const struct {
        const char* Name;
        std::string Command; // run in the input folder; writes ../archive.zip
        uint8_t AesStrength; // 0: the traditional cipher
        bool Descriptor;     // the entries carry data descriptors
    } writers[] = {
        {"7z ZipCrypto deflate", "7z a -tzip -p'" + pw + "' -mem=ZipCrypto -mm=Deflate ../archive.zip * >/dev/null", 0,
         false},
        {"7z ZipCrypto store", "7z a -tzip -p'" + pw + "' -mem=ZipCrypto -mm=Copy ../archive.zip * >/dev/null", 0,
         false},
        {"7z AES-128 deflate", "7z a -tzip -p'" + pw + "' -mem=AES128 -mm=Deflate ../archive.zip * >/dev/null", 1,
         false},
        {"7z AES-192 bzip2", "7z a -tzip -p'" + pw + "' -mem=AES192 -mm=BZip2 ../archive.zip * >/dev/null", 2, false},
        {"7z AES-256 lzma", "7z a -tzip -p'" + pw + "' -mem=AES256 -mm=LZMA ../archive.zip * >/dev/null", 3, false},
        {"7z AES-256 store", "7z a -tzip -p'" + pw + "' -mem=AES256 -mm=Copy ../archive.zip * >/dev/null", 3, false},
        // zip writes the CRC after the data of every encrypted entry, the time is checked
        {"zip -P", "zip -q -r -P '" + pw + "' ../archive.zip .", 0, true},
        {"zip -P to a pipe", "zip -q -r -P '" + pw + "' - . | cat >../archive.zip", 0, true},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.Name);
        // Both tools add to an archive that already exists, so entries of the previous writer
        // would otherwise stay in it.
        rig::fs::remove(dir / "archive.zip");
        ASSERT_EQ(rig::RunShell("cd " + rig::Quote((dir / "input").string()) + " && " + w.Command).Exit, 0);
        const std::string bytes = rig::ReadFile(dir / "archive.zip");
        const std::vector<uint8_t> archive(bytes.begin(), bytes.end());
        keel::TMemoryStream in(archive);
        TZipRec rec;
        size_t found = 0;
        for (int32_t rc = ZipFirstEntry(&in, rec); rc == ZipOk; rc = ZipNextEntry(rec)) {
            // Looked up by name, since the order of the entries is up to the tool.
            const auto file = files.find(rec.Entry.Name);
            ASSERT_NE(file, files.end()) << rec.Entry.Name;
            SCOPED_TRACE(file->first);
            ++found;
            EXPECT_TRUE(rec.Entry.IsEncrypted());
            EXPECT_EQ(rec.Entry.Aes.Strength, w.AesStrength);
            // Bit 3 of the flags, value 8, says that a data descriptor follows the data.
            EXPECT_EQ((rec.Entry.Flags & 8) != 0, w.Descriptor);
            for (const bool inMemory : {false, true}) {
                // Starts with empty output on each call, so bytes from one attempt cannot pass for
                // those of the next. The stream path reads from `in`, which the listing goes on
                // using afterwards.
                const auto extract = [&](std::optional<std::string_view> password) {
                    TDecodeOptions options;
                    options.Password = password;
                    std::vector<uint8_t> memory;
                    keel::TMemoryStream out;
                    const int32_t rc = inMemory ? ZipExtractEntryInMemory(archive, rec, memory, options)
                                                : ZipExtractEntry(&in, &out, rec, options);
                    return std::make_pair(rc, inMemory ? std::string(memory.begin(), memory.end())
                                                       : std::string(out.View()));
                };
                const auto [rc, got] = extract(pw);
                EXPECT_EQ(rc, ZipOk);
                EXPECT_TRUE(got == file->second) << got.size() << " bytes";
                EXPECT_EQ(extract(std::nullopt).first, ZipErrEncrypted);
                // Differs from the right password only in the case of one letter.
                const int32_t wrong = extract("pass Word").first;
                if (w.AesStrength != 0)
                    EXPECT_EQ(wrong, ZipErrPassword);
                else // one wrong password in 256 passes the check
                    EXPECT_TRUE(wrong == ZipErrPassword || wrong == ZipErrPasswordOrData) << wrong;
            }
        }
        // The loop ends on any code other than ZipOk, so a listing that breaks off early looks
        // like a normal end; this count tells them apart.
        EXPECT_EQ(found, files.size());
        ZipCloseEntries(rec);
    }
}
