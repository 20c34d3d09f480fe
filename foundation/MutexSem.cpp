// The recursive mutex that knows its owner.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/MutexSem.h"

#include "foundation/Thread.h"

#include <cerrno>
#include <ctime>

#if defined(__SANITIZE_THREAD__)
#define QUENDRIX_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUENDRIX_UNDER_TSAN 1
#endif
#endif
#ifdef QUENDRIX_UNDER_TSAN
#include <sanitizer/tsan_interface.h>
#endif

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

// The thread sanitizer does not see pthread_mutex_clocklock: without being
// told, it takes a hold got that way for none and its unlock for a fault.
// It is told as of a try-lock, which may fail as a timed lock may.
int ClockLock(pthread_mutex_t* mutex, const timespec& deadline)
{
#ifdef QUENDRIX_UNDER_TSAN
    __tsan_mutex_pre_lock(mutex, __tsan_mutex_try_lock);
#endif
    int rc = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
#ifdef QUENDRIX_UNDER_TSAN
    __tsan_mutex_post_lock(mutex,
        rc == 0 ? __tsan_mutex_try_lock : __tsan_mutex_try_lock | __tsan_mutex_try_lock_failed, 0);
#endif
    return rc;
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
        rc = ClockLock(&mutex, Deadline(timeoutMs));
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
