// Walking the share directories and announcing their MP3 files.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "library/ShareList.h"

#include <sys/stat.h>

#include <memory>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/Paths.h"
#include "foundation/StdDirectory.h"
#include "library/MediaAnnounce.h"
#include "library/ShareAnnounce.h"
#include "library/ShareWalkWindow.h"
#include "library/ShareableFile.h"
#include "protocol/MediaType.h"
#include "protocol/NapsterServer.h"

namespace {

// Files of every attribute and subdirectories.
constexpr int EveryEntry = 0x37;

Estring Join(const Estring& directory, const char* name)
{
    Estring path = directory;
    if (path.Length() == 0 || path.CharAt(path.Length() - 1) != '\\')
        path += '\\';
    path += name;
    return path;
}

// The status cell is a call to the window thread: a large share would pay
// one per entry. It is shown this often at most, and once at the end.
constexpr uint32_t CellIntervalMs = 250;

// One directory being listed. The levels live on the heap, not on the
// login thread's small stack, so deep trees cost no stack.
struct Level {
    Estring directory;
    std::unique_ptr<StdDirectory> listing;
    int found = 0;
    bool identified = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool inChild = false;  // the current entry is a subdirectory being walked
};

class CShareWalk {
public:
    CShareWalk(CNapsterServer& server, CShareWalkWindow& shareWindow, bool recurseDirectories,
        std::function<bool()> stopWalk = nullptr)
        : session(server),
          window(shareWindow),
          recurse(recurseDirectories),
          stop(std::move(stopWalk)),
          media(server.Settings().shareMedia)
    {
    }

    bool Run(const Estring& root);
    // MP3 files left out for their size.
    int TooSmall() const { return tooSmall; }

private:
    // False when the directory is already being walked further up: listing
    // links follow them, and a link back to an ancestor would never end.
    bool Enter(const Estring& directory);
    // After each entry: shows the count when the last showing is old enough.
    void EntryDone();
    void ShowCount();
    // A media file other than MP3; false when the walk must end.
    bool AddMedia(const Estring& path);

    CNapsterServer& session;
    CShareWalkWindow& window;
    bool recurse;
    // Set for a walk after a change: it announces only what is not shared yet.
    std::function<bool()> stop;
    std::vector<Level> levels;
    // Media files other than MP3 are shared: on in the settings, and not
    // refused by the server.
    bool media;
    bool unshown = false;  // entries walked since the cell last showed the count
    bool everShown = false;
    uint32_t shownAt = 0;
    int tooSmall = 0;
};

bool CShareWalk::AddMedia(const Estring& path)
{
    Estring canonical = path;
    if (stop && MakeFullPath(canonical) == 0 && session.IsShared(canonical))
        return true;
    Estring full = path;
    Estring error;
    bool refused = false;
    if (AddMediaFile(session, full, error, refused)) {
        window.SetSharedCount(window.SharedCount() + 1);
        return true;
    }
    if (refused) {
        media = false;
        return true;
    }
    // The connection went: the window tells the user, and the walk ends.
    if (!session.IsConnected() || window.Status() == ShareStatusDisconnected)
        return false;
    // One file that cannot be read costs only itself.
    Estring shown = DrivePathToPosix(full.Text());
    session.ServerLog().Add("Not shared: " + (shown.Length() ? shown : full) + ": " + error);
    return true;
}

bool CShareWalk::Enter(const Estring& directory)
{
    Level level;
    level.directory = directory;
    struct stat info {};
    const Estring posix = DrivePathToPosix(directory.Text());
    if (posix.Length() && stat(posix.Text(), &info) == 0) {
        for (const Level& outer : levels)
            if (outer.identified && outer.device == info.st_dev && outer.inode == info.st_ino)
                return false;
        level.identified = true;
        level.device = info.st_dev;
        level.inode = info.st_ino;
    }
    level.listing = std::make_unique<StdDirectory>(directory.Text());
    level.found = level.listing->FindFirst("*", EveryEntry);
    levels.push_back(std::move(level));
    return true;
}

void CShareWalk::ShowCount()
{
    window.SetSharedCell("Shared: " + FromInt(window.SharedCount()));
    unshown = false;
    everShown = true;
    shownAt = MilliSeconds();
}

void CShareWalk::EntryDone()
{
    unshown = true;
    if (!everShown || MilliSeconds() - shownAt >= CellIntervalMs)
        ShowCount();
}

bool CShareWalk::Run(const Estring& root)
{
    bool goOn = true;
    Enter(root);
    while (!levels.empty()) {
        if (stop && stop())
            return false;
        Level& level = levels.back();
        if (level.inChild) {
            // Back from a subdirectory: finish its entry as the parent's own.
            level.inChild = false;
            if (goOn) {
                EntryDone();
                level.found = level.listing->FindNext();
            }
        }
        if (level.found != 0 || !goOn) {
            levels.pop_back();
            continue;
        }

        const DirEntry& entry = level.listing->entry;
        if (entry.attributes & AttrDirectory) {
            if (recurse && entry.name[0] != '.') {
                level.inChild = true;
                const Estring child = Join(level.directory, entry.name);
                // level is not used again in this round: Enter may move it.
                if (Enter(child))
                    continue;
                levels.back().inChild = false;
            }
        } else if (const ShareVerdict verdict = ShareableFile(entry.name, entry.size);
                   verdict == ShareVerdict::TooSmall) {
            ++tooSmall;
        } else if (verdict == ShareVerdict::Share) {
            Estring path = Join(level.directory, entry.name);
            Estring error;
            Estring payload;
            Estring canonical = path;
            if (stop && MakeFullPath(canonical) == 0 && session.IsShared(canonical)) {
                // Announced before the change; nothing to say again.
            } else if (!AddFilePayload(path, payload, error)) {
                // One file that cannot be read as MP3 costs only itself.
                Estring shown = DrivePathToPosix(path.Text());
                session.ServerLog().Add("Not shared: " + (shown.Length() ? shown : path) + ": " + error);
            } else if (SendAddFile(session, path, payload, error)) {
                window.SetSharedCount(window.SharedCount() + 1);
            } else if (window.Status() == ShareStatusDisconnected) {
                return false;
            } else {
                window.ShowMessageBox(ShareListErrorCaption, path + ": " + error, ShareBoxOk | ShareBoxError);
                goOn = false;
            }
        } else if (media && MediaContentType(entry.name) != nullptr) {
            if (!AddMedia(Join(level.directory, entry.name)))
                return false;
        }

        Level& current = levels.back();
        if (goOn) {
            EntryDone();
            current.found = current.listing->FindNext();
        }
    }
    if (unshown && goOn)
        ShowCount();
    return goOn;
}

// The log says how many files were left out for their size, naming the
// directory as the user writes it.
void NoteTooSmall(CNapsterServer& session, int count, const Estring& directory)
{
    if (count == 0)
        return;
    const Estring shown = DrivePathToPosix(directory.Text());
    session.ServerLog().Add(TooSmallNote(count, shown.Length() ? shown : directory));
}

}  // namespace

bool UploadShareList(CNapsterServer& session, CShareWalkWindow& window, bool recurse, const Estring& directory)
{
    if (directory.Length() == 0)
        return true;
    Estring full = directory;
    if (MakeFullPath(full) != 0) {
        window.ShowMessageBox(InvalidShareDirectoryCaption, "This is not a valid directory path: " + full,
            ShareBoxOk | ShareBoxError);
        return false;
    }
    CShareWalk walk(session, window, recurse);
    const bool goOn = walk.Run(full);
    NoteTooSmall(session, walk.TooSmall(), full);
    return goOn;
}

bool AnnounceNewShares(CNapsterServer& session, CShareWalkWindow& window, bool recurse, const Estring& directory,
    const std::function<bool()>& stop)
{
    Estring full = directory;
    if (full.Length() == 0 || MakeFullPath(full) != 0)
        return true;
    CShareWalk walk(
        session, window, recurse, stop ? stop : [] { return false; });
    const bool goOn = walk.Run(full);
    NoteTooSmall(session, walk.TooSmall(), full);
    return goOn;
}

void UploadShareDirectories(CNapsterServer& session, CShareWalkWindow& window, bool recurse, const Estring& typed,
    const std::function<bool()>& stop)
{
    Estring rest = typed.Trim();
    while (rest.Length() > 0 && !stop()) {
        int semicolon = rest.Find(';');
        Estring directory = (semicolon < 0 ? rest : rest.Left(semicolon)).Trim();
        rest = semicolon < 0 ? Estring() : rest.Mid(semicolon + 1);
        if (!UploadShareList(session, window, recurse, directory))
            break;
    }
}
