// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/settings/ProfileStore.h"
#include "toolkit/PMTypes.h"

// The program's profile file, through the toolkit's profile API. The handle
// stays open from construction to destruction; every write reaches the file
// at once (outside an update), replacing it whole.
class CPrfProfileStore : public CProfileStore {
public:
    // Creates the file owner-only (with an owner-only directory) when it is
    // missing, then opens it. An existing file is opened as it stands: look
    // at it first (CheckProfile). Check IsOpen: the program carries on without
    // a profile when it cannot be opened.
    explicit CPrfProfileStore(const char* path, HAB hab = NULLHANDLE);
    ~CPrfProfileStore() override;

    CPrfProfileStore(const CPrfProfileStore&) = delete;
    CPrfProfileStore& operator=(const CPrfProfileStore&) = delete;

    bool IsOpen() const { return hini != NULLHANDLE; }
    HINI Handle() const { return hini; }
    // Closes the profile now (the last save step); later calls do nothing.
    void Close();

    bool ReadString(const char* app, const char* key, Estring& out) override;
    bool WriteString(const char* app, const char* key, const char* value) override;
    bool ReadData(const char* app, const char* key, void* data, uint32_t length) override;
    bool WriteData(const char* app, const char* key, const void* data, uint32_t length) override;
    bool DeleteKey(const char* app, const char* key) override;
    bool KeyNames(const char* app, EstringStore& names) override;
    void BeginUpdate() override;
    void EndUpdate() override;

private:
    HINI hini = NULLHANDLE;
};
