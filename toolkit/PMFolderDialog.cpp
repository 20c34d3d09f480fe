// The folder chooser over the toolkit's file dialog, and its test answers.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMFolderDialog.h"

#include <QFileDialog>
#include <QWidget>
#include <mutex>
#include <utility>

#include "toolkit/internal/HandleTable.h"
#include "toolkit/internal/Text.h"

namespace {

std::mutex autoMutex;
bool automatic = false;
std::string autoAnswer;
std::vector<PMFolderDialogRecord> records;

}  // namespace

Estring PMFolderDialog(HWND owner, const char* caption, const Estring& start)
{
    {
        std::lock_guard lock(autoMutex);
        if (automatic) {
            records.push_back({caption ? caption : "", start.Text()});
            return autoAnswer.c_str();
        }
    }
    QWidget* ownerWidget = (owner && owner != HWND_DESKTOP) ? pmq::Widget(owner) : nullptr;
    QWidget* parent = ownerWidget ? ownerWidget->window() : nullptr;
    QString chosen = QFileDialog::getExistingDirectory(parent, pmq::ToQ(caption), pmq::ToQ(start.Text()));
    return pmq::FromQ(chosen).c_str();
}

void PMSetFolderDialogAutoAnswer(bool on, const std::string& answer)
{
    std::lock_guard lock(autoMutex);
    automatic = on;
    autoAnswer = answer;
}

std::vector<PMFolderDialogRecord> PMTakeFolderDialogRecords()
{
    std::lock_guard lock(autoMutex);
    return std::exchange(records, {});
}
