// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>

// All of size bytes to or from a descriptor, going on after an interruption
// or a short transfer; false on an error or an early end of file.
bool WriteWhole(int fd, const void* data, size_t size);
bool ReadWhole(int fd, void* data, size_t size);
