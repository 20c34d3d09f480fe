// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Private to the toolkit. Window texts are bytes of the process code page,
// which on a UTF-8 locale is UTF-8.

#include <QString>

#include <string>

#include "foundation/Estring.h"

namespace pmq {

inline QString ToQ(const char* text) { return text ? QString::fromUtf8(text) : QString(); }
inline QString ToQ(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string FromQ(const QString& text) { return text.toUtf8().toStdString(); }

// At most maxBytes bytes, never ending inside a UTF-8 sequence.
std::string CutBytes(const std::string& text, size_t maxBytes);
// At most maxChars characters.
QString CutChars(const QString& text, int maxChars);

// "~File" marks F as the mnemonic in PM; Qt writes "&File".
QString Mnemonic(const char* pmText);
// PM text without its mnemonic marker.
QString WithoutMnemonic(const char* pmText);

}  // namespace pmq
