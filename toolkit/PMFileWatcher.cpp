// Watching directories through Qt's file-system watcher.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMFileWatcher.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QStringList>

#include <utility>

#include "toolkit/internal/GuiThread.h"

using namespace pmq;

// Shared with the calls posted to the window thread: one that arrives after
// the watcher went finds no watcher and does nothing.
struct PMFileWatcher::State {
    QFileSystemWatcher* watcher = nullptr;  // the window thread's
};

namespace {

QStringList Paths(const std::vector<Estring>& directories)
{
    QStringList paths;
    for (const Estring& directory : directories)
        paths << QFile::decodeName(directory.Text());
    return paths;
}

}  // namespace

PMFileWatcher::PMFileWatcher(Changed changed) : state(std::make_shared<State>())
{
    RunOnGui([&] {
        state->watcher = new QFileSystemWatcher();
        QObject::connect(state->watcher, &QFileSystemWatcher::directoryChanged, state->watcher,
            [changed = std::move(changed)](
                const QString& path) { changed(Estring(QFile::encodeName(path).constData())); });
    });
}

PMFileWatcher::~PMFileWatcher()
{
    RunOnGui([&] {
        delete state->watcher;
        state->watcher = nullptr;
    });
}

void PMFileWatcher::Watch(const std::vector<Estring>& directories)
{
    // Posted: the caller may be a worker the window thread is waiting for.
    PostToGui([state = state, paths = Paths(directories)] {
        if (state->watcher)
            state->watcher->addPaths(paths);
    });
}

void PMFileWatcher::Unwatch(const std::vector<Estring>& directories)
{
    PostToGui([state = state, paths = Paths(directories)] {
        if (state->watcher)
            state->watcher->removePaths(paths);
    });
}

int PMFileWatcher::Count() const { return state->watcher ? static_cast<int>(state->watcher->directories().size()) : 0; }
