// Calls carried to the window thread.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/internal/GuiThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/ThreadGroup.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/SanitizerHandOver.h"

namespace pmq {
namespace {

// Work from other threads is posted as an event to one Dispatcher object, and Qt delivers it on
// the GUI thread while the sender sleeps on callDone. Each waited-for call is a shared Call that
// moves from Queued to Running to Done, or to Cancelled when the shutdown begins. callMutex guards
// the states, the results and the list of waiting calls; it is not held while a carried function
// runs. The main loop at the end is separate from this and belongs to the GUI thread alone.
enum class CallState { Queued, Running, Done, Cancelled };

struct Call {
    std::function<void()> fn;
    CallState state = CallState::Queued;
    // Set for sent messages only. PMReleaseSender may then mark the call Done while its handler is
    // still running.
    bool releasable = false;
    bool async = false;  // Running without holding the GUI thread (WaitOnGui)
    MRESULT result = 0;
};

std::mutex callMutex;
std::condition_variable callDone;
std::list<std::shared_ptr<Call>> waiting;
std::atomic<bool> shutdown{false};
void (*quitHook)() = nullptr;  // GUI thread only

// Sends being handled on the GUI thread, innermost last.
std::vector<std::shared_ptr<Call>> handling;

const QEvent::Type CallEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

class CallEvent : public QEvent {
public:
    explicit CallEvent(std::function<void()> f) : QEvent(CallEventType), fn(std::move(f)) {}
    std::function<void()> fn;
};

class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override
    {
        TakeOver(e);
        if (e->type() != CallEventType)
            return QObject::event(e);
        static_cast<CallEvent*>(e)->fn();
        return true;
    }
};

Dispatcher* TheDispatcher()
{
    // Created on first use from the GUI thread, or moved there.
    static Dispatcher* dispatcher = [] {
        auto* d = new Dispatcher;
        // Qt delivers an event on the thread its receiver belongs to, so a dispatcher first made
        // on another thread has to move before it is of use.
        if (QCoreApplication::instance())
            d->moveToThread(QCoreApplication::instance()->thread());
        return d;
    }();
    return dispatcher;
}

void Post(std::function<void()> fn)
{
    auto* event = new CallEvent(std::move(fn));
    HandOver(event);
    QCoreApplication::postEvent(TheDispatcher(), event);
}

void RunCall(const std::shared_ptr<Call>& call)
{
    {
        std::lock_guard lock(callMutex);
        if (call->state != CallState::Queued)
            return;  // cancelled by shutdown: the sender is gone
        call->state = CallState::Running;
    }
    // A handler may run an event loop of its own and so start another call inside this one; the
    // stack keeps PMReleaseSender on the innermost.
    handling.push_back(call);
    call->fn();
    handling.pop_back();
    std::lock_guard lock(callMutex);
    // The state is already Done when the handler released its sender early.
    if (call->state == CallState::Running)
        call->state = CallState::Done;
    callDone.notify_all();
}

bool Carry(const std::shared_ptr<Call>& call)
{
    {
        std::lock_guard lock(callMutex);
        if (shutdown)
            return false;
        waiting.push_back(call);
    }
    Post([call] { RunCall(call); });
    std::unique_lock lock(callMutex);
    callDone.wait(lock, [&] { return call->state == CallState::Done || call->state == CallState::Cancelled; });
    waiting.remove(call);
    return call->state == CallState::Done;
}

}  // namespace

bool OnGuiThread()
{
    auto* app = QCoreApplication::instance();
    // Without an application object every thread counts as the GUI thread, and RunOnGui then calls
    // directly.
    return !app || QThread::currentThread() == app->thread();
}

bool ShuttingDown() { return shutdown; }

void BeginShutdown()
{
    {
        std::lock_guard lock(callMutex);
        shutdown = true;
        // A running call that is not async is left to finish, because its function may still use
        // the sender's stack. An async one is cancelled: its answer may never come.
        for (auto& call : waiting)
            if (call->state == CallState::Queued || (call->async && call->state == CallState::Running))
                call->state = CallState::Cancelled;
        callDone.notify_all();
    }
    // Called after the lock is released, since a hook that ends in a finish function of WaitOnGui
    // would lock callMutex again.
    if (quitHook && QCoreApplication::instance() && OnGuiThread())
        quitHook();
}

void SetQuitHook(void (*hook)()) { quitHook = hook; }

ULONG WaitOnGui(ULONG fallback, std::function<void(std::function<void(ULONG)>)> start)
{
    auto call = std::make_shared<Call>();
    call->async = true;
    {
        std::lock_guard lock(callMutex);
        if (shutdown)
            return fallback;
        waiting.push_back(call);
    }
    std::weak_ptr<Call> weak = call;
    auto begin = [weak, start = std::move(start)] {
        {
            auto c = weak.lock();
            if (!c)
                return;
            std::lock_guard lock(callMutex);
            if (c->state != CallState::Queued)
                return;  // cancelled by shutdown: the waiter is gone
            c->state = CallState::Running;
        }
        start([weak](ULONG value) {
            auto c = weak.lock();
            if (!c)
                return;
            std::lock_guard lock(callMutex);
            if (c->state != CallState::Running)
                return;
            c->result = static_cast<MRESULT>(value);
            c->state = CallState::Done;
            callDone.notify_all();
        });
    };
    Post(std::move(begin));
    std::unique_lock lock(callMutex);
    callDone.wait(lock, [&] { return call->state == CallState::Done || call->state == CallState::Cancelled; });
    waiting.remove(call);
    return call->state == CallState::Done ? static_cast<ULONG>(call->result) : fallback;
}

void ResetShutdown()
{
    std::lock_guard lock(callMutex);
    // Calls already cancelled stay cancelled; only new ones are accepted again.
    shutdown = false;
}

bool RunOnGui(const std::function<void()>& fn)
{
    // Posting and waiting here would block the thread that has to run fn. A direct call also works
    // during the shutdown.
    if (OnGuiThread()) {
        fn();
        return true;
    }
    auto call = std::make_shared<Call>();
    call->fn = fn;  // references into the caller's frame stay valid: the caller waits
    return Carry(call);
}

MRESULT SendAcross(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    auto call = std::make_shared<Call>();
    call->releasable = true;
    // Only values are captured, so a sender released early leaves nothing behind.
    std::weak_ptr<Call> weak = call;
    // The call owns this function, so a strong pointer to the call in it would be a cycle and
    // neither would be freed.
    call->fn = [weak, hwnd, msg, mp1, mp2] {
        MRESULT r = WinSendMsg(hwnd, msg, mp1, mp2);
        if (auto c = weak.lock()) {
            std::lock_guard lock(callMutex);
            if (c->state == CallState::Running)
                c->result = r;  // not when released early: that sender got 0
        }
    };
    if (!Carry(call))
        return 0;
    std::lock_guard lock(callMutex);
    return call->result;
}

void AttachToGuiThread() { TheDispatcher(); }

namespace {

QEventLoop* mainLoop = nullptr;  // GUI thread only
bool quitPending = false;

}  // namespace

int RunMainLoop()
{
    if (quitPending) {
        quitPending = false;
        return 0;
    }
    QEventLoop loop;
    // Main loops can nest: the outer one is put back on return, so QuitMainLoop ends the
    // innermost.
    QEventLoop* outer = mainLoop;
    mainLoop = &loop;
    int rc = loop.exec();
    mainLoop = outer;
    return rc;
}

void QuitMainLoop()
{
    if (mainLoop) {
        mainLoop->exit(0);
        // A box waiting for its answer in a loop of its own would hold the
        // main loop until the user came back.
        if (quitHook)
            quitHook();
    } else {
        quitPending = true;
    }
}

bool PostToGui(std::function<void()> fn)
{
    if (!QCoreApplication::instance())
        return false;
    Post(std::move(fn));
    return true;
}

}  // namespace pmq

// Declared in PMWin.h: lets the sender of the message being handled go on.
void PMReleaseSender()
{
    using namespace pmq;
    if (handling.empty())
        return;
    auto& call = handling.back();
    std::lock_guard lock(callMutex);
    // Calls from RunOnGui are not releasable, because their function may refer to the waiting
    // caller's frame.
    if (call->releasable && call->state == CallState::Running) {
        call->state = CallState::Done;
        callDone.notify_all();
    }
}

bool PMJoinServing(CThreadGroup& group)
{
    using namespace pmq;
    if (!OnGuiThread())
        return group.Join();
    while (!group.Join(5)) {
        // The calls the group's threads wait on: sends and calls carried to
        // this thread. Boxes (WaitOnGui) are not started from here.
        std::vector<std::shared_ptr<Call>> due;
        {
            std::lock_guard lock(callMutex);
            for (const auto& call : waiting)
                if (!call->async && call->state == CallState::Queued)
                    due.push_back(call);
        }
        for (const auto& call : due)
            RunCall(call);  // the posted event finds it done and does nothing
    }
    return true;
}
