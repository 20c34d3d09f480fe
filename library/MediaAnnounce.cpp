// Announcing one shared media file other than MP3.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "library/MediaAnnounce.h"

#include <memory>

#include "foundation/Paths.h"
#include "foundation/StdFile.h"
#include "foundation/SystemError.h"
#include "library/Digest.h"
#include "library/FileSignature.h"
#include "library/Md5.h"
#include "library/MediaInfo.h"
#include "protocol/MediaType.h"
#include "protocol/NapsterServer.h"

namespace {

constexpr int PieceSize = 65536;

// MD5 of the first SignatureLength bytes; false with the file's error.
bool HeadDigest(StdFile& file, Digest& digest, int& error)
{
    std::unique_ptr<unsigned char[]> piece(new unsigned char[PieceSize]);
    CMd5 md5;
    int remaining = SignatureLength;
    while (remaining > 0) {
        const int want = remaining < PieceSize ? remaining : PieceSize;
        int32_t got = 0;
        const int result = file.Read(piece.get(), want, &got);
        if (result == ErrorEndOfFile)
            break;
        if (result != 0) {
            error = result;
            return false;
        }
        md5.Update(piece.get(), static_cast<size_t>(got));
        if (got < want)
            break;
        remaining -= got;
    }
    md5.Final(digest);
    return true;
}

}  // namespace

bool MediaPayloads(Estring& path, MediaAnnouncement& out, Estring& errorText)
{
    if (MakeFullPath(path) != 0) {
        errorText = "Invalid file name";
        return false;
    }
    const char* type = MediaContentType(path);
    if (type == nullptr) {
        errorText = "Not a media file";
        return false;
    }
    StdFile file;
    const int opened = file.Open(path.Text(), OpenReadWrite, DenyWrite);
    if (opened != 0) {
        errorText = SystemErrorText(opened);
        return false;
    }
    const int64_t bytes = static_cast<int64_t>(file.Size());
    if (bytes <= 0) {
        errorText = "The file is empty";
        return false;
    }
    Digest digest = {};
    int error = 0;
    if (!HeadDigest(file, digest, error)) {
        errorText = SystemErrorText(error);
        return false;
    }
    file.Close();

    const Estring size = FromInt64(bytes);
    const Estring signature = DigestText(digest) + "-" + size;
    const Estring quoted = "\"" + path + "\"";
    out.share = quoted + " " + size + " " + signature + " " + type;
    // A file TagLib cannot read is still shared, without its figures.
    MediaInfo info;
    ReadMediaInfo(DrivePathToPosix(path.Text()), info);
    out.listing = quoted + " " + signature + " " + size + " " + FromInt(info.bitRate) + " " + FromInt(info.frequency)
                  + " " + FromInt(info.seconds);
    return true;
}

bool AddMediaFile(CNapsterServer& session, Estring& path, Estring& errorText, bool& refused)
{
    refused = false;
    MediaAnnouncement payloads;
    if (!MediaPayloads(path, payloads, errorText))
        return false;
    const CSessionResult shared = session.ShareMedia(path, payloads.share, payloads.listing);
    if (!shared) {
        refused = shared.failure == SessionFailure::Refused;
        errorText = shared.text;
        return false;
    }
    return true;
}
