// CQueueStore: the queue file's lines, their fields and their escapes.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/QueueStore.h"

#include <charconv>
#include <cstdio>

#include "library/Digest.h"

namespace {

// Fields of a line, in this order.
enum QueueField {
    FieldNick,
    FieldFileName,
    FieldMd5,
    FieldSize,
    FieldBitRate,
    FieldFrequency,
    FieldLength,
    FieldLinkSpeed,
    FieldLocalName,
    FieldSearchText,
    FieldAttempts,
    FieldReason,
    FieldBytesDone,
    FieldGaveUp,
    FieldCount,  // what every version writes
    FieldUtf8Name = FieldCount,
    FieldPaused,
};

void Escape(const Estring& text, std::string& out)
{
    for (int i = 0; i < text.Length(); ++i) {
        char c = text[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
}

// A line's fields, escapes undone. Estring holds no NUL: a field that
// holds one is cut there, as the old reader cut it.
std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            char e = line[++i];
            fields.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// Decimal digits with an optional minus, all of the field, within bounds.
bool Number(const std::string& text, int64_t low, int64_t high, int64_t* value)
{
    const char* end = text.data() + text.size();
    auto [rest, ec] = std::from_chars(text.data(), end, *value);
    return ec == std::errc() && rest == end && *value >= low && *value <= high;
}

bool ReadLine(const std::string& line, StoredDownload& d)
{
    std::vector<std::string> f = SplitFields(line);
    if (f.size() < FieldCount || f[FieldNick].empty() || f[FieldFileName].empty())
        return false;
    int64_t size = 0, bitRate = 0, frequency = 0, length = 0, linkSpeed = 0, attempts = 0, bytesDone = 0;
    if (!Number(f[FieldSize], 0, INT64_MAX, &size) || !Number(f[FieldBitRate], INT32_MIN, INT32_MAX, &bitRate)
        || !Number(f[FieldFrequency], INT32_MIN, INT32_MAX, &frequency)
        || !Number(f[FieldLength], INT32_MIN, INT32_MAX, &length) || !Number(f[FieldLinkSpeed], 0, 255, &linkSpeed)
        || !Number(f[FieldAttempts], 0, INT32_MAX, &attempts) || !Number(f[FieldBytesDone], 0, INT64_MAX, &bytesDone))
        return false;
    d.nick = f[FieldNick].c_str();
    d.fileName = f[FieldFileName].c_str();
    if (d.nick.Length() == 0 || d.fileName.Length() == 0)
        return false;  // a field that began with a NUL
    ParseDigest(f[FieldMd5].c_str(), d.md5);
    d.size = size;
    d.bitRate = static_cast<int32_t>(bitRate);
    d.frequency = static_cast<int32_t>(frequency);
    d.length = static_cast<int32_t>(length);
    d.linkSpeed = static_cast<uint8_t>(linkSpeed);
    d.localName = f[FieldLocalName].c_str();
    d.searchText = f[FieldSearchText].c_str();
    d.attempts = static_cast<int32_t>(attempts);
    d.reason = f[FieldReason].c_str();
    d.bytesDone = bytesDone;
    d.gaveUp = f[FieldGaveUp] == "1";
    d.utf8Name = f.size() > FieldUtf8Name && f[FieldUtf8Name] == "1";
    d.paused = f.size() > FieldPaused && f[FieldPaused] == "1";
    return true;
}

}  // namespace

std::string CQueueStore::Format(const std::vector<StoredDownload>& entries)
{
    std::string out;
    for (const StoredDownload& d : entries) {
        Escape(d.nick, out);
        out += '\t';
        Escape(d.fileName, out);
        out += '\t';
        out += DigestText(d.md5).Text();
        for (int64_t n : {d.size, int64_t(d.bitRate), int64_t(d.frequency), int64_t(d.length), int64_t(d.linkSpeed)}) {
            out += '\t';
            out += FromInt64(n).Text();
        }
        out += '\t';
        Escape(d.localName, out);
        out += '\t';
        Escape(d.searchText, out);
        out += '\t';
        out += FromInt(d.attempts).Text();
        out += '\t';
        Escape(d.reason, out);
        out += '\t';
        out += FromInt64(d.bytesDone).Text();
        out += d.gaveUp ? "\t1" : "\t0";
        out += d.utf8Name ? "\t1" : "\t0";
        out += d.paused ? "\t1" : "\t0";
        out += '\n';
    }
    return out;
}

QueueStoreText CQueueStore::Parse(const std::string& text)
{
    QueueStoreText parsed;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // A line written on another system may end in a carriage return.
        std::string body = !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
        if (body.empty())
            continue;
        StoredDownload d;
        if (ReadLine(body, d))
            parsed.entries.push_back(std::move(d));
        else
            parsed.badLines.push_back(line);
    }
    return parsed;
}

bool CQueueStore::Save(const std::string& path, const std::vector<StoredDownload>& entries)
{
    std::string temp = path + ".new";
    std::FILE* out = std::fopen(temp.c_str(), "w");
    if (!out)
        return false;
    std::string text = Format(entries);
    bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    ok = std::fflush(out) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    std::remove(temp.c_str());
    return false;
}

std::vector<StoredDownload> CQueueStore::Load(const std::string& path, int* badLines)
{
    if (badLines)
        *badLines = 0;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return {};
    std::string text;
    char block[65536];
    for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;)
        text.append(block, n);
    std::fclose(in);
    QueueStoreText parsed = Parse(text);
    if (!parsed.badLines.empty()) {
        if (std::FILE* bad = std::fopen((path + ".bad").c_str(), "a")) {
            for (const std::string& line : parsed.badLines) {
                std::fwrite(line.data(), 1, line.size(), bad);
                std::fputc('\n', bad);
            }
            std::fclose(bad);
        }
        if (badLines)
            *badLines = static_cast<int>(parsed.badLines.size());
    }
    return std::move(parsed.entries);
}
