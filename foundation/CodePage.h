// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"

// Network text travels in code page 1252. OutgoingTable maps the local code
// page to 1252, IncomingTable back; both are built once at start, before
// other threads exist, and only read afterwards.
extern unsigned char OutgoingTable[256];
extern unsigned char IncomingTable[256];

// Reads the locale's character set (setlocale, nl_langinfo(CODESET)). A
// single-byte set gets both tables built with iconv; UTF-8 leaves them the
// identity and switches ConvertText to character conversion.
void BuildCodePageTables();

// True when the local character set is UTF-8. The setter is for tests.
bool LocalCodePageIsUtf8();
void SetLocalCodePageUtf8(bool utf8);

// table[b] = the byte of "to" for the character that byte b is in "from";
// '?' where "to" lacks it; the identity when iconv knows neither set.
void BuildCodePageTable(unsigned char table[256], const char* fromCharset, const char* toCharset);
void BuildCodePageTable(unsigned char table[256], int fromCodePage, int toCodePage);

// Byte for byte through the table, so the length is kept. With a UTF-8 local
// set, OutgoingTable and IncomingTable instead mean OutgoingText and
// IncomingText below, and the length may change. IncomingTable always
// means IncomingText: text from the network may be UTF-8 whatever the
// local set.
Estring ConvertText(const unsigned char* table, const Estring& text);
// The same, changing the text itself: no copy when nothing changes.
void ConvertTextInPlace(const unsigned char* table, Estring& text);

// Many clients send UTF-8. Text that is valid UTF-8 and not plain ASCII is
// read as UTF-8 (*utf8 set), anything else as 1252, so that no text fails
// and every 1252 byte comes back out as it came in.
Estring IncomingText(const Estring& wire, bool* utf8 = nullptr);
// The same in place; plain ASCII is left as it is without a copy. True
// when the text was read as UTF-8.
bool IncomingTextInPlace(Estring& text);
// What goes out: 1252 when 1252 holds every character of the text, else
// the text in UTF-8 (a name 1252 cannot hold must still be asked for).
Estring OutgoingText(const Estring& local);
// The text in UTF-8: to send back a name that came in UTF-8 with the
// very bytes it was announced with.
Estring OutgoingUtf8Text(const Estring& local);

// True when every byte is plain ASCII: such text is the same in 1252, in
// UTF-8 and in the local set.
bool IsAsciiText(const Estring& text);
// True when the text is valid UTF-8 with at least one character beyond ASCII.
bool IsUtf8Text(const Estring& text);
// True when every character of the (local UTF-8) text has a byte in 1252;
// bytes that are not UTF-8 count as fitting, they go out unchanged.
bool FitsCp1252(const Estring& text);

// UTF-8 -> 1252: a character 1252 lacks becomes '?', a byte that is not valid
// UTF-8 passes unchanged.
Estring Utf8ToCp1252(const Estring& text);
// 1252 -> UTF-8; the five bytes 1252 leaves undefined become U+0081 etc., so
// every byte survives the round trip.
Estring Cp1252ToUtf8(const Estring& text);
