// CDownloadWriter: writes a download's bytes to its file on a thread of its own.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "foundation/ThreadGroup.h"

class StdFile;

// Receiving the next bytes and writing the last ones overlap: the receiving
// thread fills blocks of the file layer's size straight from the socket, and
// the writer's thread appends each full block through the file with one
// write, as the receiving thread would have. From construction until Finish
// the file belongs to the writer; Room, Filled, Append and Finish come from
// one thread. After a failed write the rest is dropped: the file's position
// then tells what it took.
class CDownloadWriter {
public:
    // As large as the receiver's blocks, so a receive fills a block at once.
    static constexpr int BlockSize = 65536;

    explicit CDownloadWriter(StdFile& file);
    ~CDownloadWriter();  // finishes
    CDownloadWriter(const CDownloadWriter&) = delete;
    CDownloadWriter& operator=(const CDownloadWriter&) = delete;

    // The free part of the block being filled (*size bytes, at least one).
    // Null when a write failed, or when stop() turned true while every block
    // still waited for the disk (it is asked ten times a second).
    char* Room(int* size, const std::function<bool()>& stop);
    // n bytes were put into the room.
    void Filled(int n);
    // Copies bytes in through Room and Filled; false as Room gives null.
    bool Append(const char* bytes, int n, const std::function<bool()>& stop);
    // Hands on the last block and waits until everything is written.
    // 0, or the file's error number of the first failed write.
    int Finish();
    int Error() const { return error.load(); }

private:
    static constexpr int Slots = 16;  // blocks in flight: 1 MiB
    static constexpr int Batch = 2;   // the writer is woken for this many

    void Run();
    void WriteBlock(int64_t index);
    void HandOn();
    char* Slot(int64_t index) { return blocks.get() + (index % Slots) * BlockSize; }

    StdFile& file;
    std::unique_ptr<char[]> blocks;
    int lengths[Slots] = {};
    int held = 0;           // bytes in the block being filled
    int64_t filling = 0;    // the block being filled; only the receiving thread moves it
    bool threaded = false;  // false: the receiving thread writes itself
    bool finished = false;
    std::atomic<int> error{0};

    std::mutex guard;
    std::condition_variable work;  // blocks to write, or the end
    std::condition_variable room;  // blocks free again
    int64_t handed = 0;            // blocks handed to the writer
    int64_t done = 0;              // blocks it has written
    bool ending = false;
    bool writerWaits = false;
    bool receiverWaits = false;
    CThreadGroup thread;  // last: joined before anything above goes
};
