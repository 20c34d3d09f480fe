// The profile store over the window layer's profile file.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings/PrfProfileStore.h"

#include <cstring>
#include <vector>

#include "app/settings/ProfilePath.h"
#include "toolkit/PMProfile.h"

CPrfProfileStore::CPrfProfileStore(const char* path, HAB hab)
{
    // The profile service makes the file, owner-only from its first byte
    // on, but not its directory.
    Estring p(path ? path : "");
    int slash = p.FindLast('/');
    if (p.Length() > 0 && (slash <= 0 || MakeOwnerDirectory(p.Left(slash).Text())))
        hini = PrfOpenProfile(hab, p.Text());
}

CPrfProfileStore::~CPrfProfileStore() { Close(); }

void CPrfProfileStore::Close()
{
    if (hini != NULLHANDLE)
        PrfCloseProfile(hini);
    // Clearing the handle lets the destructor call Close again after an explicit one.
    hini = NULLHANDLE;
}

bool CPrfProfileStore::ReadString(const char* app, const char* key, Estring& out)
{
    out = "";
    ULONG size = 0;
    if (!IsOpen() || !key || !PrfQueryProfileSize(hini, app, key, &size))
        return false;
    // The extra byte leaves room for a terminating NUL, and the buffer starts zeroed, so out is
    // empty if the query writes nothing.
    std::vector<char> buffer(size + 1);
    PrfQueryProfileString(hini, app, key, "", buffer.data(), ULONG(buffer.size()));
    out = buffer.data();
    return true;
}

bool CPrfProfileStore::WriteString(const char* app, const char* key, const char* value)
{
    return IsOpen() && key && PrfWriteProfileString(hini, app, key, value);
}

bool CPrfProfileStore::ReadData(const char* app, const char* key, void* data, uint32_t length)
{
    ULONG size = 0;
    if (!IsOpen() || !key || !PrfQueryProfileSize(hini, app, key, &size) || size != length)
        return false;
    // The value goes into a separate buffer so that data stays unchanged when the query fails or
    // gives another length. At least one byte is allocated to have a real pointer for length 0.
    std::vector<unsigned char> buffer(length ? length : 1);
    size = length;
    if (!PrfQueryProfileData(hini, app, key, buffer.data(), &size) || size != length)
        return false;
    std::memcpy(data, buffer.data(), length);
    return true;
}

bool CPrfProfileStore::WriteData(const char* app, const char* key, const void* data, uint32_t length)
{
    return IsOpen() && key && data && PrfWriteProfileData(hini, app, key, data, length);
}

bool CPrfProfileStore::DeleteKey(const char* app, const char* key)
{
    // The profile API deletes a key when it is given a null value.
    return IsOpen() && key && PrfWriteProfileString(hini, app, key, nullptr);
}

bool CPrfProfileStore::KeyNames(const char* app, EstringStore& names)
{
    names.Clear();
    ULONG size = 0;
    // A null key asks for the application's key names instead of a value.
    if (!IsOpen() || !PrfQueryProfileSize(hini, app, nullptr, &size) || size == 0)
        return false;
    // The spare zero byte ends the last name even if the list lacks its final NUL. Names a and bc
    // arrive as 6 bytes, and the loop below stops at offset 5.
    std::vector<char> buffer(size + 1, '\0');
    if (!PrfQueryProfileData(hini, app, nullptr, buffer.data(), &size))
        return false;
    // NUL-terminated names, ended by an empty one.
    for (const char* p = buffer.data(); p < buffer.data() + size && *p; p += std::strlen(p) + 1)
        names.Add(new Estring(p));
    return names.Count() > 0;
}

void CPrfProfileStore::BeginUpdate()
{
    if (IsOpen())
        PrfBeginUpdate(hini);
}

void CPrfProfileStore::EndUpdate()
{
    if (IsOpen())
        PrfEndUpdate(hini);
}
