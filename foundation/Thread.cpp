// Starting threads, and the registry of running ones.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/Thread.h"

#include "foundation/MutexSem.h"

#include <pthread.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

namespace {

// Runs procedures on detached threads and lets others wait for their end by id. The public start
// functions refuse an empty procedure and hand the rest to Start, which registers the id and
// creates the thread; ThreadMain runs the procedure and then removes the id, which wakes
// WaitThread. Ids come from this one counter, also for threads that were not started here.
std::atomic<int> nextThreadId{1};
thread_local int threadId = 0;

void NoHook() {}
std::atomic<WindowThreadHook> initHook{NoHook};
std::atomic<WindowThreadHook> termHook{NoHook};

// Ids of threads started here that have not yet returned. Never destroyed:
// a detached thread may still be leaving it while the process exits.
struct Registry {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<int> running;
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry;
    return *registry;
}

struct StartRecord {
    int id;
    std::function<void()> procedure;
};

void* ThreadMain(void* raw)
{
    StartRecord* record = static_cast<StartRecord*>(raw);
    threadId = record->id;
    record->procedure();
    int id = record->id;
    // The record goes before the id is erased, so what the procedure captured is destroyed by the
    // time WaitThread returns.
    delete record;
    Registry& registry = TheRegistry();
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        registry.running.erase(id);
    }
    registry.changed.notify_all();
    return nullptr;
}

int Start(std::function<void()> procedure, unsigned stackSize)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        return -1;
    }
    // The default request of 32768 bytes becomes 262144.
    size_t stack = stackSize < MinimumThreadStack ? MinimumThreadStack : stackSize;
    pthread_attr_setstacksize(&attr, stack);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);

    int id = nextThreadId.fetch_add(1);
    StartRecord* record = new StartRecord{id, std::move(procedure)};
    Registry& registry = TheRegistry();
    {
        // The id must be in the set before the thread exists. A short procedure could otherwise
        // finish and erase it first, and the late insert would leave an id that WaitThread waits
        // on forever.
        std::lock_guard<std::mutex> lock(registry.mutex);
        registry.running.insert(id);
    }
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, ThreadMain, record);
    pthread_attr_destroy(&attr);
    // No thread took over the record, so the id and the record are undone here; the number itself
    // is not used again.
    if (rc != 0) {
        {
            std::lock_guard<std::mutex> lock(registry.mutex);
            registry.running.erase(id);
        }
        delete record;
        return -1;
    }
    return id;
}

}  // namespace

int StartThread(ThreadProcedure procedure, unsigned stackSize, void* argument)
{
    if (!procedure) {
        return -1;
    }
    return Start([procedure, argument] { procedure(argument); }, stackSize);
}

int StartThread(std::function<void()> procedure, unsigned stackSize)
{
    if (!procedure) {
        return -1;
    }
    return Start(std::move(procedure), stackSize);
}

int StartWindowThread(ThreadProcedure procedure, unsigned stackSize, void* argument)
{
    if (!procedure) {
        return -1;
    }
    return Start(
        [procedure, argument] {
            // Read on the new thread, so a hook set after the start call may still apply.
            initHook.load()();
            procedure(argument);
            termHook.load()();
        },
        stackSize);
}

int StartWindowThread(std::function<void()> procedure, unsigned stackSize)
{
    if (!procedure) {
        return -1;
    }
    return Start(
        [procedure = std::move(procedure)] {
            initHook.load()();
            procedure();
            termHook.load()();
        },
        stackSize);
}

void SetWindowThreadHooks(WindowThreadHook init, WindowThreadHook term)
{
    initHook.store(init ? init : NoHook);
    termHook.store(term ? term : NoHook);
}

int CurrentThreadId()
{
    if (threadId == 0) {
        threadId = nextThreadId.fetch_add(1);
    }
    return threadId;
}

int WaitThread(int id, int timeoutMs)
{
    Registry& registry = TheRegistry();
    std::unique_lock<std::mutex> lock(registry.mutex);
    // An id that is not in the set counts as ended, so waiting on a thread not started here
    // returns at once. A thread must not wait on its own id without limit: it would never wake.
    auto ended = [&registry, id] { return registry.running.count(id) == 0; };
    if (timeoutMs < 0) {
        registry.changed.wait(lock, ended);
        return 0;
    }
    return registry.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended) ? 0 : SemTimeout;
}
