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

    std::unique_ptr<unsigned char[]> piece(new unsigned char[PieceSize]);
    CMd5 md5;
    int remaining = SignatureLength;
    while (remaining > 0) {
        const int want = remaining < PieceSize ? remaining : PieceSize;
        int32_t got = 0;
        const int result = file.Read(piece.get(), want, &got);
        if (result == ErrorEndOfFile && remaining < SignatureLength)
            break;  // the file ended on a piece boundary inside the stretch
        if (result != 0)
            return false;  // a system error, or no audio at all
        md5.Update(piece.get(), static_cast<size_t>(got));
        if (got < want)
            break;  // the file ends inside the stretch: hash what is there
        remaining -= got;
    }
    md5.Final(digest);
    return true;
}
