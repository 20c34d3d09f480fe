// The rate caps: four transfers share a cap (500 KB/s up, 2000 KB/s down,
// both at once) in 4096-byte blocks for 10 seconds; the bytes that pass
// must stay within 10% of the cap over the window, in each of five runs. Then the download queue
// with 1,000 entries: how long a refresh of its rows and a pass of its
// clock take, the work the Transfers page and the queue's thread do every
// second (each must stay well under the 50 ms the window may spend).
//
//   rate_cap_bench [seconds]
// SPDX-License-Identifier: GPL-2.0-or-later
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/BenchFigures.h"
#include "protocol/NapsterServer.h"
#include "transfer/DownloadQueue.h"
#include "transfer/RateLimiter.h"
#include "transfer/TransferFigures.h"
#include "transfer/TransferManager.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The rate that passed a cap of kiloBytes, in KB/s, over the window.
double RateThrough(int kiloBytes, double window)
{
    std::atomic<int> cap{kiloBytes};
    CRateLimiter limiter(cap);
    std::atomic<long long> moved{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> senders;
    Clock::time_point start = Clock::now();
    for (int i = 0; i < 4; ++i)
        senders.emplace_back([&] {
            while (!stop) {
                if (limiter.Take(4096, [&] { return stop.load(); }))
                    moved += 4096;
            }
        });
    std::this_thread::sleep_for(std::chrono::duration<double>(window));
    long long passed = moved.load();
    double elapsed = Seconds(start);
    stop = true;
    for (auto& t : senders)
        t.join();
    return passed / elapsed / 1024.0;
}

}  // namespace

int main(int argc, char** argv)
{
    double window = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int runs = bench::Runs();
    // Both directions at once, each through its own limiter, as in the
    // program: the anchor is the cap itself.
    struct Direction {
        int cap;
        bench::Figure figure;
    } directions[] = {
        {500, {"rate_cap_bench", "upload rate under a cap of 500 KB/s, 10 s window", "KB/s", "own/anchor", "0.9-1.1"}},
        {2000,
            {"rate_cap_bench", "download rate under a cap of 2000 KB/s, 10 s window", "KB/s", "own/anchor", "0.9-1.1"}},
    };
    bool ok = true;
    for (int run = 0; run < runs; ++run) {
        double rates[2] = {};
        std::thread up([&] { rates[0] = RateThrough(directions[0].cap, window); });
        rates[1] = RateThrough(directions[1].cap, window);
        up.join();
        for (int i = 0; i < 2; ++i) {
            double ratio = rates[i] / directions[i].cap;
            directions[i].figure.Add(directions[i].cap, rates[i], ratio);
            ok = ok && ratio > 0.9 && ratio < 1.1;
        }
    }
    for (const Direction& d : directions)
        d.figure.Print();

    CNapsterServer session{CNapsterSettings()};
    CTransferSettings settings;
    CTransferManager manager(session, settings);
    CDownloadQueue& queue = manager.Queue();
    for (int i = 0; i < 1000; ++i) {
        std::string payload = "\"C:\\music\\Tune " + std::to_string(i) + ".mp3\" 0123456789abcdef0123456789abcdef "
                              + std::to_string(3000000 + i) + " 128 44100 200 user" + std::to_string(i % 50)
                              + " 16777343 7";
        queue.Download(CRemoteFile(&session, CNapsterMessage(MsgFound, payload.c_str()), "tune"));
    }
    double worstRows = 0;
    double worstTick = 0;
    for (int pass = 0; pass < 20; ++pass) {
        Clock::time_point start = Clock::now();
        std::vector<QueueRow> rows = queue.Rows(TransferSeconds());
        double took = Seconds(start) * 1000.0;
        worstRows = took > worstRows ? took : worstRows;
        start = Clock::now();
        queue.Tick(TransferSeconds());
        took = Seconds(start) * 1000.0;
        worstTick = took > worstTick ? took : worstTick;
        if (rows.size() != 1000)
            ok = false;
    }
    std::printf("queue of %d: rows %.2f ms, pass %.2f ms at worst\n", queue.Count(), worstRows, worstTick);
    if (worstRows > 50 || worstTick > 50)
        ok = false;
    return ok ? 0 : 1;
}
