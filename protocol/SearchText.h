// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"
#include "protocol/SearchPayload.h"

// Reads the conditions a user may type among the words of a search and
// returns the words that are left, the text as typed when there are none:
//   -word               the file name must not hold the word
//   br>=192 bitrate<256 bit rate in kbit/s
//   freq=44100 freq>=44.1k
//   size>3MB size<=700k (k, M, G: 1024-fold; plain bytes)
//   len<300 len>=4:00 duration<10m (seconds; m:ss; m minutes)
//   type:video          mp3, audio, video, application, image, text, any
// Comparisons are >=, <=, >, < and =; the server knows only "AT LEAST",
// "AT BEST" and "EQUAL TO", so > and < move the number by one. A word that
// looks like none of these (a lone "-", "size>big") stays a word.
Estring ReadSearchText(const Estring& text, SearchConditions& conditions);
