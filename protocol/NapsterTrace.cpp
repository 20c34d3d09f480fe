#include "protocol/NapsterTrace.h"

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

bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

Estring MaskPassword(const Estring& payload)
{
    const char* text = payload.Text();
    int nickEnd = FieldEnd(text, 0);
    int start = nickEnd;
    while (text[start] != '\0' && IsWhite(text[start]))
        ++start;
    if (text[start] == '\0')
        return payload;
    int end = FieldEnd(text, start);
    return payload.Left(start) + TracePasswordMask + payload.Mid(end);
}

} // namespace

Estring TraceLine(const char* direction, const CNapsterMessage& message)
{
    if (message.type != MsgLogin && message.type != MsgAlternateLogin)
        return direction + MessageName(message);
    CNapsterMessage masked(message.type, MaskPassword(message.payload));
    return direction + MessageName(masked);
}

CNapsterTrace::CNapsterTrace() : file(FileName, OpenWrite | OpenCreate, DenyWrite) {}

void CNapsterTrace::Write(const char* direction, const CNapsterMessage& message)
{
    if (!file.IsOpen())
        return;
    Estring line = TraceLine(direction, message);
    line += "\r\n";
    MutexSemLock hold(mutex);
    file.WriteText(line);
    file.Flush();
}
