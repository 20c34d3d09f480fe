// Tests: the MD5 digest.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "library/Md5.h"

#include "library/Digest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks CMd5 against known digests, and that the way data is handed over does not change the
// result. Md5Hex hashes a text with a single Update; its results are compared with a table of
// fixed digests and then serve as the reference for the same bytes fed in pieces. The last test
// uses one object twice, since Final must leave it ready for new data.
std::string Md5Hex(const std::string& data)
{
    CMd5 md5;
    md5.Update(data.data(), data.size());
    Digest d;
    md5.Final(d);
    return DigestText(d).Text();
}

struct Vector {
    std::string input;
    const char* hex;
};

// RFC 1321, appendix A.5, then lengths around the padding boundaries.
const Vector vectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
        "57edf4a22be3c955ac49da2e2107b67a"},
    {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
    {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
    {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
    {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
    {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
    {std::string(127, 'a'), "020406e1d05cdc2aa287641f7ae2cc39"},
    {std::string(128, 'a'), "e510683b3f5ffe4093d021808bc6ff70"},
    {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
};

TEST(Md5, KnownDigests)
{
    // Md5Hex returns a std::string, so the characters are compared and not the pointers.
    for (const Vector& v : vectors)
        EXPECT_EQ(v.hex, Md5Hex(v.input)) << "length " << v.input.size();
}

// Pieces of any size, at any alignment, give the digest of the whole.
TEST(Md5, PiecesGiveTheDigestOfTheWhole)
{
    std::string data(1000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + 3);
    // Padding adds one byte and an 8-byte length: 55 + 9 fills one 64-byte block exactly, while 56
    // needs a second block.
    for (size_t length : {0, 1, 55, 56, 64, 65, 200, 1000}) {
        const std::string whole = Md5Hex(data.substr(0, length));
        // Pieces of 63 and 65 shift against the 64-byte blocks with each call, so partly filled
        // blocks are carried over.
        for (size_t piece : {1, 3, 63, 64, 65, 100}) {
            CMd5 md5;
            // The last piece is cut to what is left: 200 bytes in pieces of 63 go in as 63, 63, 63
            // and 11. For length 0 there is no Update at all.
            for (size_t at = 0; at < length; at += piece)
                md5.Update(data.data() + at, std::min(piece, length - at));
            Digest d;
            md5.Final(d);
            EXPECT_EQ(whole, DigestText(d).Text()) << "length " << length << " piece " << piece;
        }
    }
}

TEST(Md5, FinalStartsAFreshComputation)
{
    CMd5 md5;
    md5.Update("garbage", 7);
    Digest first;
    md5.Final(first);
    // Any of the seven earlier bytes still held in the object would change this digest.
    md5.Update("abc", 3);
    Digest second;
    md5.Final(second);
    EXPECT_STREQ("900150983cd24fb0d6963f7d28e17f72", DigestText(second).Text());
}

}  // namespace
