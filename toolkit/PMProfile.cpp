// The profile file: texts and bytes by application and key.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMProfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/Estring.h"
#include "toolkit/internal/ProfileFormat.h"

namespace {

// Keeps the open INI files in a table keyed by handle and serves text and byte values by
// application and key. Opening adds a Profile with its own QSettings; the queries and writes look
// the handle up under profileMutex and hold it until they are done, and closing flushes and drops
// the entry. Text is stored as a string and data as a byte array, and ValueBytes brings both to
// one byte form that the queries cut or copy. A write ends in Flush, which syncs the file and sets
// its permissions again.
struct Profile {
    QString path;
    std::unique_ptr<QSettings> settings;
};

std::mutex profileMutex;
std::map<HINI, Profile> profiles;
// Counts up and is not set back on close, so a closed handle finds nothing rather than some other
// file.
HINI nextProfile = 0x100;

QString Escape(const char* name) { return pmq::EscapeProfileName(name); }
QString Unescape(const QString& name) { return pmq::UnescapeProfileName(name); }

// QSettings reads "/" as the group separator, so the key lands in the group that KeyNames opens
// with the same escaped application name.
QString KeyPath(const char* app, const char* key) { return Escape(app) + '/' + Escape(key); }

void OwnerOnly(const QString& path) { QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner); }

bool Flush(Profile& p)
{
    p.settings->sync();
    // Comes after sync because writing may replace the file, and the new one would not have to
    // carry the old permissions.
    OwnerOnly(p.path);
    return p.settings->status() == QSettings::NoError;
}

// The caller holds profileMutex, and keeps it while using the pointer, since PrfCloseProfile
// destroys the QSettings.
QSettings* Find(HINI hini)
{
    auto it = profiles.find(hini);
    return it == profiles.end() ? nullptr : it->second.settings.get();
}

// The stored bytes: text values with their NUL, as PM keeps them.
bool ValueBytes(QSettings* s, const char* app, const char* key, std::string& out)
{
    QVariant v = s->value(KeyPath(app, key));
    if (!v.isValid())
        return false;
    if (v.typeId() == QMetaType::QByteArray) {
        QByteArray b = v.toByteArray();
        out.assign(b.constData(), static_cast<size_t>(b.size()));
    } else {
        // The text "abc" comes out as four bytes, its NUL included. A byte array, above, keeps its
        // exact length and gets no NUL.
        out = v.toString().toUtf8().toStdString();
        out.push_back('\0');
    }
    return true;
}

std::string KeyNames(QSettings* s, const char* app)
{
    std::string names;
    // The group must be closed again below: the QSettings object is shared by later calls, and an
    // open group would be put in front of their paths.
    s->beginGroup(Escape(app));
    for (const QString& k : s->childKeys()) {
        names += Unescape(k).toUtf8().toStdString();
        names.push_back('\0');
    }
    s->endGroup();
    // The empty name that ends the list. Keys "A" and "BC" give the six bytes A, NUL, B, C, NUL,
    // NUL; an application without keys gives a single NUL.
    names.push_back('\0');
    return names;
}

// What the size and data queries return: the value's stored bytes, or
// with no key the application's key names. profileMutex is held.
bool QueriedBytes(HINI hini, const char* app, const char* key, std::string& value)
{
    QSettings* s = Find(hini);
    if (!s)
        return false;
    if (!key) {
        value = KeyNames(s, app);
        return true;
    }
    return ValueBytes(s, app, key, value);
}

}  // namespace

HINI PrfOpenProfile(HAB, const char* fileName)
{
    if (!fileName || !*fileName)
        return NULLHANDLE;
    QString path = QString::fromUtf8(fileName);
    if (!QFileInfo::exists(path)) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return NULLHANDLE;
        f.close();
        // Done before QSettings opens the file, so a new file is restricted before any value is
        // written to it.
        OwnerOnly(path);
    }
    if (!QFileInfo(path).isReadable())
        return NULLHANDLE;
    std::lock_guard lock(profileMutex);
    HINI h = nextProfile++;
    Profile& p = profiles[h];
    p.path = path;
    p.settings = std::make_unique<QSettings>(path, pmq::ProfileFormat());
    return h;
}

BOOL PrfCloseProfile(HINI hini)
{
    std::lock_guard lock(profileMutex);
    auto it = profiles.find(hini);
    if (it == profiles.end())
        return FALSE;
    // Must come before erase, which destroys the QSettings and the path that Flush uses.
    Flush(it->second);
    profiles.erase(it);
    return TRUE;
}

ULONG PrfQueryProfileString(HINI hini, const char* app, const char* key, const char* defaultValue, char* buffer,
    ULONG bufferSize)
{
    if (!buffer || bufferSize == 0)
        return 0;
    std::lock_guard lock(profileMutex);
    QSettings* s = Find(hini);
    std::string value;
    if (s && !key) {
        value = KeyNames(s, app);
        size_t n = std::min<size_t>(value.size(), bufferSize);
        std::memcpy(buffer, value.data(), n);
        // A list that was cut must still end in an empty name. The six bytes of "A" and "BC" in a
        // buffer of 4 are first copied as A, NUL, B, C and then become A, NUL, NUL, NUL. An exact
        // fit already ends in two NULs and does not change.
        if (n == bufferSize && n >= 2)
            buffer[n - 1] = buffer[n - 2] = '\0';
        return static_cast<ULONG>(n);
    }
    if (!s || !ValueBytes(s, app, key, value))
        value = defaultValue ? defaultValue : "";
    else if (!value.empty() && value.back() == '\0')
        value.pop_back();
    // Stops at the first NUL, so bytes stored by PrfWriteProfileData are returned only up to
    // there. One byte is kept for the terminator: "hello" with a buffer of 4 copies "hel" and a
    // NUL and returns 4.
    size_t n = std::min<size_t>(strnlen(value.c_str(), value.size()), bufferSize - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<ULONG>(n + 1);
}

LONG PrfQueryProfileInt(HINI hini, const char* app, const char* key, LONG defaultValue)
{
    std::lock_guard lock(profileMutex);
    QSettings* s = Find(hini);
    std::string value;
    if (!s || !key || !ValueBytes(s, app, key, value))
        return defaultValue;
    return ToInt(value.c_str());
}

BOOL PrfWriteProfileString(HINI hini, const char* app, const char* key, const char* value)
{
    std::lock_guard lock(profileMutex);
    auto it = profiles.find(hini);
    if (it == profiles.end() || !app)
        return FALSE;
    QSettings* s = it->second.settings.get();
    if (!key)
        s->remove(Escape(app));
    else if (!value)
        s->remove(KeyPath(app, key));
    else
        s->setValue(KeyPath(app, key), QString::fromUtf8(value));
    return Flush(it->second) ? TRUE : FALSE;
}

BOOL PrfQueryProfileSize(HINI hini, const char* app, const char* key, ULONG* size)
{
    if (!size)
        return FALSE;
    std::lock_guard lock(profileMutex);
    std::string value;
    if (!QueriedBytes(hini, app, key, value))
        return FALSE;
    *size = static_cast<ULONG>(value.size());
    return TRUE;
}

BOOL PrfQueryProfileData(HINI hini, const char* app, const char* key, void* buffer, ULONG* size)
{
    if (!buffer || !size)
        return FALSE;
    std::lock_guard lock(profileMutex);
    std::string value;
    if (!QueriedBytes(hini, app, key, value))
        return FALSE;
    // On this path *size stays as the caller set it; the needed size comes from
    // PrfQueryProfileSize.
    if (value.size() > *size)
        return FALSE;
    std::memcpy(buffer, value.data(), value.size());
    *size = static_cast<ULONG>(value.size());
    return TRUE;
}

BOOL PrfWriteProfileData(HINI hini, const char* app, const char* key, const void* data, ULONG size)
{
    std::lock_guard lock(profileMutex);
    auto it = profiles.find(hini);
    // Unlike PrfWriteProfileString, a null key is refused here, so this call cannot delete a whole
    // application.
    if (it == profiles.end() || !app || !key)
        return FALSE;
    QSettings* s = it->second.settings.get();
    if (!data)
        s->remove(KeyPath(app, key));
    else
        s->setValue(KeyPath(app, key), QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size)));
    return Flush(it->second) ? TRUE : FALSE;
}
