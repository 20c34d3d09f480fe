// The profile file's own format: values kept as written.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/internal/ProfileFormat.h"

#include <QByteArrayView>
#include <QIODevice>
#include <QList>
#include <QStringList>
#include <QUtf8StringView>

#include <optional>

namespace pmq {
namespace {

// A QSettings format is registered here, with Read and Write converting between the file's text
// and the settings map. Read tells two kinds of file apart by the first line that is not blank:
// with the marker, values are taken as they stand; without it, the older quoting and escape rules
// apply. Write produces only the marked kind, so an old file changes over when it is next saved.
// Map keys have the form group/key, with slashes inside a name escaped by EscapeProfileName.
const char* const Marker = "; Quendrix profile: every value stands as written, up to the end of its line";

bool IsHex(QChar c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// %HH and %UHHHH, as both kinds of file write them.
QString DecodeName(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        // "%U20AC" becomes the one character U+20AC. If no number follows, the text is tried as
        // %HH and otherwise kept as it is.
        if (c == '%' && i + 5 < text.size() && text[i + 1] == 'U') {
            bool ok = false;
            uint code = text.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 5;
                continue;
            }
        }
        if (c == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2])) {
            out += QChar(char16_t(text.mid(i + 1, 2).toUInt(nullptr, 16)));
            i += 2;
            continue;
        }
        out += c;
    }
    return out;
}

// Escapes what Read would take for syntax, so that DecodeName gives the name back: "a=b" is
// written as "a%3Db".
QString EncodeName(const QString& name)
{
    QString out;
    for (int i = 0; i < name.size(); ++i) {
        QChar c = name[i];
        // Read trims names, so a space at either end would be lost.
        bool edge = (i == 0 || i == name.size() - 1) && c == ' ';
        // At the start of a line these would make it a group header or a comment.
        bool opener = i == 0 && (c == '[' || c == ';' || c == '#');
        if (c == '%' || c == '=' || c == ']' || c.unicode() < 0x20 || c.unicode() == 0x7F || edge || opener)
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QChar('0')).toUpper();
        else
            out += c;
    }
    return out;
}

// The old rules' reading of one value: quotes, backslash escapes, ";"
// starting a comment and "," separating list items. Nothing when the text
// is a list (it is then not one of ours: the program wrote no lists).
std::optional<QString> OldUnescape(const QString& text)
{
    QString out;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && c == ';')
            break;
        if (!quoted && c == ',')
            return std::nullopt;
        // A backslash that ends the text has nothing to escape and is kept.
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        QChar e = text[++i];
        switch (e.unicode()) {
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case 'x': {
            uint code = 0;
            int digits = 0;
            // Takes up to four digits: "\x41" is "A". A hex digit that follows as plain text would
            // be swallowed too, which is why OldEscape escapes it.
            while (i + 1 < text.size() && IsHex(text[i + 1]) && digits < 4) {
                code = code * 16 + QString(text[++i]).toUInt(nullptr, 16);
                ++digits;
            }
            out += QChar(char16_t(code));
            break;
        }
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7': {
            uint code = e.unicode() - '0';
            // Up to three octal digits in all: "\101" is 64 + 1 = 65, "A".
            for (int k = 0; k < 2 && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7'; ++k)
                code = code * 8 + (text[++i].unicode() - '0');
            out += QChar(char16_t(code));
            break;
        }
        default: out += e; break;
        }
    }
    return out;
}

// What the old rules wrote for a text: the inverse of OldUnescape.
QString OldEscape(const QString& text, bool bytes)
{
    QString out;
    bool needsQuotes = false;
    bool hexNext = false;
    for (QChar c : text) {
        uint ch = c.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        // After a numeric escape, a hex digit would be read as part of it. Character 1 followed by
        // "ab" is therefore written "\x1\x61\x62"; hexNext stays set through the whole run of
        // digits.
        if (hexNext && IsHex(c)) {
            out += QStringLiteral("\\x%1").arg(ch, 0, 16);
            continue;
        }
        hexNext = false;
        switch (ch) {
        case 0:
            out += "\\0";
            hexNext = true;
            break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            // In byte arrays the values from 0x7F up are escaped as well; in plain text they stand
            // as characters.
            if (ch <= 0x1F || (bytes && ch >= 0x7F)) {
                out += QStringLiteral("\\x%1").arg(ch, 0, 16);
                hexNext = true;
            } else {
                out += c;
            }
        }
    }
    // Outside quotes ";" and "," have a meaning, and spaces at the ends would be trimmed.
    if (needsQuotes || out.startsWith(' ') || out.endsWith(' '))
        out = '"' + out + '"';
    return out;
}

bool IsBytesText(const QString& text) { return text.startsWith("@ByteArray(") && text.endsWith(')'); }

QByteArray BytesOf(const QString& inner)
{
    QByteArray bytes;
    for (QChar c : inner)
        bytes.append(char(c.unicode() & 0xFF));
    return bytes;
}

// One value as the file has it, in a file of the old kind.
QVariant OldValue(const QString& raw)
{
    std::optional<QString> text = OldUnescape(raw);
    if (text) {
        // Escaping the text again must give exactly what the file has; only then was it written by
        // the old rules. "C:\data" unescapes to "C:data", which does not match, so it is kept as
        // typed. The 11 is the length of "@ByteArray(", the 12 adds the closing bracket.
        if (IsBytesText(*text) && OldEscape(*text, true) == raw)
            return BytesOf(text->mid(11, text->size() - 12));
        // A leading "@" was doubled in the file to tell it from the "@ByteArray(" form; one is
        // taken off.
        QString plain = text->startsWith("@@") ? text->mid(1) : *text;
        if (!IsBytesText(*text) && OldEscape(*text, false) == raw)
            return plain;
    }
    return raw;  // typed by hand: as it stands
}

QVariant NewValue(const QString& raw)
{
    if (IsBytesText(raw)) {
        // Byte arrays are the one kind of value with escapes in a marked file; they are read back
        // from the form that Bytes writes.
        std::optional<QString> text = OldUnescape(raw);
        if (text && IsBytesText(*text))
            return BytesOf(text->mid(11, text->size() - 12));
    }
    return raw;
}

enum class LineKind { Blank, Good, Bad };

// One line of the file, without its line feed.
LineKind KindOf(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    for (char c : line)
        if (c == '\0' || (uchar(c) < 0x20 && c != '\t') || c == 0x7F)
            return LineKind::Bad;
    if (!QUtf8StringView(line).isValidUtf8())
        return LineKind::Bad;
    QString t = QString::fromUtf8(line).trimmed();
    if (t.isEmpty() || t.startsWith(';') || t.startsWith('#'))
        return LineKind::Blank;
    if (t.startsWith('[') && t.endsWith(']'))
        return LineKind::Good;
    return t.indexOf('=') > 0 ? LineKind::Good : LineKind::Bad;
}

// The file's lines; a byte-order mark some editors put first is no part of them.
QList<QByteArrayView> LinesOf(const QByteArray& bytes)
{
    QByteArrayView all(bytes);
    if (all.startsWith("\xEF\xBB\xBF"))
        all = all.sliced(3);
    QList<QByteArrayView> lines;
    while (!all.isEmpty()) {
        qsizetype nl = all.indexOf('\n');
        lines.append(nl < 0 ? all : all.first(nl));
        all = nl < 0 ? QByteArrayView() : all.sliced(nl + 1);
    }
    return lines;
}

bool Read(QIODevice& device, QSettings::SettingsMap& map)
{
    // Lines no writer makes are left out: a damaged line must not become a
    // key (the program tells the user of them before the file is opened).
    const QByteArray bytes = device.readAll();
    QStringList lines;
    for (QByteArrayView line : LinesOf(bytes))
        if (KindOf(line) != LineKind::Bad)
            lines.append(QString::fromUtf8(line));
    bool ours = false;
    for (const QString& line : lines) {
        QString t = line.trimmed();
        if (t.isEmpty())
            continue;
        ours = t == Marker;
        break;
    }
    QString group;
    for (QString line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(';') || t.startsWith('#'))
            continue;
        if (t.startsWith('[') && t.endsWith(']')) {
            QString name = DecodeName(t.mid(1, t.size() - 2));
            group = ours ? EscapeProfileName(name.toUtf8().constData()) : name;
            if (!ours && group == "General")
                group.clear();
            continue;
        }
        int eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        QString name = DecodeName(line.left(eq).trimmed());
        QString key = ours ? EscapeProfileName(name.toUtf8().constData()) : QString(name).replace('\\', '/');
        QString raw = line.mid(eq + 1).trimmed();
        map.insert(group.isEmpty() ? key : group + '/' + key, ours ? NewValue(raw) : OldValue(raw));
    }
    return true;
}

QString Bytes(const QByteArray& bytes)
{
    QString out = "@ByteArray(";
    // Always two digits, and the next character is a backslash or the closing bracket, so reading
    // cannot run on: bytes 0 and 255 give "\x00\xff".
    for (char b : bytes)
        out += QStringLiteral("\\x%1").arg(uint(uchar(b)), 2, 16, QChar('0'));
    return out + ')';
}

bool Write(QIODevice& device, const QSettings::SettingsMap& map)
{
    QString out = QString(Marker) + '\n';
    // Differs from the empty group too, so keys without a group get a header "[]", which Read
    // turns back into no group.
    QString group = QStringLiteral("\x01");  // none yet
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        int slash = it.key().indexOf('/');
        QString keyGroup = slash < 0 ? QString() : it.key().left(slash);
        QString key = slash < 0 ? it.key() : it.key().mid(slash + 1);
        // The map is in key order, so ungrouped keys can fall between groups and "[]" may appear
        // more than once; Read simply goes back to that group.
        if (keyGroup != group) {
            out += "\n[" + EncodeName(UnescapeProfileName(keyGroup)) + "]\n";
            group = keyGroup;
        }
        QString value;
        if (it.value().typeId() == QMetaType::QByteArray) {
            value = Bytes(it.value().toByteArray());
        } else {
            // A line break would end the value early and start a stray line.
            value = it.value().toString();
            value.replace('\r', ' ').replace('\n', ' ');
        }
        out += EncodeName(UnescapeProfileName(key)) + '=' + value + '\n';
    }
    return device.write(out.toUtf8()) >= 0;
}

}  // namespace

QByteArray ProfileHeader() { return QByteArray(Marker) + '\n'; }

ProfileTextCheck CheckProfileText(const QByteArray& bytes)
{
    ProfileTextCheck check;
    int number = 0;
    for (QByteArrayView line : LinesOf(bytes)) {
        ++number;
        switch (KindOf(line)) {
        case LineKind::Blank: break;
        case LineKind::Good: ++check.goodLines; break;
        case LineKind::Bad:
            if (check.badLines++ == 0)
                check.firstBadLine = number;
            break;
        }
    }
    return check;
}

QByteArray WithoutBadLines(const QByteArray& bytes)
{
    QByteArray out;
    for (QByteArrayView line : LinesOf(bytes))
        if (KindOf(line) != LineKind::Bad)
            out.append(line.data(), line.size()).append('\n');
    return out;
}

QSettings::Format ProfileFormat()
{
    // A static, so the format is registered once and each later call returns the same number.
    static const QSettings::Format format = QSettings::registerFormat("ini", Read, Write, Qt::CaseSensitive);
    return format;
}

// Leaves "/" free to separate group and key: "a/b" becomes "a%2Fb". The percent sign is escaped
// too, so the way back is unambiguous. A null name counts as empty.
QString EscapeProfileName(const char* name)
{
    QString out;
    for (QChar c : QString::fromUtf8(name ? name : "")) {
        if (c == '%')
            out += "%25";
        else if (c == '/')
            out += "%2F";
        else if (c == '\\')
            out += "%5C";
        else
            out += c;
    }
    return out;
}

QString UnescapeProfileName(const QString& name)
{
    QString out = name;
    // "%25" has to come last. The name "%2F" is stored as "%252F"; undoing "%25" first would make
    // it "%2F" and then "/".
    out.replace("%2F", "/").replace("%5C", "\\").replace("%25", "%");
    return out;
}

}  // namespace pmq
