// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "library/Digest.h"

class StdFile;

// Bytes hashed for a signature, from the first frame sync on.
constexpr int SignatureLength = 300032;

// The Napster signature of an MP3 file: MD5 over the SignatureLength bytes
// that start at the first frame sync after an optional ID3v2 tag. A file with
// fewer bytes there is hashed over the bytes present; one with none at all
// fails with end of file. On false the file's error field holds the reason.
// Moves the file position.
bool FileSignature(StdFile& file, Digest& digest);

// MD5 over the SignatureLength bytes from the file's position on (fewer when
// the file ends first). False on a read error, with it in error; read holds
// the bytes hashed. Moves the file position.
bool SignatureFromHere(StdFile& file, Digest& digest, int& error, int& read);
