// The recursive mutex that knows its owner.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/MutexSem.h"

#include "foundation/Thread.h"

#include <cerrno>
#include <ctime>

namespace {

timespec Deadline(int timeoutMs)
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += timeoutMs / 1000;
    t.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

}  // namespace

MutexSem::MutexSem() : mutex(), valid(false), count(0), owner(0)
{
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0) {
        return;
    }
    if (pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0) {
        valid = pthread_mutex_init(&mutex, &attr) == 0;
    }
    pthread_mutexattr_destroy(&attr);
}

MutexSem::~MutexSem()
{
    if (!valid) {
        return;
    }
    if (owner.load() == CurrentThreadId()) {
        while (count.load() > 0) {
            Unlock();
        }
    }
    pthread_mutex_destroy(&mutex);
}

int MutexSem::Lock(int timeoutMs)
{
    if (!valid) {
        return SemInvalidHandle;
    }
    int rc;
    if (timeoutMs < 0) {
        rc = pthread_mutex_lock(&mutex);
    } else {
        timespec deadline = Deadline(timeoutMs);
        rc = pthread_mutex_clocklock(&mutex, CLOCK_MONOTONIC, &deadline);
    }
    if (rc == ETIMEDOUT) {
        return SemTimeout;
    }
    if (rc != 0) {
        return rc;
    }
    owner.store(CurrentThreadId());
    count.fetch_add(1);
    return 0;
}

void MutexSem::Unlock()
{
    // Count before owner: a taker stores its owner id before counting, so a
    // positive count read here comes with that taker's id, never a stale ours.
    if (!valid || count.load() <= 0 || owner.load() != CurrentThreadId()) {
        return;
    }
    count.fetch_sub(1);
    pthread_mutex_unlock(&mutex);
}

bool MutexSem::IsHeld() const { return valid && count.load() > 0; }
