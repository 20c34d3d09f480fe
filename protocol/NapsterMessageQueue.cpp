// The queue of received messages that requests wait on.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/NapsterMessageQueue.h"

#include <utility>

namespace {

// A batch that grew beyond this (a browse the request fell behind on) frees
// its memory when emptied rather than keeping it for good.
constexpr size_t KeptBatchBytes = 1 << 20;

}  // namespace

void CNapsterMessageQueue::Batch::Add(const CNapsterMessage& message)
{
    uint32_t length = static_cast<uint32_t>(message.payload.Length());
    entries.push_back({message.type, message.utf8, message.cut, static_cast<uint32_t>(bytes.size()), length});
    bytes.append(message.payload.Text(), length);
}

void CNapsterMessageQueue::Batch::Reset()
{
    if (bytes.capacity() > KeptBatchBytes) {
        std::string().swap(bytes);
        std::vector<Entry>().swap(entries);
    }
    bytes.clear();
    entries.clear();
    next = 0;
}

void CNapsterMessageQueue::Append(const CNapsterMessage& message)
{
    bool wasEmpty;
    {
        std::lock_guard<std::mutex> hold(mutex);
        wasEmpty = messages.Waiting() == 0;
        messages.Add(message);
    }
    // A waiting request sleeps only on an empty queue.
    if (wasEmpty)
        arrived.Post();
}

void CNapsterMessageQueue::AppendQuietly(const CNapsterMessage& message)
{
    std::lock_guard<std::mutex> hold(mutex);
    messages.Add(message);
}

bool CNapsterMessageQueue::TakeFirst(CNapsterMessage& out)
{
    std::lock_guard<std::mutex> own(takenMutex);
    if (taken.Waiting() == 0) {
        taken.Reset();
        std::lock_guard<std::mutex> hold(mutex);
        std::swap(taken, messages);
    }
    if (taken.Waiting() == 0)
        return false;
    const Batch::Entry& entry = taken.entries[taken.next++];
    out.type = entry.type;
    out.utf8 = entry.utf8;
    out.cut = entry.cut;
    // Into the buffer out already has: the request reuses one message.
    out.payload = "";
    out.payload.Append(taken.bytes.data() + entry.offset, static_cast<int>(entry.length));
    return true;
}

void CNapsterMessageQueue::Clear()
{
    std::lock_guard<std::mutex> own(takenMutex);
    std::lock_guard<std::mutex> hold(mutex);
    taken.Reset();
    messages.Reset();
}

int CNapsterMessageQueue::Count()
{
    std::lock_guard<std::mutex> own(takenMutex);
    std::lock_guard<std::mutex> hold(mutex);
    return static_cast<int>(taken.Waiting() + messages.Waiting());
}

void CNapsterMessageQueue::WaitForArrival(int ms)
{
    arrived.Reset();
    // A message appended just before the reset must not be slept over.
    if (Count() > 0)
        return;
    arrived.Wait(ms);
}

void CNapsterMessageQueue::Wake() { arrived.Post(); }
