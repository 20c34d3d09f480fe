// SPDX-License-Identifier: GPL-2.0-or-later
// What every benchmark prints: for each figure its anchor (the plain way of
// doing the same work), the program's own figure, and the ratio between
// them, each as min/median/max over runs that alternate between the two.
// A line that starts with "FIGURE|" is what bench/run.sh gathers into its
// table.
#pragma once

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Bytes the heap holds in use right now.
inline double HeapBytes()
{
    struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Bytes of memory the process holds resident right now.
inline double ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

struct Spread {
    double min = 0, median = 0, max = 0;
};

inline Spread SpreadOf(std::vector<double> v)
{
    Spread s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.min = v.front();
    s.max = v.back();
    size_t n = v.size();
    s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return s;
}

// One figure: samples of the anchor and of the program taken in pairs.
// `ratio` says which way the ratio goes and `goal` what it must reach.
struct Figure {
    Figure(std::string b, std::string n, std::string u, std::string r, std::string g)
        : bench(std::move(b)), name(std::move(n)), unit(std::move(u)), ratioText(std::move(r)), goal(std::move(g))
    {
    }

    std::string bench;
    std::string name;
    std::string unit;
    std::string ratioText;  // how the ratio is formed, e.g. "anchor/own"
    std::string goal;       // e.g. ">= 0.8", or "" for none
    std::vector<double> anchor;
    std::vector<double> own;
    std::vector<double> ratio;

    void Add(double anchorValue, double ownValue, double ratioValue)
    {
        anchor.push_back(anchorValue);
        own.push_back(ownValue);
        ratio.push_back(ratioValue);
    }

    void Print() const
    {
        Spread a = SpreadOf(anchor), o = SpreadOf(own), r = SpreadOf(ratio);
        std::printf("%s: %s (%zu runs)\n", bench.c_str(), name.c_str(), own.size());
        std::printf("  anchor  %12.4g %12.4g %12.4g %s (min median max)\n", a.min, a.median, a.max, unit.c_str());
        std::printf("  own     %12.4g %12.4g %12.4g %s\n", o.min, o.median, o.max, unit.c_str());
        std::printf("  ratio   %12.4g %12.4g %12.4g %s%s%s\n", r.min, r.median, r.max, ratioText.c_str(),
            goal.empty() ? "" : ", goal ", goal.c_str());
        std::printf("FIGURE|%s|%s|%s|%.4g/%.4g/%.4g|%.4g/%.4g/%.4g|%.3g/%.3g/%.3g|%s|%s\n", bench.c_str(), name.c_str(),
            unit.c_str(), a.min, a.median, a.max, o.min, o.median, o.max, r.min, r.median, r.max, ratioText.c_str(),
            goal.c_str());
        std::fflush(stdout);
    }
};

// Runs anchor and own alternately `runs` times (anchor first, then own
// first, and so on), each returning its value.
inline void Alternate(int runs, const std::function<double()>& anchor, const std::function<double()>& own,
    std::vector<double>& anchorValues, std::vector<double>& ownValues)
{
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            anchorValues.push_back(anchor());
            ownValues.push_back(own());
        } else {
            ownValues.push_back(own());
            anchorValues.push_back(anchor());
        }
    }
}

// The number of runs: the first argument "--runs N" or QUENDRIX_BENCH_RUNS,
// at least 5.
inline int Runs()
{
    const char* env = std::getenv("QUENDRIX_BENCH_RUNS");
    int n = env ? std::atoi(env) : 5;
    return n < 5 ? 5 : n;
}

}  // namespace bench
