// The Preview element: images by their signatures, UTF-8 and UTF-16 text, a code
// page, a hex view of anything else, and the line that says only the start is shown.
#include "Probe.h"

#include "elements/wvPreview.h"
#include "keel/MemoryStream.h"

using core::TData;
using namespace std::string_literals;

namespace {

// A preview wired to a recorder of both its events.
struct TPreviewRig {
    TWVPreview Preview;
    // Being an element itself, the recorder can be the target of Link like any receiver in a
    // program.
    struct TOut : core::TElement {
        std::vector<std::string> Got; // "image: bytes" or "text: text"
        void doImage(TData& v, uint16_t)
        {
            // The buffer has the size of the whole stream, but Read begins at the current
            // position. A stream passed on without being rewound would leave NULs in the buffer
            // and fail the comparison.
            std::string bytes(static_cast<size_t>(v.Stream->Size()), '\0');
            v.Stream->Read(bytes.data(), static_cast<int32_t>(bytes.size())); // read from where it stands
            Got.push_back("image: " + bytes);
        }
        void doText(TData& v, uint16_t) { Got.push_back("text: " + v.ToText()); }
    } Out;

    TPreviewRig()
    {
        // Opens delivery directly, without a start step; the fixture closes it again around each
        // test.
        core::OpenDelivery();
        Link(Preview.onImage, &Out, &TOut::doImage);
        Link(Preview.onText, &Out, &TOut::doText);
    }
    // The one value sent for `bytes` (a stream left at its end, as the UnZip element leaves it).
    std::string Show(const std::string& bytes, int64_t total = -1)
    {
        // A negative total sends no size at all. The size has to come before the stream it belongs
        // to.
        if (total >= 0) {
            TData size = TData::FromInt(total);
            Preview.doTotalSize(size, 0);
        }
        keel::TMemoryStream stream(bytes);
        stream.Seek(stream.Size());
        TData value = TData::FromStream(&stream);
        // Lets one rig serve several calls: the count below is for this stream alone.
        Out.Got.clear();
        Preview.doPreview(value, 0);
        EXPECT_EQ(Out.Got.size(), 1u);
        // A failed EXPECT goes on, so the empty list is caught here before back() is called on it.
        return Out.Got.empty() ? std::string() : Out.Got.back();
    }
};

} // namespace

using Preview = TRuntimeTest;

TEST_F(Preview, DecidesWhatTheBytesAre)
{
    // 2 + 12 bytes put the little-endian header size 0x28 (40) at offset 14, just behind the BMP
    // file header. "BMW and Audi" has no such size there and stays text.
    const std::string bmp = "BM"s + std::string(12, '\x01') + "\x28\0\0\0"s + "rest";
    // The s suffix keeps bytes behind a NUL, where a plain literal would end. In the UTF-16 BE
    // case D83D DE00 join to one four-byte character, and the lone DC00 becomes U+FFFD. A hex row
    // is padded by 3 columns per absent byte: 6 absent give 18, while 15 absent give 45 and one
    // more for the gap in the middle.
    const struct {
        const char* what;
        std::string bytes;
        int codePage;
        std::string shown;
    } cases[] = {
        {"PNG", "\x89PNG\r\n\x1a\n\0\0"s, 437, "image: \x89PNG\r\n\x1a\n\0\0"s},
        {"JPEG", "\xff\xd8\xff\xe0\0\x10JFIF"s, 437, "image: \xff\xd8\xff\xe0\0\x10JFIF"s},
        {"GIF", "GIF89a\x01\0\x01\0"s, 437, "image: GIF89a\x01\0\x01\0"s},
        {"BMP with a bitmap header", bmp, 437, "image: " + bmp},
        {"text that begins with BM", "BMW and Audi\n", 437, "text: BMW and Audi\n"},
        {"UTF-8", "na\xc3\xafve\r\n\tcaf\xc3\xa9\n", 437, "text: na\xc3\xafve\r\n\tcaf\xc3\xa9\n"},
        {"UTF-8 without its byte order mark", "\xef\xbb\xbfhi", 437, "text: hi"},
        {"UTF-16 LE", "\xff\xfeh\0\xe9\0"s, 437, "text: h\xc3\xa9"},
        {"UTF-16 BE, a pair and an unpaired surrogate", "\xfe\xff\xd8\x3d\xde\x00\xdc\x00"s, 437,
         "text: \xf0\x9f\x98\x80\xef\xbf\xbd"},
        {"code page 437", "caf\x82 \xb0\xe1", 437, "text: caf\xc3\xa9 \xe2\x96\x91\xc3\x9f"},
        {"code page 1252", "caf\xe9 \x80\x81", 1252, "text: caf\xc3\xa9 \xe2\x82\xac\xef\xbf\xbd"},
        {"an unknown code page reads as 437", "\x82", 850, "text: \xc3\xa9"},
        {"a NUL byte: hex", "PK\x03\x04\x14\0\0\0\x08\0"s, 437,
         "text: 00000000  50 4b 03 04 14 00 00 00  08 00" + std::string(18, ' ') + "  |PK........|\r\n"},
        {"many control bytes: hex", "a\x01\x02\x03\x04\x05\x06\x07\x08\x0e\x0f\x10\x11\x12\x13\x14\x15", 437,
         "text: 00000000  61 01 02 03 04 05 06 07  08 0e 0f 10 11 12 13 14  |a...............|\r\n"
         "00000010  15" +
             std::string(46, ' ') + "  |.|\r\n"},
        {"empty: the pane clears", "", 437, "text: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TPreviewRig rig;
        rig.Preview.CodePage = c.codePage;
        EXPECT_EQ(rig.Show(c.bytes), c.shown);
    }
}

TEST_F(Preview, HexViewStopsAt64KiBAndSaysSo)
{
    TPreviewRig rig;
    const std::string shown = rig.Show(std::string(70000, '\0'));
    // 64 KiB at 16 bytes a row are 4096 rows, and the closing note is one line more.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 4097);
    // The last row starts 16 bytes before 0x10000.
    EXPECT_NE(shown.find("\r\n0000fff0  00 00"), std::string::npos);
    // 70000 / 1024 is 68.36, shown as 68.4.
    EXPECT_TRUE(shown.ends_with("|\r\nOnly the first 64 KB of 68.4 KB are shown as hex.\r\n"))
        << shown.substr(shown.size() - 100);
}

TEST_F(Preview, SaysWhenOnlyTheStartIsShown)
{
    TPreviewRig rig;
    const std::string start(1 << 20, 'a');
    const std::string note = "\r\n\xe2\x80\x94 only the first 1 MB of 4.2 GB is shown \xe2\x80\x94";
    // 4509715660 / 2^30 gives 4.2, so the units are powers of 1024, as in the 1 MB for 1 << 20
    // bytes.
    EXPECT_EQ(rig.Show(start, 4509715660), "text: " + start + note);
    EXPECT_EQ(rig.Show(start), "text: " + start) << "the size is taken by one stream alone";
    EXPECT_EQ(rig.Show(start, 1 << 20), "text: " + start) << "the whole entry";

    // a character cut at the end of the start is no reason to read the text as code page 437
    const std::string cut = "\xc3\xa9\xc3\xa9\xe2\x82";
    // E2 82 are two bytes of a three-byte character. They are left out of the text, yet the note
    // still counts all 6 bytes received.
    EXPECT_EQ(rig.Show(cut, 100),
              "text: \xc3\xa9\xc3\xa9\r\n\xe2\x80\x94 only the first 6 bytes of 100 bytes is shown \xe2\x80\x94");
    // With no larger total the same ending is a real error, so every byte is read as code page
    // 437: C3 A9 becomes two characters, E2 and 82 one each.
    EXPECT_EQ(rig.Show(cut), "text: \xe2\x94\x9c\xe2\x8c\x90\xe2\x94\x9c\xe2\x8c\x90\xce\x93\xc3\xa9")
        << "whole: not UTF-8";
}
