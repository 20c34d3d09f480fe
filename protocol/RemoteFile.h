// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/Estring.h"
#include "foundation/EventSem.h"
#include "foundation/ObjectStore.h"
#include "foundation/SharedText.h"

class CNapsterMessage;
class CNapsterServer;
class NetTcpSocket;
class StdFile;

// Transfer states of a CRemoteFile; 4, 5 and 6 are final.
enum : uint8_t {
    TransferNone = 0,
    TransferConnecting = 1,
    TransferPending = 2,
    TransferTransferring = 3,
    TransferComplete = 4,
    TransferAborted = 5,
    TransferFailed = 6,
};

enum : uint8_t {
    DirectionUpload = 0,
    DirectionDownload = 1,
};

// Text shown for a link-speed code 0..10; "N/A" for anything else too.
const char* LinkSpeedText(int code);

// One file offered by another user: a search or browse result, and also the
// transfer record once it is copied into the transfer list. The fields a
// running transfer writes while other threads read them are atomic.
class CRemoteFile {
public:
    // Reads the fields of a 201, 212, 216, 501 or 607 payload; any other
    // type gives an empty record. Missing fields stay empty or zero. A
    // number that does not fit its field leaves numbersFit false. A nick
    // equal to the one of `like` shares its text.
    CRemoteFile(CNapsterServer* session, const CNapsterMessage& message, const SharedText& searchText,
        const CRemoteFile* like = nullptr);
    // Copies the description of the file, not the running transfer: a new
    // event, a closed file, counters at 0 and no socket.
    CRemoteFile(const CRemoteFile& other);
    CRemoteFile& operator=(const CRemoteFile&) = delete;
    // Closes the file; never touches socket, which its transfer owns.
    ~CRemoteFile();

    // The local file of a transfer, created closed on first use so that a
    // list of search results costs no file buffers.
    StdFile& File();
    bool HasFile() const { return file != nullptr; }

    // The small fields first and the texts as one pointer each: a browse
    // holds a record per file.
    std::atomic<uint8_t> state{TransferNone};
    // Set before the record is listed and never changed after: it is read
    // under the list lock while the transfer runs unlocked.
    uint8_t direction = DirectionDownload;
    // The name came in UTF-8: requests for it go out in UTF-8 too, with
    // the bytes it was announced with.
    bool utf8Name = false;
    uint8_t linkSpeed = 0;
    std::atomic<uint8_t> abortRequested{0};
    // The download made its local file; it removes it again if it ends
    // without having written a byte.
    bool createdFile = false;
    // False when the message that made the record carried a number too
    // large (or negative) for its field; such a record is refused.
    bool numbersFit = true;
    unsigned char md5[16] = {};
    // Why the transfer failed, as a code (transfer/TransferFailure.h) beside
    // errorText; written with it, before the final state.
    uint8_t failure = 0;
    int32_t bitRate = 0;
    int32_t frequency = 0;
    int32_t length = 0;
    int32_t port = 0;
    int32_t transferId = 0;
    std::atomic<int32_t> startTime{0};
    std::atomic<int32_t> endTime{0};
    std::atomic<int64_t> size{0};
    std::atomic<int64_t> startOffset{0};
    std::atomic<int64_t> bytesDone{0};
    SharedText fileName;
    SharedText nick;
    SharedText ip;
    SharedText localName;
    SharedText searchText;
    SharedText errorText;
    EventSem pushEvent;
    CNapsterServer* session = nullptr;
    NetTcpSocket* socket = nullptr;

private:
    std::unique_ptr<StdFile> file;
};

// Search or browse results in arrival order; owns its records.
class RemoteFileList : public TObjectStore<CRemoteFile> {};

// Whether a result line (a 201, 212 or 216 payload, or a line of a direct
// browse) can be read as one: no NUL inside it and its quotes balanced.
bool ResultLineReadable(const char* bytes, int length);
bool ResultLineReadable(const CNapsterMessage& message);

// Reads a signature field: its first 32 characters, when they are all
// hexadecimal digits, as 16 bytes; any other field is no signature and
// leaves md5 as it was (all zero for a new record: empty).
void ParseMd5Field(const char* text, unsigned char (&md5)[16]);
