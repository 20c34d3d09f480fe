// Reading an MP3 file's frames: bit rate, frequency and length.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "library/Mp3Info.h"

#include "foundation/StdFile.h"

#include <climits>
#include <cstring>

namespace {

enum { VersionMpeg25 = 0, VersionReserved = 1, VersionMpeg2 = 2, VersionMpeg1 = 3 };
enum { LayerReserved = 0, LayerIII = 1, LayerII = 2, LayerI = 3 };

int Version(const unsigned char* h) { return (h[1] >> 3) & 3; }
int Layer(const unsigned char* h) { return (h[1] >> 1) & 3; }
bool IsMono(const unsigned char* h) { return (h[3] >> 6) == 3; }

// ISO/IEC 11172-3 and 13818-3; index 0 is free format, 15 is forbidden.
const int mpeg1Layer2Rates[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0};
const int mpeg1Layer3Rates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
const int mpeg2Layer1Rates[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0};
const int mpeg2Layer23Rates[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};

uint32_t BigEndian32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

}  // namespace

int FindFirstFrame(StdFile& file)
{
    const uint64_t start = file.Tell();
    unsigned char tag[10] = {};
    int32_t got = 0;
    if (file.Read(tag, sizeof tag, &got) == 0 && got > 0) {
        if (got == int(sizeof tag) && std::memcmp(tag, "ID3", 3) == 0) {
            const int32_t size =
                ((tag[6] & 0x7F) << 21) | ((tag[7] & 0x7F) << 14) | ((tag[8] & 0x7F) << 7) | (tag[9] & 0x7F);
            file.SeekBy(size);
        } else {
            file.Seek(start);
        }
    }

    int previous = -1;
    for (;;) {
        const int c = file.ReadChar();
        if (c < 0)
            return file.error;
        if (previous == 0xFF && (c & 0xE0) == 0xE0)
            return file.SeekBy(-2);
        previous = c;
    }
}

int HeaderBitRate(const unsigned char* h)
{
    const int version = Version(h);
    const int layer = Layer(h);
    const int index = h[2] >> 4;
    if (version == VersionReserved || layer == LayerReserved)
        return 0;
    if (version == VersionMpeg1) {
        switch (layer) {
        case LayerI: return index * 32;
        case LayerII: return mpeg1Layer2Rates[index];
        default: return mpeg1Layer3Rates[index];
        }
    }
    return layer == LayerI ? mpeg2Layer1Rates[index] : mpeg2Layer23Rates[index];
}

int HeaderFrequency(const unsigned char* h)
{
    static const int rates[4][3] = {
        {11025, 12000, 8000},   // MPEG-2.5
        {0, 0, 0},              // reserved
        {22050, 24000, 16000},  // MPEG-2
        {44100, 48000, 32000},  // MPEG-1
    };
    const int index = (h[2] >> 2) & 3;
    return index == 3 ? 0 : rates[Version(h)][index];
}

int FileBitRate(StdFile& file)
{
    file.Rewind();
    FindFirstFrame(file);

    unsigned char h[4];
    int32_t got = 0;
    if (file.Read(h, sizeof h, &got) != 0 || got != int(sizeof h) || h[0] != 0xFF || (h[1] >> 5) != 7)
        return 0;

    // The Xing header follows the side information; a CRC is not allowed for.
    const int sideInfo = Version(h) == VersionMpeg1 ? (IsMono(h) ? 17 : 32) : (IsMono(h) ? 9 : 17);
    if (file.SeekBy(sideInfo) != 0)
        return HeaderBitRate(h);

    unsigned char xing[16];
    got = 0;
    if (file.Read(xing, sizeof xing, &got) == 0 && got == int(sizeof xing) && std::memcmp(xing, "Xing", 4) == 0
        && (xing[7] & 3) == 3) {
        const uint64_t frames = BigEndian32(xing + 8);
        const uint64_t bytes = BigEndian32(xing + 12);
        // Bytes per frame are samples / 8 * kbit/s * 1000 / Hz: Layer I has 384
        // samples, Layer II 1152, Layer III 1152 in MPEG-1 and 576 in MPEG-2
        // and 2.5; a single 144000 would halve the rate of MPEG-2 VBR files.
        const int layer = Layer(h);
        const uint64_t coefficient = layer == LayerI                                   ? 48000
                                     : layer == LayerIII && Version(h) != VersionMpeg1 ? 72000
                                                                                       : 144000;
        // Exact integer form of trunc(frequency * (bytes / frames) / coefficient);
        // both products fit in 64 bits. No frame count gives no average: fall
        // back to the table rate, as for a huge quotient.
        if (frames > 0) {
            const uint64_t rate = uint64_t(HeaderFrequency(h)) * bytes / (frames * coefficient);
            if (rate <= uint64_t(INT_MAX))
                return int(rate);
        }
    }
    return HeaderBitRate(h);
}

int64_t PlayingTime(int64_t size, int bitRate)
{
    const int64_t bytesPerMs = bitRate / 8;
    if (bytesPerMs <= 0)
        return 0;
    return size / bytesPerMs / 1000;
}
