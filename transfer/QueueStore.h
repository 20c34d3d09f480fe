// CQueueStore: the download queue's file, written and read as text.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Estring.h"

// One waiting download as the file keeps it.
struct StoredDownload {
    Estring nick;
    Estring fileName;
    unsigned char md5[16] = {};
    int64_t size = 0;
    int32_t bitRate = 0;
    int32_t frequency = 0;
    int32_t length = 0;
    uint8_t linkSpeed = 0;
    Estring localName;
    Estring searchText;
    int32_t attempts = 0;
    Estring reason;
    int64_t bytesDone = 0;
    bool gaveUp = false;
    // The name came in UTF-8 and is asked for so again.
    bool utf8Name = false;
    // The user paused it: it waits for Resume, not for its turn.
    bool paused = false;
};

// What a file's text holds: the entries it could read, and the lines it
// could not, as they stood.
struct QueueStoreText {
    std::vector<StoredDownload> entries;
    std::vector<std::string> badLines;
};

// One entry a line, fields separated by tabs; a tab, line break, carriage
// return or backslash inside a field is written \t, \n, \r, \\. The first
// fourteen fields are those every version writes; the fifteenth, "1" when
// the name came in UTF-8, and the sixteenth, "1" when the user paused the
// download, are ones that older versions do not read (they take any line
// of fourteen fields or more, and take a paused download as waiting). The
// order of the lines is the order in which waiting downloads start. Parse and Format are pure:
// no file, no clock, no lock.
class CQueueStore {
public:
    static std::string Format(const std::vector<StoredDownload>& entries);
    // A line is read when it has the fourteen fields, a nick and a file
    // name, and numbers where numbers belong; empty lines are skipped.
    static QueueStoreText Parse(const std::string& text);

    // Writes the file beside and moves it over the old one, so that a
    // crash leaves the old file or the new. False when it could not.
    static bool Save(const std::string& path, const std::vector<StoredDownload>& entries);
    // Reads the file (none: no entries). Lines it cannot read are appended
    // to path + ".bad", so that nothing the user queued is lost unseen
    // when the file is next written; *badLines counts them.
    static std::vector<StoredDownload> Load(const std::string& path, int* badLines);
};
