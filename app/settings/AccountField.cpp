// Splitting and joining the fields of an account's stored value.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings/AccountField.h"

namespace {

// Packs text fields into one comma-separated value and unpacks them again. Reading consumes the
// value from the front, so repeated TakeAccountField calls on one string give successive fields.
// AccountFieldText escapes a single field and leaves the separating commas to its caller.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Estring TakeAccountField(Estring& value)
{
    const char* s = value.Text();
    const int n = value.Length();
    Estring field;
    bool quoted = false;
    bool afterQuote = false;  // the previous character was a quoting quote
    int i = 0;
    while (i < n) {
        char c = s[i];
        if (c == ',' && !quoted) {
            ++i;
            break;
        }
        if (c == '"') {
            // In "a""b" the second quote ends quoting and the third, straight after it, adds one
            // quote and resumes quoting, which gives a"b.
            if (!quoted && afterQuote)
                field += '"';
            quoted = !quoted;
            afterQuote = true;
            ++i;
            continue;
        }
        afterQuote = false;
        if (c == '\\' && i + 1 < n) {
            if (IsDigit(s[i + 1])) {
                int code = 0;
                int j = i + 1;
                // At most three digits are taken, so \0101 is the byte 10 followed by the
                // character 1.
                for (; j < n && j <= i + 3 && IsDigit(s[j]); ++j)
                    code = code * 10 + (s[j] - '0');
                i = j;
                if (code & 0xFF)
                    field += char(code & 0xFF);
                continue;
            }
            c = s[i + 1];
            ++i;
        }
        ++i;
        // A line feed written as \010 was added above and does not pass this test, so it survives.
        if (c != '\n')
            field += c;
    }
    value = value.Mid(i);
    return field;
}

Estring AccountFieldText(const char* field)
{
    Estring text;
    for (const char* p = field ? field : ""; *p; ++p) {
        switch (*p) {
        case '\\':
        case ',':
        case '"':
            text += '\\';
            text += *p;
            break;
        // Three digits are written so that a digit after the line feed is not read as part of the
        // code.
        case '\n': text += "\\010"; break;
        default: text += *p;
        }
    }
    return text;
}
