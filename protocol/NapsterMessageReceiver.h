#pragma once

class CNapsterMessage;

// Where the session hands every server message that no request is waiting
// for, and the type-65535 notice of a lost connection. Called on the reader
// thread, synchronously: the message is valid only during the call, so copy
// what you keep. The call may use the session (Send, Disconnect) but must not
// wait for the reader thread.
class CNapsterMessageReceiver {
public:
    virtual ~CNapsterMessageReceiver() = default;
    virtual void NapsterMessage(const CNapsterMessage& message) = 0;
};
