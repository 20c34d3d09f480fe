#include "protocol/QueryLock.h"

#include "protocol/NapsterServer.h"

CQueryLock::CQueryLock(CNapsterServer& owner, const Estring& name) : session(owner), label(name)
{
    session.QueryMutex().Lock();
    session.Queue().Clear();
}

CQueryLock::~CQueryLock()
{
    session.QueryMutex().Unlock();
}
