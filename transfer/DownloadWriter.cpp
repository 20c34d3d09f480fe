// CDownloadWriter: a ring of blocks between the receiving thread and the file's writer.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/DownloadWriter.h"

#include <chrono>
#include <cstring>

#include "foundation/StdFile.h"

namespace {

// A few blocks that wait for a batch are written after this long anyway, so
// a slow peer's bytes reach the file soon.
constexpr auto WriteDelay = std::chrono::milliseconds(20);
// Waits for room are cut into slices this long so that Kill is seen promptly.
constexpr auto StopSlice = std::chrono::milliseconds(100);

}  // namespace

CDownloadWriter::CDownloadWriter(StdFile& f) : file(f), blocks(new char[static_cast<size_t>(Slots) * BlockSize])
{
    threaded = thread.Start([this] { Run(); }) > 0;
}

CDownloadWriter::~CDownloadWriter() { Finish(); }

void CDownloadWriter::WriteBlock(int64_t index)
{
    int n = lengths[index % Slots];
    if (error.load() != 0)
        return;  // the rest is dropped after a failure
    int rc = file.Write(Slot(index), n);
    if (rc != 0)
        error = rc;
}

void CDownloadWriter::Run()
{
    std::unique_lock<std::mutex> hold(guard);
    for (;;) {
        writerWaits = true;
        work.wait_for(hold, WriteDelay, [this] { return handed - done >= Batch || ending; });
        writerWaits = false;
        if (handed == done) {
            if (ending)
                return;
            continue;
        }
        int64_t upTo = handed;
        hold.unlock();
        for (int64_t i = done; i < upTo; ++i) {
            WriteBlock(i);
            hold.lock();
            done = i + 1;
            if (receiverWaits && handed - done <= Slots / 2)
                room.notify_one();
            hold.unlock();
        }
        hold.lock();
    }
}

void CDownloadWriter::HandOn()
{
    lengths[filling % Slots] = held;
    held = 0;
    ++filling;
    if (!threaded) {
        WriteBlock(filling - 1);
        return;
    }
    std::lock_guard<std::mutex> hold(guard);
    handed = filling;
    if (writerWaits && handed - done == Batch)
        work.notify_one();
}

char* CDownloadWriter::Room(int* size, const std::function<bool()>& stop)
{
    *size = 0;
    if (finished || error.load() != 0)
        return nullptr;
    if (held == BlockSize)
        HandOn();
    if (threaded) {
        std::unique_lock<std::mutex> hold(guard);
        while (filling - done >= Slots) {
            // Wait until half the ring is free, so that the two threads do
            // not wake each other for every block.
            receiverWaits = true;
            room.wait_for(hold, StopSlice, [this] { return filling - done <= Slots / 2 || error.load() != 0; });
            receiverWaits = false;
            if (error.load() != 0)
                return nullptr;
            if (filling - done >= Slots && stop && stop())
                return nullptr;
        }
    }
    if (error.load() != 0)
        return nullptr;
    *size = BlockSize - held;
    return Slot(filling) + held;
}

void CDownloadWriter::Filled(int n)
{
    if (n > 0)
        held += n;
}

bool CDownloadWriter::Append(const char* bytes, int n, const std::function<bool()>& stop)
{
    while (n > 0) {
        int size = 0;
        char* to = Room(&size, stop);
        if (!to)
            return false;
        int take = n < size ? n : size;
        std::memcpy(to, bytes, static_cast<size_t>(take));
        Filled(take);
        bytes += take;
        n -= take;
    }
    return true;
}

int CDownloadWriter::Finish()
{
    if (finished)
        return error.load();
    if (held > 0)
        HandOn();
    finished = true;
    if (threaded) {
        {
            std::lock_guard<std::mutex> hold(guard);
            ending = true;
            work.notify_one();
        }
        thread.Join();
    }
    return error.load();
}
