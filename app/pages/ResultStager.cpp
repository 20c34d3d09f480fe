// Rows for arriving results, made on a thread of their own.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/pages/ResultStager.h"

#include <algorithm>

#include "protocol/RemoteFile.h"

CResultStager::CResultStager(StageFn fn) : stage(std::move(fn)), thread([this] { Run(); }) {}

CResultStager::~CResultStager() { Finish(); }

void CResultStager::ResultsArrived(const RemoteFileList& list, int from)
{
    std::vector<const CRemoteFile*> part;
    part.reserve(static_cast<size_t>(std::max(list.Count() - from, 0)));
    for (int i = from; i < list.Count(); ++i)
        part.push_back(list.ItemAt(i));
    {
        std::lock_guard<std::mutex> hold(lock);
        parts.emplace_back(from, std::move(part));
    }
    arrived.notify_one();
}

void CResultStager::Finish()
{
    {
        std::lock_guard<std::mutex> hold(lock);
        finishing = true;
    }
    arrived.notify_one();
    if (thread.joinable())
        thread.join();
}

void CResultStager::Run()
{
    for (;;) {
        std::vector<std::pair<int, std::vector<const CRemoteFile*>>> taken;
        {
            std::unique_lock<std::mutex> hold(lock);
            arrived.wait(hold, [this] { return finishing || !parts.empty(); });
            if (parts.empty())
                return;
            taken.swap(parts);
        }
        for (const auto& [from, results] : taken)
            stage(results, from);
    }
}
