// Rows for arriving results, made on a thread of their own.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "protocol/NapsterServer.h"

class CRemoteFile;

// Told of results as a request receives them, it hands each part to its own
// thread, which makes their rows while the request thread goes on reading:
// a browse of many files then costs the reading, not the reading and the
// rows one after the other. The parts are the results' pointers, taken on
// the request thread, so the list may grow meanwhile.
class CResultStager : public CResultsObserver {
public:
    // stage(results, position of the first) runs on the stager's thread.
    using StageFn = std::function<void(const std::vector<const CRemoteFile*>&, int)>;
    explicit CResultStager(StageFn stage);
    // Finish first when the rows are wanted; this only waits for the thread.
    ~CResultStager() override;
    CResultStager(const CResultStager&) = delete;
    CResultStager& operator=(const CResultStager&) = delete;

    void ResultsArrived(const RemoteFileList& list, int from) override;
    // Returns once every part told so far has its rows.
    void Finish();

private:
    void Run();

    StageFn stage;
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::pair<int, std::vector<const CRemoteFile*>>> parts;
    bool finishing = false;
    std::thread thread;
};
