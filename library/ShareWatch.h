// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Estring.h"
#include "foundation/ThreadGroup.h"

class CNapsterServer;
class CShareWalkWindow;

// The file-system watcher as the share watch uses it: directories, as POSIX
// paths, to be told about (an entry that comes, goes or is renamed) or no
// longer. The watcher reports a change through CShareWatch::DirectoryChanged.
class CShareWatchSource {
public:
    virtual ~CShareWatchSource() = default;
    virtual void Watch(const std::vector<Estring>& directories) = 0;
    virtual void Unwatch(const std::vector<Estring>& directories) = 0;
};

// Keeps the server's list of our files in step with the share directories
// while logged in. A file that appears is announced (Add File, 100) once its
// size and time have rested for settleMs, so a copy still being written is
// not announced half done; one that goes is withdrawn (Remove File, 102); one
// that changes is withdrawn and announced again. New subdirectories are
// watched too, up to maxDirectories (the log says when more are left
// alone: their files are shared at the next login). Which files are offered is ShareableFile's choice, as for the
// walk; downloads in progress (".part") never are.
//
// Its own thread does the listing and the announcing: the watcher's calls
// and the page's never wait for the disk or the network.
class CShareWatch {
public:
    static constexpr int DefaultSettleMs = 1000;
    static constexpr int DefaultMaxDirectories = 4096;

    CShareWatch(CNapsterServer& session, CShareWalkWindow& window, CShareWatchSource& source,
        int settleMs = DefaultSettleMs, int maxDirectories = DefaultMaxDirectories);
    // Ends the thread; the watcher is told nothing more.
    ~CShareWatch();
    CShareWatch(const CShareWatch&) = delete;
    CShareWatch& operator=(const CShareWatch&) = delete;

    // Watches the share directories (as typed, ";"-separated) from now on;
    // what they hold now is taken as already dealt with by the walk that
    // went before. Replaces an earlier set. With afterRest, the set is taken
    // once no newer one came for settleMs (a setting being typed). Not
    // logged in, it only stops.
    void Start(const Estring& directories, bool recurse, bool afterRest = false);
    // Watches nothing any more (the connection went).
    void Stop();
    // Looks at every share directory again as if each had changed, and
    // tries again the files that could not be announced before.
    void Rescan();
    // Any thread: a watched directory (POSIX path) changed.
    void DirectoryChanged(const Estring& posixDirectory);

    // True when nothing asked for waits and no file waits to rest.
    bool Idle();
    // Directories handed to the watcher now.
    int WatchedCount();

private:
    struct FileState {
        uint64_t size = 0;
        int64_t modified = 0;  // nanoseconds
        bool operator!=(const FileState& other) const { return size != other.size || modified != other.modified; }
    };
    struct Resting {
        FileState state;
        uint32_t since = 0;
    };
    struct Directory {
        dev_t device = 0;
        ino_t inode = 0;
    };

    void Run();
    // The thread's work, outside the lock.
    void Clear();
    void Begin(const Estring& typed, bool recurse);
    void RescanAll();
    // Lists one directory and compares it with what was known of it; with
    // known set, what is there is taken as dealt with. New subdirectories go
    // to newDirectories when given, else they are added at once.
    void Scan(const std::string& directory, bool known, std::vector<std::string>* newDirectories = nullptr);
    // The directory and, with recurse, those below it.
    void AddDirectory(const std::string& directory, bool known);
    void DropDirectory(const std::string& directory);
    void Vanished(const std::string& path);
    // Lists again the directories handed to the watcher a while ago.
    void Recheck(bool started);
    void Settle();
    void Rested(const std::string& path, const FileState& state);
    void Announce(const std::string& path);
    // A media file other than MP3, when the user shares them.
    void AnnounceMedia(const std::string& path);
    void Withdraw(const std::string& path);
    void Flush();

    CNapsterServer& session;
    CShareWalkWindow& window;
    CShareWatchSource& source;
    const int settleMs;
    const int maxDirectories;

    std::mutex guard;
    std::condition_variable changed;
    // Asked for, under guard.
    std::set<std::string> dirty;  // drive-form paths
    bool startAsked = false, stopAsked = false, rescanAsked = false;
    Estring askedDirectories;
    bool askedRecurse = false;
    bool startAfterRest = false;
    uint64_t startGeneration = 0;
    bool working = false;
    size_t restingCount = 0;  // files resting and directories to list again
    int watchedCount = 0;
    bool threadStarted = false;

    // The thread's own: the share directories, every directory watched
    // below them, the files seen and those resting, all by drive-form path.
    std::vector<std::string> roots;
    bool recurse = false;
    std::map<std::string, Directory> directories;
    std::set<std::pair<dev_t, ino_t>> identities;
    int handed = 0;
    std::map<std::string, FileState> files;
    std::map<std::string, Resting> resting;
    std::vector<Estring> toWatch, toUnwatch;
    std::vector<std::string> justWatched, recheck;
    uint32_t recheckSince = 0;
    bool boundNoted = false;
    bool countChanged = false;

    // Last, so that the thread is gone before anything it uses.
    CThreadGroup thread;
};
