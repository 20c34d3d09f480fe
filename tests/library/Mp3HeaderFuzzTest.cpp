// Every header and every short file of header bytes must decode without a
// fault (run under the sanitizers); the values stay within the tables.
// SPDX-License-Identifier: GPL-2.0-or-later

#include "library/Mp3Info.h"

#include "LibraryFixtures.h"

using namespace libtest;

namespace {

TEST(Mp3InfoHeader, EveryHeaderDecodesWithinTheTables)
{
    for (int h1 = 0; h1 < 256; ++h1)
        for (int h2 = 0; h2 < 256; ++h2)
            for (int h3 : {0x00, 0x40, 0x80, 0xC0}) {
                const unsigned char h[4] = {0xFF, static_cast<unsigned char>(h1), static_cast<unsigned char>(h2),
                    static_cast<unsigned char>(h3)};
                const int rate = HeaderBitRate(h);
                const int frequency = HeaderFrequency(h);
                ASSERT_TRUE(rate >= 0 && rate <= 480) << h1 << " " << h2;
                ASSERT_TRUE(frequency == 0 || (frequency >= 8000 && frequency <= 48000)) << h1 << " " << h2;
            }
}

class Mp3RandomFileTest : public TempDirTest {};

// Random short files rich in sync bytes and Xing names exercise the cut-off
// reads of the header and Xing block.
TEST_F(Mp3RandomFileTest, RandomFilesNeverFault)
{
    uint32_t x = 12345;
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return x >> 24;
    };
    for (int round = 0; round < 300; ++round) {
        Bytes bytes(next() % 80);
        for (unsigned char& b : bytes) {
            const uint32_t r = next();
            b = static_cast<unsigned char>(r < 64 ? 0xFF : r < 80 ? 'X' : next());
        }
        if (round % 3 == 0 && bytes.size() > 40)
            bytes[36] = 'X', bytes[37] = 'i', bytes[38] = 'n', bytes[39] = 'g';
        StdFile file;
        Open(file, "random.mp3", bytes);
        const int rate = FileBitRate(file);
        EXPECT_GE(rate, 0);
        file.Rewind();
        FindFirstFrame(file);
        const uint64_t at = file.Tell();
        if (at < bytes.size()) {
            ASSERT_LT(at + 1, bytes.size());
            EXPECT_EQ(0xFF, bytes[at]);
            EXPECT_EQ(0xE0, bytes[at + 1] & 0xE0);
        }
        file.Close();
    }
}

}  // namespace
