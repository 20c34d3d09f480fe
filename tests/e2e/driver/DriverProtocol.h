// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The line protocol of the test driver: a command is one line of words
// separated by blanks, a word may be double-quoted (\" and \\ inside); an
// answer is one line, "ok" or "ok " + value, or "err " + reason, where the
// value escapes backslash, line feed and tab as \\, \n and \t.

#include <string>
#include <vector>

namespace e2edriver {

// false when a quoted word is not closed.
bool SplitWords(const std::string& line, std::vector<std::string>& words);

std::string Escape(const std::string& text);
std::string Unescape(const std::string& text);

// Quotes a word for a command line when it needs it.
std::string Quote(const std::string& word);

}  // namespace e2edriver
