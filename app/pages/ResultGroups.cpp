// Results of several users that are one file.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/pages/ResultGroups.h"

#include <cctype>
#include <string>
#include <unordered_map>

#include "app/pages/SearchPageResults.h"
#include "library/Digest.h"

namespace {

std::string GroupKey(const CRemoteFile& result)
{
    std::string key = std::to_string(result.size.load());
    if (!IsEmptyDigest(result.md5)) {
        key += 'm';
        key.append(reinterpret_cast<const char*>(result.md5), sizeof(result.md5));
        return key;
    }
    key += 'n';
    Estring name = ResultBaseName(result.fileName);
    for (const char* p = name.Text(); *p != '\0'; ++p)
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return key;
}

}  // namespace

std::vector<ResultGroup> GroupResults(const RemoteFileList& list)
{
    std::vector<ResultGroup> groups;
    std::unordered_map<std::string, size_t> byKey;
    byKey.reserve(static_cast<size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        auto [at, fresh] = byKey.emplace(GroupKey(*list.ItemAt(i)), groups.size());
        if (fresh)
            groups.emplace_back();
        groups[at->second].members.push_back(i);
    }
    return groups;
}
