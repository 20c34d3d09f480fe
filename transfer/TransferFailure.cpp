// TransferFailure: a record's failure code and the failure of a receive.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/TransferFailure.h"

#include "net/SocketErrorText.h"
#include "protocol/RemoteFile.h"

TransferFailure ReceiveFailure(int rc)
{
    switch (rc) {
    case SocketConnectionClosed: return TransferFailure::PeerClosed;
    case SocketTimedOut: return TransferFailure::TimedOut;
    default: return TransferFailure::ReceiveFailed;
    }
}

void SetFailure(CRemoteFile& record, TransferFailure failure, const Estring& text)
{
    record.failure = static_cast<uint8_t>(failure);
    record.errorText = text;
}

TransferFailure FailureOf(const CRemoteFile& record) { return static_cast<TransferFailure>(record.failure); }

bool Deliberate(TransferFailure failure)
{
    return failure == TransferFailure::Cancelled || failure == TransferFailure::ShuttingDown;
}
