// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Screenshots of the app tests, each with what the test checks on it.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "toolkit/PMTypes.h"

namespace apptest {

// The lists the main window sizes to the notebook's pages.
const std::set<ULONG>& StretchedLists();
// The bars the main window keeps on top of a stretched list.
const std::set<ULONG>& BarsOnLists();

// The folder name for this run's pictures: "screenshots", or for a scaled
// run (QT_SCALE_FACTOR) "screenshots-2x" and the like, so that the runs at
// 1x and 2x, which may go at once, never write the same files.
std::string ScreenshotFolder();

// Saves the window as a picture at path and checks it: the picture has the
// window's size and more than a plain fill, every dialog shown has its
// controls where its template puts them, and every text fits its control.
::testing::AssertionResult Shoot(HWND hwnd, const std::string& path);

}  // namespace apptest
