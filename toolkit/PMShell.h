// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The desktop's services the pages use: the clipboard and the file manager.

// Puts the text on the clipboard; false when there is none.
bool PMCopyText(const char* text);
// Shows the folder (a POSIX path) in the desktop's file manager; false when
// it cannot be asked to.
bool PMOpenFolder(const char* posixPath);
// Tests: PMOpenFolder asks this instead of the desktop and returns its
// answer (null: the desktop again).
void PMSetOpenFolderHook(bool (*hook)(const char* posixPath));
