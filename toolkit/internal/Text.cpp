// Texts for widgets: cutting to a room, mnemonics.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/internal/Text.h"

namespace pmq {

// Cuts texts without splitting a character, and turns the first "~" into Qt's "&" or removes it;
// later ones stay as text.
std::string CutBytes(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    size_t n = maxBytes;
    // Steps back while the first byte dropped continues a character: "aé" cut to 2 bytes gives
    // "a".
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

QString CutChars(const QString& text, int maxChars)
{
    if (maxChars < 0 || text.size() <= maxChars)
        return text;
    qsizetype n = maxChars;
    // A high surrogate without its partner is half a character.
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

QString Mnemonic(const char* pmText)
{
    QString in = ToQ(pmText);
    QString out;
    bool marked = false;
    for (QChar c : in) {
        // Qt would take a single "&" as a marker: "~R&D" becomes "&R&&D".
        if (c == '&')
            out += "&&";
        else if (c == '~' && !marked) {
            out += '&';
            marked = true;
        } else
            out += c;
    }
    return out;
}

QString WithoutMnemonic(const char* pmText)
{
    QString s = ToQ(pmText);
    qsizetype i = s.indexOf('~');
    if (i >= 0)
        s.remove(i, 1);
    return s;
}

}  // namespace pmq
