// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "foundation/Estring.h"

// Directories watched through the desktop's file-system notification: an
// entry that comes, goes or is renamed in one of them, or the directory
// itself going, reports that directory (POSIX path) to `changed` on the
// window thread, which must not wait there. Watch and Unwatch may be called
// from any thread and never wait for the window thread; make and destroy
// the watcher on the window thread.
class PMFileWatcher {
public:
    using Changed = std::function<void(const Estring& directory)>;

    explicit PMFileWatcher(Changed changed);
    ~PMFileWatcher();
    PMFileWatcher(const PMFileWatcher&) = delete;
    PMFileWatcher& operator=(const PMFileWatcher&) = delete;

    void Watch(const std::vector<Estring>& directories);
    void Unwatch(const std::vector<Estring>& directories);
    // Directories watched now; the window thread only.
    int Count() const;

private:
    struct State;
    std::shared_ptr<State> state;
};
