// Announcing one shared file to the server.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "library/ShareAnnounce.h"

#include "foundation/Paths.h"
#include "foundation/StdFile.h"
#include "foundation/SystemError.h"
#include "library/Digest.h"
#include "library/FileSignature.h"
#include "library/Mp3Info.h"
#include "net/SocketErrorText.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterServer.h"

// Turns one file on disk into the text that offers it to the server, then sends that text and
// records it in the session. AddFile chains the two halves: the payload is built first, and
// SendAddFile gets it only when every step before succeeded. Building goes over one open file
// several times and the helpers move its position, so the frame header is read and kept before the
// hashing starts.
bool AddFilePayload(Estring& path, Estring& payload, Estring& errorText)
{
    if (MakeFullPath(path) != 0) {
        errorText = "Invalid file name";
        return false;
    }
    payload = "\"" + path + "\"";

    StdFile file;
    const int opened = file.Open(path.Text(), OpenReadWrite, DenyWrite);
    if (opened != 0) {
        errorText = SystemErrorText(opened);
        return false;
    }

    FindFirstFrame(file);
    // Zeroed: a header cut short by the end of the file reads as 0 Hz, not as
    // whatever the stack held.
    unsigned char header[4] = {};
    const int read = file.Read(header, sizeof header);
    if (read == ErrorEndOfFile) {
        // No frame sync up to the end: whatever the name says, no MP3.
        errorText = "No MPEG audio frame in the file: it is not an MP3 file";
        return false;
    }
    if (read != 0) {
        errorText = SystemErrorText(read);
        return false;
    }

    Digest digest = {};
    if (!FileSignature(file, digest)) {
        errorText = "Error reading file for MD5 calculation (" + FromInt(file.error) + ")";
        return false;
    }
    const int64_t bytes = static_cast<int64_t>(file.Size());
    const Estring size = FromInt64(bytes);
    payload += " " + DigestText(digest) + "-" + size + " " + size;

    const int rate = FileBitRate(file);
    // The test uses the same whole division as PlayingTime: 7 kbit/s gives 0 and is refused, 8
    // gives 1 and passes.
    if (rate / 8 == 0) {
        errorText = "Invalid bit rate";
        return false;
    }
    // At 128 kbit/s, 4800000 bytes give 4800000 / 16 / 1000 = 300 seconds.
    payload += " " + FromInt(rate) + " " + FromInt(HeaderFrequency(header)) + " " + FromInt64(PlayingTime(bytes, rate));
    return true;
}

bool AddFile(CNapsterServer& session, Estring& path, Estring& errorText)
{
    Estring payload;
    if (!AddFilePayload(path, payload, errorText))
        return false;
    return SendAddFile(session, path, payload, errorText);
}

bool SendAddFile(CNapsterServer& session, const Estring& path, const Estring& payload, Estring& errorText)
{
    const int sent = session.Send(CNapsterMessage(MsgAddFile, payload));
    if (sent != 0) {
        errorText = SocketErrorText(sent);
        return false;
    }
    // Entered after the send, so a failed message leaves the shared list unchanged.
    session.AddShared(path, payload);
    return true;
}
