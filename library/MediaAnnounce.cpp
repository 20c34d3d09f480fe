// Announcing one shared media file other than MP3.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "library/MediaAnnounce.h"

#include "foundation/Paths.h"
#include "foundation/StdFile.h"
#include "foundation/SystemError.h"
#include "library/Digest.h"
#include "library/FileSignature.h"
#include "library/MediaInfo.h"
#include "protocol/MediaType.h"
#include "protocol/NapsterServer.h"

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
    int headRead = 0;
    if (!SignatureFromHere(file, digest, error, headRead)) {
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
