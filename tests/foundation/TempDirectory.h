// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TempDirectory.h"

// A fresh directory under the system's temp directory, removed afterwards.
class TempDirectory {
public:
    TempDirectory() { path = testsupport::MakeTempDirectory("quendrix-files").string(); }
    ~TempDirectory() { testsupport::RemoveTempDirectory(path); }
    std::string File(const std::string& name) const { return path + "/" + name; }
    void Write(const std::string& name, const std::string& content) const
    {
        // The unnamed stream is closed at the end of this statement, so the content is in the file
        // when Write returns.
        std::ofstream(File(name), std::ios::binary) << content;
    }
    std::string ReadBack(const std::string& name) const
    {
        std::ifstream in(File(name), std::ios::binary);
        // A file that cannot be opened reads as an empty string, so a missing file looks like an
        // empty one here.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string path;
};
