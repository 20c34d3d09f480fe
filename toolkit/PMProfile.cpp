// The profile file: texts and bytes by application and key.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMProfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/Estring.h"
#include "foundation/WholeIo.h"
#include "toolkit/internal/ProfileFormat.h"

namespace {

struct Profile {
    QString path;
    std::unique_ptr<QSettings> settings;
    int updates = 0;     // PrfBeginUpdate calls not yet ended
    bool dirty = false;  // written during an update, not yet flushed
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

// QSettings writes the whole file beside it, syncs it and renames it over
// the old one.
bool Flush(Profile& p)
{
    p.dirty = false;
    p.settings->sync();
    OwnerOnly(p.path);
    return p.settings->status() == QSettings::NoError;
}

// After a write: to the file now, or at the end of the update.
bool Written(Profile& p)
{
    if (p.updates > 0) {
        p.dirty = true;
        return true;
    }
    return Flush(p);
}

// A new profile: owner-only and holding its first line from the start, so
// that an empty file is never one of ours. Made beside and linked into
// place, which never replaces a file that another copy made meanwhile.
bool CreateProfileFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const QByteArray header = pmq::ProfileHeader();
    QByteArray temp = native + ".XXXXXX";
    int fd = mkstemp(temp.data());  // 0600
    if (fd < 0)
        return false;
    bool written = WriteWhole(fd, header.constData(), size_t(header.size())) && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    bool placed = written && (link(temp.constData(), native.constData()) == 0 || errno == EEXIST);
    unlink(temp.constData());
    if (placed || !written)
        return placed;
    // File systems without hard links: an exclusive create.
    fd = open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno == EEXIST;
    written = WriteWhole(fd, header.constData(), size_t(header.size())) && fsync(fd) == 0;
    return close(fd) == 0 && written;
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
    if (!QFileInfo::exists(path) && !CreateProfileFile(path))
        return NULLHANDLE;
    if (!QFileInfo(path).isReadable() || QFileInfo(path).isDir())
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
    // Every write outside an update is in the file already.
    if (it->second.dirty)
        Flush(it->second);
    profiles.erase(it);
    return TRUE;
}

BOOL PrfBeginUpdate(HINI hini)
{
    std::lock_guard lock(profileMutex);
    auto it = profiles.find(hini);
    if (it == profiles.end())
        return FALSE;
    ++it->second.updates;
    return TRUE;
}

BOOL PrfEndUpdate(HINI hini)
{
    std::lock_guard lock(profileMutex);
    auto it = profiles.find(hini);
    if (it == profiles.end() || it->second.updates == 0)
        return FALSE;
    Profile& p = it->second;
    if (--p.updates > 0 || !p.dirty)
        return TRUE;
    return Flush(p) ? TRUE : FALSE;
}

BOOL PrfDropDamagedLines(const char* fileName)
{
    if (!fileName || !*fileName)
        return FALSE;
    QString path = QString::fromUtf8(fileName);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return FALSE;
    QByteArray clean = pmq::WithoutBadLines(in.readAll());
    in.close();
    QSaveFile out(path);  // beside, synced, renamed over
    if (!out.open(QIODevice::WriteOnly))
        return FALSE;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (out.write(clean) != clean.size())
        return FALSE;
    return out.commit() ? TRUE : FALSE;
}

BOOL PrfCheckProfileFile(const char* fileName, PRFFILECHECK* check)
{
    if (!fileName || !*fileName || !check)
        return FALSE;
    *check = PRFFILECHECK{};
    int fd = open(fileName, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        check->systemError = errno;
        check->state = errno == ENOENT ? PRF_FILE_MISSING : PRF_FILE_UNREADABLE;
        return TRUE;
    }
    QByteArray bytes;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    if (ok && S_ISDIR(st.st_mode)) {
        ok = false;
        errno = EISDIR;
    }
    char buffer[65536];
    while (ok) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    if (!ok)
        check->systemError = errno;
    close(fd);
    if (!ok) {
        check->state = PRF_FILE_UNREADABLE;
        return TRUE;
    }
    if (bytes.trimmed().isEmpty()) {
        check->state = PRF_FILE_EMPTY;
        return TRUE;
    }
    pmq::ProfileTextCheck text = pmq::CheckProfileText(bytes);
    check->goodLines = ULONG(text.goodLines);
    check->badLines = ULONG(text.badLines);
    check->firstBadLine = ULONG(text.firstBadLine);
    check->state = text.badLines > 0 ? PRF_FILE_DAMAGED : PRF_FILE_GOOD;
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
    if (!key) {
        s->beginGroup(Escape(app));
        bool there = !s->allKeys().isEmpty();
        s->endGroup();
        if (!there)
            return TRUE;
        s->remove(Escape(app));
    } else if (!value) {
        if (!s->contains(KeyPath(app, key)))
            return TRUE;
        s->remove(KeyPath(app, key));
    } else {
        QString text = QString::fromUtf8(value);
        QVariant old = s->value(KeyPath(app, key));
        if (old.isValid() && old.typeId() != QMetaType::QByteArray && old.toString() == text)
            return TRUE;  // as it stands: the file stays as it is
        s->setValue(KeyPath(app, key), text);
    }
    return Written(it->second) ? TRUE : FALSE;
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
    if (it == profiles.end() || !app || !key)
        return FALSE;
    QSettings* s = it->second.settings.get();
    if (!data) {
        if (!s->contains(KeyPath(app, key)))
            return TRUE;
        s->remove(KeyPath(app, key));
    } else {
        QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(size));
        QVariant old = s->value(KeyPath(app, key));
        if (old.isValid() && old.typeId() == QMetaType::QByteArray && old.toByteArray() == bytes)
            return TRUE;
        s->setValue(KeyPath(app, key), bytes);
    }
    return Written(it->second) ? TRUE : FALSE;
}
