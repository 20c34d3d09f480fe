// Tests: reading MP3 frames.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "library/Mp3Info.h"

#include "LibraryFixtures.h"
#include "foundation/SystemError.h"

#include <climits>

using namespace libtest;

namespace {

// Checks how MP3 frame headers are decoded, how the first frame in a file is found, and how
// average bit rate and playing time are worked out. Each group is a table of named cases run
// through one test body: the struct holds input and expected result, and PrintTo gives its label.
// Header cases are bare four-byte arrays, while the search and bit-rate cases are byte strings
// written to a temporary file and opened first. Expected values are literals or short sums of part
// lengths, so they stay independent of the code under test.
struct HeaderCase {
    const char* what;
    unsigned char h1, h2, h3;
    int bitRate;
    int frequency;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.what; }

// h1: 0xE0 | version << 3 | layer << 1 (protection bit clear).
constexpr unsigned char H1(int version, int layer)
{
    // H1(V1, L3) is 0xE0 | 0x18 | 0x02 = 0xFA. The 0xFB written out in other rows is the same
    // header with the protection bit set.
    return static_cast<unsigned char>(0xE0 | version << 3 | layer << 1);
}
constexpr unsigned char H2(int rateIndex, int freqIndex)
{
    // The rate index fills the high four bits and the sample-rate index the two bits above bit 1:
    // H2(9, 2) is 0x90 | 0x08 = 0x98.
    return static_cast<unsigned char>(rateIndex << 4 | freqIndex << 2);
}
enum { V25 = 0, VRes = 1, V2 = 2, V1 = 3 };
enum { LRes = 0, L3 = 1, L2 = 2, L1 = 3 };

// The zero rows show that the two results fail independently. A reserved layer loses the bit rate
// but keeps the frequency, sample-rate index 3 does the reverse, and a reserved version loses
// both.
const HeaderCase headerCases[] = {
    {"MPEG-1 L3 0xFB 0x90: 128 kbit/s 44100 Hz", 0xFB, 0x90, 0x00, 128, 44100},
    {"MPEG-1 L3 0xFB 0x94: 128 kbit/s 48000 Hz", 0xFB, 0x94, 0x00, 128, 48000},
    {"MPEG-1 L3 32000 Hz", H1(V1, L3), H2(9, 2), 0, 128, 32000},
    {"MPEG-1 L3 index 1", H1(V1, L3), H2(1, 0), 0, 32, 44100},
    {"MPEG-1 L3 index 2", H1(V1, L3), H2(2, 0), 0, 40, 44100},
    {"MPEG-1 L3 index 14", H1(V1, L3), H2(14, 0), 0, 320, 44100},
    {"MPEG-1 L2 index 1", H1(V1, L2), H2(1, 0), 0, 32, 44100},
    {"MPEG-1 L2 index 2", H1(V1, L2), H2(2, 0), 0, 48, 44100},
    {"MPEG-1 L2 index 8", H1(V1, L2), H2(8, 0), 0, 128, 44100},
    {"MPEG-1 L2 index 14", H1(V1, L2), H2(14, 0), 0, 384, 44100},
    {"MPEG-1 L1 index 1", H1(V1, L1), H2(1, 0), 0, 32, 44100},
    {"MPEG-1 L1 index 14", H1(V1, L1), H2(14, 0), 0, 448, 44100},
    {"MPEG-1 L1 index 15 is index x 32", H1(V1, L1), H2(15, 0), 0, 480, 44100},
    {"MPEG-1 L2 index 15", H1(V1, L2), H2(15, 0), 0, 0, 44100},
    {"MPEG-1 L3 index 15", H1(V1, L3), H2(15, 0), 0, 0, 44100},
    {"MPEG-1 L3 free format", H1(V1, L3), H2(0, 0), 0, 0, 44100},
    {"MPEG-2 L1 index 1", H1(V2, L1), H2(1, 0), 0, 32, 22050},
    {"MPEG-2 L1 index 9", H1(V2, L1), H2(9, 1), 0, 144, 24000},
    {"MPEG-2 L1 index 14", H1(V2, L1), H2(14, 2), 0, 256, 16000},
    {"MPEG-2 L1 index 15", H1(V2, L1), H2(15, 0), 0, 0, 22050},
    {"MPEG-2 L3 index 1: 8 kbit/s", H1(V2, L3), H2(1, 0), 0, 8, 22050},
    {"MPEG-2 L3 index 8", H1(V2, L3), H2(8, 0), 0, 64, 22050},
    {"MPEG-2 L3 index 14", H1(V2, L3), H2(14, 0), 0, 160, 22050},
    {"MPEG-2 L2 index 9", H1(V2, L2), H2(9, 0), 0, 80, 22050},
    {"MPEG-2 L3 index 15", H1(V2, L3), H2(15, 0), 0, 0, 22050},
    {"MPEG-2.5 L1 index 12", H1(V25, L1), H2(12, 0), 0, 192, 11025},
    {"MPEG-2.5 L3 index 5", H1(V25, L3), H2(5, 1), 0, 40, 12000},
    {"MPEG-2.5 L2 index 13", H1(V25, L2), H2(13, 2), 0, 144, 8000},
    {"MPEG-2.5 L1 index 15", H1(V25, L1), H2(15, 0), 0, 0, 11025},
    {"sample-rate index 3", H1(V1, L3), H2(9, 3), 0, 128, 0},
    {"MPEG-2 sample-rate index 3", H1(V2, L3), H2(9, 3), 0, 80, 0},
    {"reserved version", H1(VRes, L3), H2(9, 0), 0, 0, 0},
    {"reserved layer", H1(V1, LRes), H2(9, 0), 0, 0, 44100},
    {"reserved layer MPEG-2", H1(V2, LRes), H2(9, 1), 0, 0, 24000},
    {"channel mode does not matter", H1(V1, L3), H2(9, 0), 0xC0, 128, 44100},
};

class HeaderTableTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTableTest, RateAndFrequency)
{
    const HeaderCase& c = GetParam();
    // The leading 0xFF and the top three bits of h1 form the sync, so a row has to supply just the
    // bytes that vary.
    const unsigned char h[4] = {0xFF, c.h1, c.h2, c.h3};
    EXPECT_EQ(c.bitRate, HeaderBitRate(h));
    EXPECT_EQ(c.frequency, HeaderFrequency(h));
}

INSTANTIATE_TEST_SUITE_P(Mp3Info, HeaderTableTest, ::testing::ValuesIn(headerCases));

// The index-15 rule of Layer I belongs to MPEG-1 alone.
TEST(Mp3InfoHeader, IndexFifteenIsZeroOutsideMpeg1LayerOne)
{
    // All sixteen version and layer codes are tried. One pair, MPEG-1 with Layer I, gives 15 x 32
    // = 480; the other fifteen must give 0.
    for (int version : {V1, V2, V25, VRes})
        for (int layer : {L1, L2, L3, LRes}) {
            const unsigned char h[4] = {0xFF, H1(version, layer), H2(15, 0), 0};
            EXPECT_EQ(version == V1 && layer == L1 ? 480 : 0, HeaderBitRate(h))
                << "version " << version << " layer " << layer;
        }
}

// Offsets count from the start of the file, even when the search starts further in.
struct FindCase {
    const char* what;
    Bytes bytes;
    uint64_t start;  // position before the call
    uint64_t expected;
};

// No frame: the file stands at or beyond its end and the next read fails.
constexpr uint64_t AtTheEnd = UINT64_MAX;

void PrintTo(const FindCase& c, std::ostream* os) { *os << c.what; }

const Bytes mp3Header = {0xFF, 0xFB, 0x90, 0x64};

std::vector<FindCase> FindCases()
{
    // Tag sizes carry seven bits per byte, so 02 01 means 2 x 128 + 1 = 257, where plain binary
    // would give 513. The size leaves out the ten-byte tag header, which puts the frame at 267.
    const Bytes tag257 = {'I', 'D', '3', 4, 0, 0, 0x00, 0x00, 0x02, 0x01};
    // Expected offsets are sums of the parts before the sync, with ten bytes added for each tag
    // header. They hold only while the Pattern filler contains no sync of its own. In the buffer
    // case 4095 bytes come first, so 0xFF is byte 4095 and its partner byte 4096.
    return {
        {"sync at offset 0", Concat({mp3Header, Filler(100)}), 0, 0},
        {"tag size 00 00 02 01 is 257 bytes", Concat({tag257, Filler(257, 0xFF), mp3Header}), 0, 267},
        {"sync bytes inside the tag are skipped", Concat({Id3Tag(20, 0xFF), mp3Header, Filler(10)}), 0, 30},
        {"after the tag: zeros and non-audio bytes", Concat({Id3Tag(30), Filler(7), Pattern(50, 1), mp3Header}), 0,
            30 + 10 + 7 + 50},
        {"lone FF 7F passed over", Concat({Bytes{0x12, 0xFF, 0x7F, 0x00}, mp3Header}), 0, 4},
        {"FF FF is itself a sync", Bytes{0x00, 0xFF, 0xFF, 0xE0, 0x00}, 0, 1},
        {"lower case id3 is no tag", Concat({Bytes{'i', 'd', '3', 3, 0, 0, 0, 0, 0, 0x7F}, mp3Header}), 0, 10},
        {"no sync: at the end", Pattern(5000, 2), 0, AtTheEnd},
        {"sync in the last two bytes", Concat({Pattern(5000, 3), Bytes{0xFF, 0xE0}}), 0, 5000},
        {"lone FF at the end", Concat({Pattern(10, 4), Bytes{0xFF}}), 0, AtTheEnd},
        {"empty file", Bytes{}, 0, AtTheEnd},
        {"file shorter than a tag header", Bytes{0x00, 0xFF, 0xFA}, 0, 1},
        {"tag running past the end", Concat({Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0x10, 0}, Filler(100)}), 0, AtTheEnd},
        {"search begins at the current position", Concat({mp3Header, Filler(6), mp3Header}), 2, 10},
        {"tag looked for at the current position", Concat({mp3Header, Id3Tag(12, 0xFF), mp3Header}), 4, 4 + 22},
        {"sync across the first buffer boundary", Concat({Pattern(4095, 5), mp3Header}), 0, 4095},
        {"long non-audio run", Concat({Id3Tag(100), Pattern(20000, 6), mp3Header}), 0, 110 + 20000},
    };
}

// TempDirTest is already a gtest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class FindFirstFrameTest : public TempDirTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindFirstFrameTest, StandsOnTheSync)
{
    const FindCase& c = GetParam();
    StdFile file;
    Open(file, "find.mp3", c.bytes);
    ASSERT_EQ(0, file.Seek(c.start));
    // The result is 0 even when no frame exists. A caller learns of that from the next read, which
    // is why the file position is what gets checked.
    EXPECT_EQ(0, FindFirstFrame(file));
    // This branch has to return before the size check below: UINT64_MAX + 2 wraps to 1 and would
    // pass it.
    if (c.expected == AtTheEnd) {
        unsigned char h[4];
        EXPECT_EQ(ErrorEndOfFile, file.Read(h, 4));
        return;
    }
    // The position is compared before the two reads, which move it.
    EXPECT_EQ(c.expected, file.Tell());
    if (c.expected + 2 <= c.bytes.size()) {
        EXPECT_EQ(0xFF, file.ReadChar());
        // The sync is eleven set bits, so only the top three bits of the second byte are compared;
        // the rest are version, layer and protection.
        EXPECT_EQ(0xE0, file.ReadChar() & 0xE0);
    }
}

INSTANTIATE_TEST_SUITE_P(Mp3Info, FindFirstFrameTest, ::testing::ValuesIn(FindCases()));

// An expected rate of 0 covers files without a frame as well as frames whose header gives no
// usable rate.
struct BitRateCase {
    const char* what;
    Bytes bytes;
    int expected;
};

void PrintTo(const BitRateCase& c, std::ostream* os) { *os << c.what; }

std::vector<BitRateCase> BitRateCases()
{
    // The channel bits matter here because, together with the version, they decide where the Xing
    // tag is looked for: 36 for MPEG-1 stereo, 21 for MPEG-1 mono and MPEG-2 stereo, 13 for MPEG-2
    // mono.
    const unsigned char stereo = 0x00, mono = 0xC0;
    return {
        {"CBR without Xing", Frame(0xFB, 0x90, stereo), 128},
        {"Xing 1000 frames 417959 bytes", Frame(0xFB, 0x90, stereo, 32, true, 15, 1000, 417959), 127},
        {"Xing flags 3 are enough", Frame(0xFB, 0x90, stereo, 32, true, 3, 1000, 417959), 127},
        {"Xing without byte count", Frame(0xFB, 0x90, stereo, 32, true, 1, 1000, 417959), 128},
        {"Xing without frame count", Frame(0xFB, 0x90, stereo, 32, true, 2, 1000, 417959), 128},
        {"Xing frame count 0 falls back to the table", Frame(0xFB, 0x90, stereo, 32, true, 15, 0, 417959), 128},
        {"Xing too large to represent falls back", Frame(H1(V1, L1), H2(4, 0), stereo, 32, true, 15, 1, 0xFFFFFFFFu),
            128},
        {"Xing exact integer quotient", Frame(0xFB, 0x90, stereo, 32, true, 15, 441, 144000 * 160), 16000},
        {"Xing at offset 21 in MPEG-1 mono", Frame(0xFB, 0x90, mono, 17, true, 15, 1000, 313469), 95},
        {"mono Xing is not looked for at 36", Frame(0xFB, 0x90, mono, 32, true, 15, 1000, 313469), 128},
        {"Xing at offset 21 in MPEG-2 stereo", Frame(H1(V2, L3), H2(8, 0), stereo, 17, true, 15, 100, 20000), 61},
        {"Xing at offset 13 in MPEG-2 mono", Frame(H1(V2, L3), H2(8, 0), mono, 9, true, 15, 100, 20000), 61},
        {"Xing at offset 13 in MPEG-2.5 mono", Frame(H1(V25, L3), H2(8, 0), mono, 9, true, 15, 100, 40000), 61},
        // 576 samples per MPEG-2 Layer III frame: 72 bytes per kbit/s at 1 kHz.
        {"MPEG-2 Layer III frame of 64 kbit/s", Frame(H1(V2, L3), H2(8, 0), stereo, 17, true, 15, 10, 2090), 64},
        {"MPEG-2 Layer II keeps 1152 samples", Frame(H1(V2, L2), H2(8, 0), stereo, 17, true, 15, 10, 4180), 64},
        // 384 samples per Layer I frame.
        {"MPEG-1 Layer I frame of 128 kbit/s", Frame(H1(V1, L1), H2(4, 0), stereo, 32, true, 15, 10, 1394), 128},
        {"ID3 tag before the frame", Concat({Id3Tag(500, 0xFF), Frame(0xFB, 0x90, stereo, 32, true, 15, 1000, 417959)}),
            127},
        {"Xing header cut short", Bytes{0xFF, 0xFB, 0x90, 0x00, 0, 0, 0}, 128},
        {"Xing tag cut after the name",
            Concat({Frame(0xFB, 0x90, stereo, 32, false, 0, 0, 0, 36), Bytes{'X', 'i', 'n', 'g', 0, 0}}), 128},
        {"only a header", Bytes{0xFF, 0xFB, 0x90, 0x00}, 128},
        {"reserved rate", Frame(0xFB, 0xF0, stereo), 0},
        {"no frame sync", Pattern(3000, 9), 0},
        {"sync at the very end", Concat({Pattern(30, 10), Bytes{0xFF, 0xFB, 0x90}}), 0},
        {"empty file", Bytes{}, 0},
    };
}

class FileBitRateTest : public TempDirTest, public ::testing::WithParamInterface<BitRateCase> {};

TEST_P(FileBitRateTest, Rate)
{
    const BitRateCase& c = GetParam();
    StdFile file;
    Open(file, "rate.mp3", c.bytes);
    // The call rewinds by itself.
    ASSERT_EQ(0, file.Seek(c.bytes.size() / 2));
    // A missing frame, a header cut short and a reserved rate all end in the same 0, so callers
    // cannot tell them apart by this value.
    EXPECT_EQ(c.expected, FileBitRate(file));
}

INSTANTIATE_TEST_SUITE_P(Mp3Info, FileBitRateTest, ::testing::ValuesIn(BitRateCases()));

struct TimeCase {
    int64_t size;
    int bitRate;
    int64_t seconds;
};

TEST(Mp3InfoPlayingTime, WholeBytesPerMillisecond)
{
    // The rate is first divided by 8 to whole bytes per millisecond, then the size by that, then
    // by 1000: 128 gives 16, 5000000 / 16 is 312500 ms, hence 312. 131 also gives 16 and the same
    // time. 7 gives 0, which must be caught before it becomes a divisor. The INT64_MAX row rules
    // out scaling the size up before dividing.
    const TimeCase cases[] = {
        {5000000, 128, 312},
        {5000000, 131, 312},  // still 16 bytes per millisecond
        {4500000, 128, 281},
        {5000000, 8, 5000},  // 1 byte per millisecond
        {999, 128, 0},
        {0, 128, 0},
        {int64_t(6) * 1000 * 1000 * 1000, 320, 150000},  // beyond 32 bits
        {INT64_MAX, 8, INT64_MAX / 1000},
        {5000000, 7, 0},  // below one byte per millisecond: no time, no fault
        {5000000, 0, 0},
        {5000000, -128, 0},
    };
    for (const TimeCase& c : cases)
        EXPECT_EQ(c.seconds, PlayingTime(c.size, c.bitRate)) << c.size << " bytes at " << c.bitRate;
}

}  // namespace
