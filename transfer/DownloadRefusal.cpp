// The server's refusal of a download request, as a failure and its text.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/DownloadRefusal.h"

#include <cctype>
#include <string>

#include "protocol/NapsterMessage.h"

namespace {

// Refusals that depend on the sharer's choice, not on the moment.
const char* const LastingRefusals[] = {
    "is ignoring you",
    "ignores you",
};

bool Lasting(const Estring& payload)
{
    std::string lower(payload.Text());
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* words : LastingRefusals)
        if (lower.find(words) != std::string::npos)
            return true;
    return false;
}

}  // namespace

CTransferError DownloadRefusal(const CNapsterMessage& reply)
{
    switch (reply.type) {
    case MsgDownloadRefused: return {TransferFailure::FileUnavailable, "File unavailable"};
    case MsgError:
        return {Lasting(reply.payload) ? TransferFailure::Ignored : TransferFailure::ServerError,
            "Error requesting download: " + reply.payload};
    case MsgRemoteQueueLimit: return {TransferFailure::RemoteQueueFull, "No more downloads allowed"};
    default:
        return {TransferFailure::ServerUnexpected,
            "Unexpected response to download request " + FromInt(reply.type) + ": " + reply.payload};
    }
}
