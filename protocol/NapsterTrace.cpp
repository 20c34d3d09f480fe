// The server trace: one line per message, passwords masked.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/NapsterTrace.h"

#include "protocol/LineSafeText.h"
#include "protocol/StateFiles.h"

#include <cstdio>
#include <cstring>

namespace {

// Index just past the field that starts at i: up to the first space outside
// double quotes, as NextField reads it.
int FieldEnd(const char* text, int i)
{
    bool quoted = false;
    for (; text[i] != '\0'; ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == ' ' && !quoted)
            break;
    }
    return i;
}

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Index where the last count fields begin, read backwards; -1 when the text
// holds fewer.
int TrailingFieldsStart(const char* text, int length, int count)
{
    int i = length;
    for (int k = 0; k < count; ++k) {
        while (i > 0 && IsWhite(text[i - 1]))
            --i;
        if (i == 0)
            return -1;
        bool quoted = false;
        while (i > 0 && (quoted || !IsWhite(text[i - 1]))) {
            if (text[i - 1] == '"')
                quoted = !quoted;
            --i;
        }
    }
    return i;
}

// The password goes unquoted between the nick and the fields we put after
// it, so one typed with spaces spans several fields: mask up to those.
Estring MaskPassword(const Estring& payload, int fieldsAfter)
{
    const char* text = payload.Text();
    int nickEnd = FieldEnd(text, 0);
    int start = nickEnd;
    while (text[start] != '\0' && IsWhite(text[start]))
        ++start;
    if (text[start] == '\0')
        return payload;
    int end = FieldEnd(text, start);
    int after = TrailingFieldsStart(text, payload.Length(), fieldsAfter);
    if (after > start) {
        while (after > start && IsWhite(text[after - 1]))
            --after;
        if (after > end)
            end = after;
    }
    return payload.Left(start) + TracePasswordMask + payload.Mid(end);
}

bool IsLineSafe(const Estring& text)
{
    // Without an early way out the compiler checks many bytes at a time:
    // this runs over every payload the trace writes.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.Text());
    const int n = text.Length();
    bool unsafe = false;
    for (int i = 0; i < n; ++i)
        unsafe |= p[i] < 0x20 || p[i] == 0x7F;
    return !unsafe;
}

}  // namespace

Estring TraceLine(const char* direction, const CNapsterMessage& message)
{
    // A new password is the whole payload.
    if (message.type == MsgChangePassword)
        return direction + MessageName(CNapsterMessage(message.type, TracePasswordMask));
    if (message.type != MsgLogin && message.type != MsgAlternateLogin) {
        // Built in one block: a trace line per message is the hot path of a
        // large browse. A peer's text must not break the line and forge one
        // of its own; the type's name is ours.
        Estring name = MessageTypeName(message.type);
        Estring line(static_cast<int>(std::strlen(direction)) + name.Length() + 4 + message.payload.Length());
        line += direction;
        line += name;
        line += ": ";
        if (IsLineSafe(message.payload))
            line += message.payload;
        else
            line += LineSafeText(message.payload);
        return line;
    }
    // Login: port, client, link speed follow; the alternate login adds the e-mail address.
    int fieldsAfter = message.type == MsgLogin ? 3 : 4;
    CNapsterMessage masked(message.type, MaskPassword(message.payload, fieldsAfter));
    return direction + LineSafeText(MessageName(masked));
}

CNapsterTrace::CNapsterTrace() : file(StateFilePath(FileName).Text(), OpenWrite | OpenCreate, DenyWrite) {}

CNapsterTrace::~CNapsterTrace() { Flush(); }

bool CNapsterTrace::IsOpen() const
{
    std::lock_guard<std::mutex> hold(mutex);
    return file.IsOpen();
}

void CNapsterTrace::SetRotateBytes(int64_t bytes)
{
    std::lock_guard<std::mutex> hold(mutex);
    rotateBytes = bytes > 0 ? static_cast<uint64_t>(bytes) : 0;
}

void CNapsterTrace::Append(const char* direction, const CNapsterMessage& message)
{
    if (!file.IsOpen())
        return;
    const char* name = nullptr;
    if (message.type != MsgLogin && message.type != MsgAlternateLogin && message.type != MsgChangePassword
        && IsLineSafe(message.payload)) {
        // A burst is mostly of one type: its name is looked up once.
        if (message.type != lastType || !lastName) {
            lastType = message.type;
            lastName = MessageTypeNameText(message.type);
        }
        name = lastName;
    }
    if (name) {
        // The common line, made in place: a trace line per message is the
        // hot path of a large browse.
        pending.append(direction).append(name).append(": ");
        pending.append(message.payload.Text(), static_cast<size_t>(message.payload.Length())).append("\r\n");
    } else {
        Estring text = TraceLine(direction, message);
        pending.append(text.Text(), static_cast<size_t>(text.Length())).append("\r\n");
    }
}

void CNapsterTrace::Add(const char* direction, const CNapsterMessage& message)
{
    std::lock_guard<std::mutex> hold(mutex);
    Append(direction, message);
}

void CNapsterTrace::Write(const char* direction, const CNapsterMessage& message)
{
    std::lock_guard<std::mutex> hold(mutex);
    Append(direction, message);
    FlushHeld();
}

void CNapsterTrace::Flush()
{
    std::lock_guard<std::mutex> hold(mutex);
    FlushHeld();
}

void CNapsterTrace::FlushHeld()
{
    if (pending.empty() || !file.IsOpen())
        return;
    file.Write(pending.data(), static_cast<int32_t>(pending.size()));
    file.Flush();
    written += pending.size();
    // Kept for the next batch, unless a huge one made it large.
    if (pending.capacity() > 1024 * 1024)
        pending = std::string();
    else
        pending.clear();
    if (rotateBytes > 0 && written >= rotateBytes)
        Rotate();
}

void CNapsterTrace::Rotate()
{
    // The full file keeps one older generation; a flood cannot fill the disk.
    Estring path = StateFilePath(FileName);
    Estring older = StateFilePath(OlderFileName);
    if (std::rename(path.Text(), older.Text()) != 0)
        return;  // the trace goes on in the one file
    file.Close();
    file.Open(path.Text(), OpenWrite | OpenCreate, DenyWrite);
    written = 0;
}
