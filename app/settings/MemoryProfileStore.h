// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/settings/ProfileStore.h"

// A profile held in memory, keys kept in the order they were first written.
// Tests use it, and it stands in when no profile file can be opened.
class CMemoryProfileStore : public CProfileStore {
public:
    bool ReadString(const char* app, const char* key, Estring& out) override;
    bool WriteString(const char* app, const char* key, const char* value) override;
    bool ReadData(const char* app, const char* key, void* data, uint32_t length) override;
    bool WriteData(const char* app, const char* key, const void* data, uint32_t length) override;
    bool DeleteKey(const char* app, const char* key) override;
    bool KeyNames(const char* app, EstringStore& names) override;

    bool Has(const char* app, const char* key) const;
    // The raw bytes of a value, empty when absent: lets tests look at stored forms.
    std::string Raw(const char* app, const char* key) const;

private:
    using Entry = std::pair<std::string, std::string>;
    struct App {
        std::string name;
        std::vector<Entry> entries;
    };

    const Entry* Find(const char* app, const char* key) const;
    void Put(const char* app, const char* key, std::string value);

    std::vector<App> apps;
};
