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
// set, OutgoingTable and IncomingTable instead mean UTF-8 -> 1252 and
// 1252 -> UTF-8, and the length may change.
Estring ConvertText(const unsigned char* table, const Estring& text);
// The same, changing the text itself: no copy when nothing changes.
void ConvertTextInPlace(const unsigned char* table, Estring& text);

// UTF-8 -> 1252: a character 1252 lacks becomes '?', a byte that is not valid
// UTF-8 passes unchanged.
Estring Utf8ToCp1252(const Estring& text);
// 1252 -> UTF-8; the five bytes 1252 leaves undefined become U+0081 etc., so
// every byte survives the round trip.
Estring Cp1252ToUtf8(const Estring& text);
