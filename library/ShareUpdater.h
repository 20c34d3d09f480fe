// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "foundation/Estring.h"
#include "foundation/ThreadGroup.h"

class CNapsterServer;
class CShareWalkWindow;

// True when the shared path (canonical, as the shared list holds it) lies in
// one of the directories (canonical), directly or, with recurse, below.
bool InShareDirectories(const Estring& path, const std::vector<Estring>& directories, bool recurse);
// The share directories of the ";"-separated setting, trimmed and made
// canonical; those that are not valid paths are left out.
std::vector<Estring> ShareDirectoryList(const Estring& typed);

// Keeps what is shared in step with the share directories while logged in.
// A change takes the files that are no longer in any share directory out of
// the session's shared list at once, so that no upload of them starts from
// then on, and tells the server (Remove File, 102, for each). Once the
// setting has rested for settleMs, its own thread walks the directories and
// announces the files that are not shared yet (Add File, 100); a newer change
// ends a walk early and starts another.
class CShareUpdater {
public:
    CShareUpdater(CNapsterServer& session, CShareWalkWindow& window, int settleMs = 1000);
    // Ends a walk at its next entry and waits for the thread.
    ~CShareUpdater();
    CShareUpdater(const CShareUpdater&) = delete;
    CShareUpdater& operator=(const CShareUpdater&) = delete;

    // The setting changed (directories as typed). Does nothing while not
    // logged in: the next login walks the directories anyway. Never waits
    // for the network or the disk.
    void Change(const Estring& directories, bool recurse);
    // True when every change so far has been dealt with.
    bool Idle();

private:
    void Run();
    // Unshares what lies outside the directories; returns the paths.
    std::vector<Estring> Unshare(const std::vector<Estring>& directories, bool recurse);
    void TellRemoved(const std::vector<Estring>& paths);

    CNapsterServer& session;
    CShareWalkWindow& window;
    const int settleMs;

    std::mutex guard;
    std::condition_variable changed;
    Estring directories;  // under guard, as are the four below
    bool recurse = false;
    uint64_t generation = 0;
    uint64_t finished = 0;         // the generation last walked to its end
    std::vector<Estring> removed;  // not yet told to the server
    bool threadStarted = false;
    // Last, so that the thread is gone before anything it uses.
    CThreadGroup thread;
};
