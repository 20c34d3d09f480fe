// A file's signature: the MD5 of its first 300,000 bytes.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "library/FileSignature.h"

#include "foundation/StdFile.h"
#include "foundation/SystemError.h"
#include "library/Md5.h"
#include "library/Mp3Info.h"

#include <memory>

namespace {

// Large pieces keep the per-call overhead of the file layer and of MD5 small;
// the heap keeps them off the small stacks of worker threads.
constexpr int PieceSize = 65536;

}  // namespace

bool FileSignature(StdFile& file, Digest& digest)
{
    file.Rewind();
    if (FindFirstFrame(file) != 0)
        return false;

    int error = 0;
    int read = 0;
    // No byte at all after the frame search: no audio to sign.
    return SignatureFromHere(file, digest, error, read) && read > 0;
}

bool SignatureFromHere(StdFile& file, Digest& digest, int& error, int& read)
{
    std::unique_ptr<unsigned char[]> piece(new unsigned char[PieceSize]);
    CMd5 md5;
    read = 0;
    while (read < SignatureLength) {
        const int want = SignatureLength - read < PieceSize ? SignatureLength - read : PieceSize;
        int32_t got = 0;
        const int result = file.Read(piece.get(), want, &got);
        if (result == ErrorEndOfFile)
            break;  // the file ended on a piece boundary inside the stretch
        if (result != 0) {
            error = result;
            return false;
        }
        md5.Update(piece.get(), static_cast<size_t>(got));
        read += got;
        if (got < want)
            break;  // the file ends inside the stretch: hash what is there
    }
    md5.Final(digest);
    return true;
}
