// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <vector>

#include "protocol/RemoteFile.h"

// One file as several users offer it: the positions in a result list of
// its sources, in arrival order.
struct ResultGroup {
    std::vector<int> members;
};

// The results grouped as the same file: the same size and the same
// signature where a result has one; without a signature, the same last
// name part (letter case ignored) and size. Groups come in the order of
// their first result.
std::vector<ResultGroup> GroupResults(const RemoteFileList& list);
