// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Private to the toolkit. The profile's file format: a plain INI text that
// users may edit, read and written through QSettings with rules of our own.
//
// Every text value stands in the file exactly as it is, after "key=" up to
// the end of the line (blanks around it are not part of it): no quotes,
// escapes, lists or comments inside a value, so "127.0.0.1:8875,ann,pw",
// "/tmp/a;/tmp/b" and "C:\tmp\new" read back as written. Binary values are
// "@ByteArray(...)" with each byte as \xHH. Names are written as they are;
// "%", "=" and characters that would break the line are %HH.
//
// Files written before with QSettings' own INI rules carry no marker line:
// there a value is read the old way when it is exactly what those rules
// would have written for its decoded text (so "C:\\MP3" is C:\MP3), and as
// written otherwise (a value typed by hand).

#include <QSettings>
#include <QString>

namespace pmq {

QSettings::Format ProfileFormat();

// The first line of every file written in this format.
QByteArray ProfileHeader();

// How the lines of a profile file read: good lines are sections and
// "name=value" lines; bad ones are what no profile writer makes (a line
// without "=", a NUL, a control character, bytes that are not UTF-8).
// Blank and comment lines are neither.
struct ProfileTextCheck {
    int goodLines = 0;
    int badLines = 0;
    int firstBadLine = 0;  // 1-based, 0 when none
};
ProfileTextCheck CheckProfileText(const QByteArray& bytes);
// The text without its bad lines; the rest stays byte for byte.
QByteArray WithoutBadLines(const QByteArray& bytes);

// Names as QSettings paths: "/" and "\" would split a name into groups.
QString EscapeProfileName(const char* name);
QString UnescapeProfileName(const QString& name);

}  // namespace pmq
