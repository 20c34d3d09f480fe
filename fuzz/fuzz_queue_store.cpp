// Fuzz target: the download queue's file.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "transfer/QueueStore.h"

// Whatever the file holds, what was read is written back and read again
// to the same entries, and nothing of it is taken for a bad line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    QueueStoreText first = CQueueStore::Parse(text);
    const std::string written = CQueueStore::Format(first.entries);
    QueueStoreText second = CQueueStore::Parse(written);
    if (!second.badLines.empty() || second.entries.size() != first.entries.size())
        std::abort();
    if (CQueueStore::Format(second.entries) != written)
        std::abort();
    return 0;
}
