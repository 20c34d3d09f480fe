#pragma once

#include "foundation/Estring.h"

class CNapsterServer;

// Makes one request/reply exchange with the server exclusive: holds the
// session's query mutex for the lock's lifetime and, on taking it, discards
// every reply that arrived while no request was waiting.
class CQueryLock {
public:
    CQueryLock(CNapsterServer& session, const Estring& label);
    ~CQueryLock();
    CQueryLock(const CQueryLock&) = delete;
    CQueryLock& operator=(const CQueryLock&) = delete;

    const Estring& Label() const { return label; }

private:
    CNapsterServer& session;
    Estring label;
};
