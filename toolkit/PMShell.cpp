// The clipboard and the file manager.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMShell.h"

#include <atomic>

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

// Passes text to the clipboard and folder paths to the desktop, both decoded from the local 8-bit
// encoding; Qt is called directly on the caller's thread, which should be the GUI thread.
bool PMCopyText(const char* text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(QString::fromLocal8Bit(text));
    return true;
}

namespace {
std::atomic<bool (*)(const char*)> openFolderHook{nullptr};
}  // namespace

void PMSetOpenFolderHook(bool (*hook)(const char* posixPath)) { openFolderHook = hook; }

bool PMOpenFolder(const char* posixPath)
{
    if (auto hook = openFolderHook.load())
        return hook(posixPath);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromLocal8Bit(posixPath)));
}
