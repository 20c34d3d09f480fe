// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>

#include "foundation/Estring.h"

inline constexpr const char* SecretKeyFileName = "Quendrix.key";
inline constexpr size_t SecretKeySize = 32;  // crypto_secretbox_KEYBYTES

// configDir + "Quendrix.key"; configDir ends with "/".
Estring SecretKeyFilePath(const char* configDir);
// The same in ConfigDirectory().
Estring SecretKeyFilePath();

// Reads the key from path. A file that is not a regular file of exactly
// SecretKeySize bytes is refused: it is not ours, or was cut short.
bool ReadSecretKey(const char* path, unsigned char (&key)[SecretKeySize]);

// Why passwords sealed with the key at path cannot be opened, in a
// sentence for the user: the file is missing, is damaged, or holds another
// key than the one they were sealed with.
Estring SecretKeyProblem(const char* path);

// Reads the key, or when there is no file yet makes a random one and writes
// it owner-only (0600), its directory owner-only (0700). The file appears
// whole or not at all, and a key another instance wrote first wins.
bool ReadOrCreateSecretKey(const char* path, unsigned char (&key)[SecretKeySize]);
