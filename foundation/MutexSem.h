// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <pthread.h>
#include <atomic>

// Results of the semaphore waits, numbered as the rest of the program expects.
constexpr int SemTimeout = 640;      // the wait ran out
constexpr int SemInvalidHandle = 6;  // the semaphore could not be created

// Recursive, process-private mutex that remembers which thread took it.
class MutexSem {
public:
    MutexSem();
    ~MutexSem();  // releases the calling thread's remaining holds first

    MutexSem(const MutexSem&) = delete;
    MutexSem& operator=(const MutexSem&) = delete;

    // 0 when taken; SemTimeout when timeoutMs ran out (-1 waits without limit).
    int Lock(int timeoutMs = -1);
    // Releases one hold, only when the calling thread owns it.
    void Unlock();
    // True while any thread holds the mutex.
    bool IsHeld() const;

    int Count() const { return count.load(); }
    int Owner() const { return owner.load(); }  // thread id, 0 for none

private:
    pthread_mutex_t mutex;
    bool valid;
    std::atomic<int> count;
    std::atomic<int> owner;
};

// Holds a MutexSem for the lifetime of a scope.
class MutexSemLock {
public:
    explicit MutexSemLock(MutexSem& m) : mutex(m) { mutex.Lock(); }
    ~MutexSemLock() { mutex.Unlock(); }

    MutexSemLock(const MutexSemLock&) = delete;
    MutexSemLock& operator=(const MutexSemLock&) = delete;

private:
    MutexSem& mutex;
};
