// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/Estring.h"
#include "foundation/MutexSem.h"

// The settings that many threads read and only the main thread changes
// (the Configuration page and the settings load). One object for the run,
// ProcessSettings().
class CProcessSettings {
public:
    static constexpr int32_t DefaultMaxUploads = 5;
    static constexpr int32_t DefaultListenPort = 6699;

    // A copy taken under the lock: a download thread never sees a half
    // replaced text. Ends with a backslash unless empty.
    Estring DownloadDirectory() const;
    // Stores the text, appending a backslash when it is not empty and does
    // not already end in one.
    void SetDownloadDirectory(const char* directory);
    // The text SetDownloadDirectory stores for the directory.
    static Estring DownloadDirectoryForm(const char* directory);

    int32_t MaxUploads() const { return maxUploads.load(std::memory_order_relaxed); }
    void SetMaxUploads(int32_t n) { maxUploads.store(n, std::memory_order_relaxed); }
    int32_t ListenPort() const { return listenPort.load(std::memory_order_relaxed); }
    void SetListenPort(int32_t port) { listenPort.store(port, std::memory_order_relaxed); }
    bool Firewalled() const { return firewalled.load(std::memory_order_relaxed); }
    void SetFirewalled(bool on) { firewalled.store(on, std::memory_order_relaxed); }

    // The server given on the command line for this run: it takes the place
    // of the chosen account's server. Empty when none was given.
    Estring ServerOverride() const;
    void SetServerOverride(const char* server);

    // Back to the built-in defaults (tests, and a run without a profile).
    void Reset();

    // The transfer limits of the Configuration page, copied to the transfer
    // settings: downloads at once in total and per user (0: no limit),
    // uploads per user (0: as many as the total), the attempts of a queued
    // download (0: no end), and the rate caps in KB/s (0: none).
    std::atomic<int32_t> maxDownloads{10};
    std::atomic<int32_t> maxDownloadsPerUser{3};
    std::atomic<int32_t> maxUploadsPerUser{0};
    std::atomic<int32_t> retryLimit{20};
    std::atomic<int32_t> uploadRateKBps{0};
    std::atomic<int32_t> downloadRateKBps{0};
    // The first retry pause of a queued download in seconds: read from the
    // profile when it is there (tests shorten it), never written.
    std::atomic<int32_t> retryPauseSeconds{30};

private:
    mutable MutexSem downloadLock;
    Estring downloadDirectory;
    Estring serverOverride;  // under downloadLock as well
    std::atomic<int32_t> maxUploads{DefaultMaxUploads};
    std::atomic<int32_t> listenPort{DefaultListenPort};
    std::atomic<bool> firewalled{false};
};

CProcessSettings& ProcessSettings();
