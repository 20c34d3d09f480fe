// Real MP3 files made at test time by lame: the rates and time read from them
// must be the ones lame reports.
// SPDX-License-Identifier: GPL-2.0-or-later

#include "library/FileSignature.h"
#include "library/Md5.h"
#include "library/Mp3Info.h"

#include "LibraryFixtures.h"

#include <cmath>
#include <cstdio>
#include <sstream>

using namespace libtest;

namespace {

constexpr int Seconds = 20;

bool HaveLame() { return std::system("lame --version > /dev/null 2>&1") == 0; }

void PutLittle(Bytes& b, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// 16-bit stereo PCM: two tones and some noise, so that VBR has work to do.
Bytes Wav(int rate)
{
    const uint32_t frames = uint32_t(rate) * Seconds;
    const uint32_t dataBytes = frames * 4;
    Bytes w = {'R', 'I', 'F', 'F'};
    PutLittle(w, 36 + dataBytes, 4);
    for (char c : std::string("WAVEfmt "))
        w.push_back(static_cast<unsigned char>(c));
    PutLittle(w, 16, 4);
    PutLittle(w, 1, 2);  // PCM
    PutLittle(w, 2, 2);
    PutLittle(w, uint32_t(rate), 4);
    PutLittle(w, uint32_t(rate) * 4, 4);
    PutLittle(w, 4, 2);
    PutLittle(w, 16, 2);
    for (char c : std::string("data"))
        w.push_back(static_cast<unsigned char>(c));
    PutLittle(w, dataBytes, 4);
    uint32_t noise = 1;
    for (uint32_t i = 0; i < frames; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double t = double(i) / rate;
        const double jitter = double(int32_t(noise) >> 20);
        const int left = int(6000 * std::sin(2 * M_PI * 440 * t) + jitter);
        const int right = int(6000 * std::sin(2 * M_PI * 1250 * t) - jitter);
        PutLittle(w, uint32_t(uint16_t(int16_t(left))), 2);
        PutLittle(w, uint32_t(uint16_t(int16_t(right))), 2);
    }
    return w;
}

struct LameCase {
    const char* what;
    const char* options;
    bool vbr;
    int frequency;
};

void PrintTo(const LameCase& c, std::ostream* os) { *os << c.what; }

const LameCase lameCases[] = {
    {"CBR 128 kbit/s 44100 Hz", "-b 128", false, 44100},
    {"CBR 320 kbit/s 44100 Hz", "-b 320", false, 44100},
    {"CBR 64 kbit/s mono 32000 Hz", "-b 64 -m m --resample 32", false, 32000},
    {"CBR 64 kbit/s MPEG-2 22050 Hz", "-b 64 --resample 22.05", false, 22050},
    {"CBR 32 kbit/s MPEG-2.5 11025 Hz", "-b 32 --resample 11.025", false, 11025},
    {"VBR -V 4 44100 Hz", "-V 4", true, 44100},
    {"VBR -V 2 mono", "-V 2 -m m", true, 44100},
    {"VBR -V 6 MPEG-2 24000 Hz", "-V 6 --resample 24", true, 24000},
};

class LameFilesTest : public TempDirTest, public ::testing::WithParamInterface<LameCase> {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The encoder is part of the test setup: without it the cases would
        // pass unchecked.
        if (!HaveLame())
            GTEST_FAIL() << "lame is not installed (scripts/setup.sh installs it)";
    }

    // Encodes the tone and returns lame's own average rate in kbit/s, or a
    // negative value when it said none.
    double Encode(const std::string& options, const std::string& mp3, const std::string& extra = "")
    {
        const std::filesystem::path wav = dir.Posix("tone.wav");
        if (!std::filesystem::exists(wav))
            dir.Write("tone.wav", Wav(44100));
        const std::filesystem::path log = dir.Posix("lame.log");
        const std::string command = "lame " + options + " " + extra + " '" + wav.string() + "' '"
                                    + dir.Posix(mp3).string() + "' > '" + log.string() + "' 2>&1";
        if (std::system(command.c_str()) != 0)
            return -2;
        return LameAverage(log);
    }

    // lame ends with a table whose header names "kbps"; the value under it is
    // the average rate of the whole file.
    static double LameAverage(const std::filesystem::path& log)
    {
        std::ifstream in(log, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (char& c : all)
            if (c == '\r')
                c = '\n';
        std::istringstream lines(all);
        std::string line;
        bool next = false;
        double average = -1;
        while (std::getline(lines, line)) {
            if (next) {
                std::istringstream value(line);
                if (value >> average)
                    next = false;
                continue;
            }
            if (line.find("kbps") != std::string::npos && line.find("long") != std::string::npos)
                next = true;
        }
        return average;
    }
};

TEST_P(LameFilesTest, RatesAndTimeAsLameSays)
{
    const LameCase& c = GetParam();
    const double lameRate = Encode(c.options, "song.mp3");
    ASSERT_GT(lameRate, 0) << "lame failed or printed no average";

    StdFile file;
    const std::string name = dir.Name("song.mp3");
    ASSERT_EQ(0, file.Open(name.c_str(), ReadOnly, DenyWrite));
    const int64_t size = int64_t(file.Size());

    ASSERT_EQ(0, FindFirstFrame(file));
    unsigned char header[4];
    ASSERT_EQ(0, file.Read(header, 4));
    EXPECT_EQ(c.frequency, HeaderFrequency(header));

    const int rate = FileBitRate(file);
    if (c.vbr) {
        // The Xing average and lame's differ only in rounding.
        EXPECT_NEAR(lameRate, rate, 1.0);
    } else {
        EXPECT_EQ(int(lameRate), rate);
    }

    // Whole bytes per millisecond: exact for rates that are multiples of 8,
    // a little long otherwise.
    const int64_t seconds = PlayingTime(size, rate);
    const double upper = (Seconds + 1) * double(rate) / double(rate / 8 * 8);
    EXPECT_GE(seconds, Seconds - 1);
    EXPECT_LE(double(seconds), upper);
    if (!c.vbr) {
        EXPECT_NEAR(Seconds, double(seconds), 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Lame, LameFilesTest, ::testing::ValuesIn(lameCases));

class LameSignatureTest : public LameFilesTest {};

// A tag put in front by the encoder does not change the signature, and the
// signature is MD5 of the stretch from the first frame on.
TEST_F(LameSignatureTest, TagDoesNotChangeTheSignature)
{
    ASSERT_GT(Encode("-b 128", "plain.mp3"), 0);
    ASSERT_GT(Encode("-b 128", "tagged.mp3", "--add-id3v2 --pad-id3v2-size 3000 --tt Title --ta Artist"), 0);

    Digest plain = {}, tagged = {};
    StdFile a, b;
    ASSERT_EQ(0, a.Open(dir.Name("plain.mp3").c_str(), ReadOnly, DenyWrite));
    ASSERT_EQ(0, b.Open(dir.Name("tagged.mp3").c_str(), ReadOnly, DenyWrite));
    ASSERT_GT(b.Size(), a.Size() + 3000);
    ASSERT_TRUE(FileSignature(a, plain));
    ASSERT_TRUE(FileSignature(b, tagged));
    EXPECT_STREQ(DigestText(plain).Text(), DigestText(tagged).Text());

    std::ifstream in(dir.Posix("plain.mp3"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), size_t(SignatureLength));
    ASSERT_EQ('\xFF', bytes[0]);
    CMd5 md5;
    md5.Update(bytes.data(), SignatureLength);
    Digest expected;
    md5.Final(expected);
    EXPECT_STREQ(DigestText(expected).Text(), DigestText(plain).Text());
}

}  // namespace
