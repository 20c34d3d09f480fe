// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>
#include <vector>

#include "foundation/Estring.h"
#include "toolkit/PMTypes.h"

// A modal folder chooser owned by owner's window, opened at start: the
// directory chosen, or empty when the user cancelled. Window thread only.
Estring PMFolderDialog(HWND owner, const char* caption, const Estring& start);

// For tests: in automatic mode no dialog is shown; each call is recorded
// (its caption and start) and answered with answer (empty: cancelled).
struct PMFolderDialogRecord {
    std::string caption;
    std::string start;
};
void PMSetFolderDialogAutoAnswer(bool automatic, const std::string& answer = std::string());
std::vector<PMFolderDialogRecord> PMTakeFolderDialogRecords();
