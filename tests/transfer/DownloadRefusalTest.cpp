// The server's refusals of a download request: their texts and whether they last.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "protocol/NapsterMessage.h"
#include "transfer/DownloadRefusal.h"
#include "transfer/RetryPolicy.h"

namespace {

TEST(DownloadRefusal, EachReplyGivesItsTextAndAFailureThatDecidesTheRetry)
{
    using F = TransferFailure;
    const struct {
        uint16_t type;
        const char* payload;
        F failure;
        const char* text;
        bool retry;
    } cases[] = {
        {MsgDownloadRefused, "vic \"C:\\x.mp3\"", F::FileUnavailable, "File unavailable", true},
        {MsgRemoteQueueLimit, "vic \"C:\\x.mp3\" 1000 3", F::RemoteQueueFull, "No more downloads allowed", true},
        {MsgError, "User vic is not online", F::ServerError, "Error requesting download: User vic is not online", true},
        {MsgError, "vic is ignoring you", F::Ignored, "Error requesting download: vic is ignoring you", false},
        {MsgError, "VIC IS IGNORING YOU", F::Ignored, "Error requesting download: VIC IS IGNORING YOU", false},
        {MsgError, "download failed: vic ignores you", F::Ignored,
            "Error requesting download: download failed: vic ignores you", false},
        {MsgStats, "1 2 3", F::ServerUnexpected, "Unexpected response to download request 214: 1 2 3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        CTransferError refusal = DownloadRefusal(CNapsterMessage(c.type, c.payload));
        EXPECT_EQ(refusal.failure, c.failure);
        EXPECT_STREQ(refusal.text.Text(), c.text);
        EXPECT_EQ(CRetryPolicy::WorthRetrying(refusal.failure), c.retry);
    }
}

}  // namespace
