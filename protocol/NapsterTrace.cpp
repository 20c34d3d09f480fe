// The server trace: one line per message, passwords masked.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/NapsterTrace.h"

#include "protocol/LineSafeText.h"
#include "protocol/StateFiles.h"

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
    for (const char* p = text.Text(); *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F)
            return false;
    return true;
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

void CNapsterTrace::Write(const char* direction, const CNapsterMessage& message)
{
    if (!file.IsOpen())
        return;
    const char* name = message.type == MsgLogin || message.type == MsgAlternateLogin
                               || message.type == MsgChangePassword || !IsLineSafe(message.payload)
                           ? nullptr
                           : MessageTypeNameText(message.type);
    std::lock_guard<std::mutex> hold(mutex);
    if (name) {
        // The common line, made in a buffer the trace keeps: a trace line per
        // message is the hot path of a large browse.
        line.assign(direction).append(name).append(": ");
        line.append(message.payload.Text(), static_cast<size_t>(message.payload.Length())).append("\r\n");
        file.Write(line.data(), static_cast<int32_t>(line.size()));
    } else {
        Estring text = TraceLine(direction, message);
        text += "\r\n";
        file.WriteText(text);
    }
    file.Flush();
}
