// CDownloadReceiver: what a direct and a pushed download do once the sharer is talking.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "foundation/Estring.h"
#include "transfer/TransferFailure.h"

class CRemoteFile;
class CTransferManager;
class NetTcpSocket;
class StdFile;

// The two handshakes differ only up to the sharer's size; from there one
// algorithm decides: the size against the local part, the overlap against
// the local bytes, the receive-and-write loop, the final state. A pushed
// download writes each step to the upload log under its connection's
// number and calls a peer that closes early "Unexpected end of file"; a
// direct download logs nothing and keeps the socket layer's text.
//
// The thread that runs the transfer owns the record; the receiver writes
// its counters, failure and state for it. The record's file must be open.
class CDownloadReceiver {
public:
    enum class Handshake { Direct, Pushed };

    CDownloadReceiver(CTransferManager& manager, CRemoteFile& record, NetTcpSocket& socket, const Estring& path,
        Handshake handshake, int32_t logNumber = -1);

    // The sharer's size: refused when it is 0 for a file announced with a
    // size, or smaller than the local part (resuming it would keep bytes
    // that are not the sharer's and call the result complete). False with
    // the record's failure set and logged.
    bool AcceptSize(int64_t remoteSize, uint64_t localLength);

    // Compares the overlap (min(128, local length) bytes before the local
    // end) with what the sharer sends, first from leftover (the bytes that
    // came with the size; those compared are taken off), then from
    // receives. On success the file is positioned at the local end. False
    // with the record's failure set and logged.
    bool VerifyOverlap(uint64_t localLength, std::string& leftover);

    // Appends leftover and then received bytes until `remaining` have come,
    // in large blocks as far as the rate cap allows; stops at Kill, at the
    // manager's end, and at a receive or write failure (the failure set
    // and logged). True when every byte arrived and was written.
    bool ReceiveRest(std::string leftover, int64_t remaining);

    // Closes the file and sets the final state: 4 when whole, else 5 after
    // a Kill, else 6 (with "See log file" when a pushed download has no
    // other reason). A download that made its file and wrote nothing takes
    // it away again. Sends 219. The last touch of the record.
    void Finish(bool whole);

    // The largest receive: the file layer takes blocks of this size too.
    static constexpr int BlockSize = 65536;

private:
    void Log(const Estring& line);
    void Fail(TransferFailure failure, const Estring& text);
    // A failed receive's reason, logged; nothing after a Kill.
    void ReceiveFailed(int rc);
    bool Stopping() const;

    CTransferManager& manager;
    CRemoteFile& record;
    NetTcpSocket& socket;
    StdFile& file;
    Estring path;
    Handshake handshake;
    int32_t logNumber;
};
