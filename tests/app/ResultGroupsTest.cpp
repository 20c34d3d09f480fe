// Tests: which results are grouped as one file.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pages/ResultGroups.h"
#include "protocol/NapsterMessage.h"
#include "protocol/RemoteFile.h"

namespace {

struct Result {
    const char* name;
    long long size;
    const char* md5;  // "" for none
    const char* nick;
};

std::vector<std::vector<int>> Grouped(const std::vector<Result>& results)
{
    RemoteFileList list;
    for (const Result& r : results) {
        auto* file = new CRemoteFile(nullptr, CNapsterMessage(0), Estring());
        file->fileName = r.name;
        file->size = r.size;
        file->nick = r.nick;
        ParseMd5Field(r.md5, file->md5);
        list.Add(file);
    }
    std::vector<std::vector<int>> out;
    for (const ResultGroup& g : GroupResults(list))
        out.push_back(g.members);
    return out;
}

const char* const A = "0123456789abcdef0123456789abcdef";
const char* const B = "fedcba9876543210fedcba9876543210";

}  // namespace

TEST(ResultGroups, SameFileBySizeAndSignatureElseByNameAndSize)
{
    using G = std::vector<std::vector<int>>;
    const struct {
        const char* what;
        std::vector<Result> results;
        G groups;
    } cases[] = {
        {"one signature and size, any names",
            {{"C:\\a\\One.mp3", 1000, A, "ann"}, {"D:\\Other name.mp3", 1000, A, "bob"}}, G{{0, 1}}},
        {"one signature, two sizes", {{"C:\\One.mp3", 1000, A, "ann"}, {"C:\\One.mp3", 1001, A, "bob"}}, G{{0}, {1}}},
        {"two signatures, one name and size", {{"C:\\One.mp3", 1000, A, "ann"}, {"C:\\One.mp3", 1000, B, "bob"}},
            G{{0}, {1}}},
        {"no signatures: the last name part, case ignored",
            {{"C:\\x\\One.MP3", 1000, "", "ann"}, {"E:\\y\\z\\one.mp3", 1000, "", "bob"}}, G{{0, 1}}},
        {"no signatures, two sizes", {{"C:\\One.mp3", 1000, "", "ann"}, {"C:\\One.mp3", 999, "", "bob"}}, G{{0}, {1}}},
        {"no signatures, two names", {{"C:\\One.mp3", 1000, "", "ann"}, {"C:\\Two.mp3", 1000, "", "bob"}}, G{{0}, {1}}},
        {"zeros are no signature",
            {{"C:\\One.mp3", 1000, "00000000000000000000000000000000", "ann"}, {"C:\\One.mp3", 1000, "", "bob"}},
            G{{0, 1}}},
        {"groups in the order of their first result",
            {{"C:\\Two.mp3", 5, "", "ann"}, {"C:\\One.mp3", 1000, A, "ann"}, {"C:\\Two.mp3", 5, "", "bob"},
                {"C:\\One.mp3", 1000, A, "cid"}},
            G{{0, 2}, {1, 3}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Grouped(c.results), c.groups) << c.what;
    EXPECT_TRUE(Grouped({}).empty());
}
