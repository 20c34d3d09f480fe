// What a login notes in the server list: the server tried, the one a
// meta-server named, statistics only from a login that got through, and
// the account that belongs to a listed server.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "app/servers/ServerTry.h"
#include "app/settings/NapsterAccount.h"
#include "app/settings/ServerList.h"

namespace {

CServerList Listed()
{
    CServerList list;
    int added = 0, unreadable = 0;
    list.Import("nap.example.org:8888 Nap\nmeta.example.org:8875 Meta\n", added, unreadable);
    return list;
}

struct TryCase {
    const char* what;
    CServerTry attempt;
    const char* statistics;
    bool changed;
    std::vector<std::string> addresses;  // the list afterwards
    const char* noted;                   // the entry that holds the try, or null
    bool reachable;
    int32_t users;
    int32_t files;
    int32_t roundTripMs;
};

}  // namespace

TEST(ServerTry, ALoginNotesItsServerInTheList)
{
    const std::vector<std::string> two = {"nap.example.org:8888", "meta.example.org:8875"};
    const TryCase cases[] = {
        {"accepted, with statistics", {"nap.example.org:8888", "nap.example.org:8888", false, true, 12}, "40 9000 12",
            true, two, "nap.example.org:8888", true, 40, 9000, 12},
        {"host in another letter case", {"NAP.example.org:8888", "NAP.example.org:8888", false, true, 3}, "", true, two,
            "nap.example.org:8888", true, 0, 0, 3},
        {"refused: old statistics say nothing", {"nap.example.org:8888", "nap.example.org:8888", false, false, -1},
            "40 9000 12", true, two, "nap.example.org:8888", false, 0, 0, -1},
        {"no connection", {"nap.example.org:8888", "", false, false, -1}, "", true, two, "nap.example.org:8888", false,
            0, 0, -1},
        {"a server not listed", {"other.example.org:8888", "other.example.org:8888", false, true, 5}, "1 2 3", false,
            two, nullptr, false, 0, 0, 0},
        {"a meta-server's answer joins the list", {"meta.example.org:8875", "10.0.0.7:7777", true, true, 8}, "5 50 1",
            true, {"nap.example.org:8888", "meta.example.org:8875", "10.0.0.7:7777"}, "10.0.0.7:7777", true, 5, 50, 8},
        {"a meta-server that named nobody", {"meta.example.org:8875", "", false, false, -1}, "", true, two,
            "meta.example.org:8875", false, 0, 0, -1},
        {"no server at all", {"", "", false, false, -1}, "", false, two, nullptr, false, 0, 0, 0},
    };
    for (const TryCase& c : cases) {
        SCOPED_TRACE(c.what);
        CServerList list = Listed();
        EXPECT_EQ(NoteServerTry(list, c.attempt, c.statistics, 1000), c.changed);
        std::vector<std::string> addresses;
        for (const CServerEntry& e : list.Entries())
            addresses.push_back(e.Address().Text());
        EXPECT_EQ(addresses, c.addresses);
        for (const CServerEntry& e : list.Entries()) {
            bool noted = c.noted && e.Address() == c.noted;
            EXPECT_EQ(e.lastTried, noted ? 1000 : 0) << e.Address().Text();
            if (!noted)
                continue;
            EXPECT_EQ(e.reachable, c.reachable);
            EXPECT_EQ(e.users, c.users);
            EXPECT_EQ(e.files, c.files);
            EXPECT_EQ(e.roundTripMs, c.roundTripMs);
        }
    }
    CServerList named = Listed();
    NoteServerTry(named, {"meta.example.org:8875", "10.0.0.7:7777", true, true, 8}, "", 1000);
    EXPECT_EQ(named.Entries().back().network, "meta.example.org:8875") << "the network is the meta-server's";
}

TEST(ServerTry, StatisticsReachOnlyAListedServer)
{
    CServerList list = Listed();
    EXPECT_TRUE(NoteServerStatistics(list, "nap.example.org:8888", "1200 45000 300"));
    EXPECT_EQ(list.Entries()[0].users, 1200);
    EXPECT_EQ(list.Entries()[0].files, 45000);
    EXPECT_FALSE(NoteServerStatistics(list, "nap.example.org:8888", "  "));
    EXPECT_FALSE(NoteServerStatistics(list, "other.example.org:8888", "1 2 3"));
    EXPECT_FALSE(NoteServerStatistics(list, "no port", "1 2 3"));
    EXPECT_EQ(list.Entries()[0].users, 1200);
}

TEST(ServerTry, TheAccountOfAServerIsTheOneWhoseServerItIs)
{
    CNapsterAccountList accounts;
    accounts.Insert(new CNapsterAccount("b home", "nap.example.org:8888", "ann"));
    accounts.Insert(new CNapsterAccount("a meta", "127.0.0.1:8875", "ann"));
    CNapsterAccount* found = AccountForServer(accounts, "NAP.example.org:8888");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, "b home");
    EXPECT_EQ(AccountForServer(accounts, "nap.example.org:7777"), nullptr);
    EXPECT_EQ(AccountForServer(accounts, "nap.example.org"), nullptr);
}
