// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "protocol/NapsterMessage.h"

// Where the session hands every server message that no request is waiting
// for, and the type-65535 notice of a lost connection. Called on the reader
// thread, synchronously: the message is valid only during the call, so copy
// what you keep. The call may use the session (Send, Disconnect) but must not
// wait for the reader thread.
class CNapsterMessageReceiver {
public:
    virtual ~CNapsterMessageReceiver() = default;
    virtual void NapsterMessage(const CNapsterMessage& message) = 0;
    // Messages that arrived together, in order (a channel's user list, a
    // flood of chat lines): a receiver that carries calls to another thread
    // carries the whole run in one call. Same rules as above.
    virtual void NapsterMessages(const CNapsterMessage* messages, int count)
    {
        for (int i = 0; i < count; ++i)
            NapsterMessage(messages[i]);
    }
};
