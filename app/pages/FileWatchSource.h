// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "library/ShareWatch.h"
#include "toolkit/PMFileWatcher.h"

// The share watch's watcher: the window toolkit's file watcher.
class CFileWatchSource : public CShareWatchSource {
public:
    explicit CFileWatchSource(PMFileWatcher& fileWatcher) : watcher(fileWatcher) {}

    void Watch(const std::vector<Estring>& directories) override { watcher.Watch(directories); }
    void Unwatch(const std::vector<Estring>& directories) override { watcher.Unwatch(directories); }

private:
    PMFileWatcher& watcher;
};
