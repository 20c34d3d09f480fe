// The server list: reading server lines, importing lists, and its place in the profile.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "app/settings/MemoryProfileStore.h"
#include "app/settings/ServerList.h"

namespace {

TEST(ServerLine, ReadsAnAddressAndWhatFollows)
{
    struct Case {
        const char* line;
        bool ok;
        const char* host;
        int port;
        const char* rest;
    } cases[] = {
        {"opennap.example.org:8888 Example Net", true, "opennap.example.org", 8888, "Example Net"},
        {"  10.0.0.5:7777  ", true, "10.0.0.5", 7777, ""},
        {"host.example 8888 name with words", true, "host.example", 8888, "name with words"},
        {"host\t8888", true, "host", 8888, ""},
        {"host:0", false, "", 0, ""},
        {"host:65536", false, "", 0, ""},
        {"host:88a8", false, "", 0, ""},
        {"host", false, "", 0, ""},
        {":8888", false, "", 0, ""},
        {"host:", false, "", 0, ""},
        {"ho;st:8888", false, "", 0, ""},
        {"", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Estring host, rest;
        int port = 0;
        ASSERT_EQ(ParseServerLine(c.line, host, port, rest), c.ok);
        if (!c.ok)
            continue;
        EXPECT_STREQ(host.Text(), c.host);
        EXPECT_EQ(port, c.port);
        EXPECT_STREQ(rest.Text(), c.rest);
    }
}

TEST(ServerList, ImportTakesEachServerOnceAndCountsWhatItCannotRead)
{
    CServerList list;
    CServerEntry kept;
    kept.host = "Kept.example";
    kept.port = 8888;
    kept.name = "mine";
    ASSERT_TRUE(list.Add(kept));

    int added = 0, unreadable = 0;
    list.Import(
        "# a list of servers\n"
        "one.example:8888 One\r\n"
        "\n"
        "kept.example:8888 Theirs\n"
        "two.example 7777\n"
        "one.example:8888 One again\n"
        "not a server line\n",
        added, unreadable);
    EXPECT_EQ(added, 2);
    EXPECT_EQ(unreadable, 1);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_STREQ(list.Entries()[0].name.Text(), "mine") << "an address already listed keeps its entry";
    EXPECT_STREQ(list.Entries()[1].Address().Text(), "one.example:8888");
    EXPECT_STREQ(list.Entries()[1].name.Text(), "One");
    EXPECT_STREQ(list.Entries()[2].Address().Text(), "two.example:7777");
}

TEST(ServerList, SurvivesTheProfileWithItsLastTryAndForgetsWhatWasRemoved)
{
    CMemoryProfileStore store;
    CServerList list;
    int added = 0, unreadable = 0;
    list.Import("a.example:8888 Name\twith tab\nb.example:9999 B\n", added, unreadable);
    ASSERT_EQ(added, 2);
    ASSERT_TRUE(list.NoteTry("A.EXAMPLE", 8888, 1767000000, true, 1240, 98000, 35));
    EXPECT_FALSE(list.NoteTry("c.example", 8888, 1, true, 0, 0, 0));
    ASSERT_TRUE(list.Save(store));

    CServerList read;
    read.Load(store);
    ASSERT_EQ(read.Count(), 2);
    const CServerEntry& a = read.Entries()[0];
    EXPECT_STREQ(a.name.Text(), "Name with tab");
    EXPECT_EQ(a.lastTried, 1767000000);
    EXPECT_TRUE(a.reachable);
    EXPECT_EQ(a.users, 1240);
    EXPECT_EQ(a.files, 98000);
    EXPECT_EQ(a.roundTripMs, 35);
    EXPECT_EQ(read.Entries()[1].roundTripMs, -1) << "never tried";

    ASSERT_TRUE(read.Remove("b.example", 9999));
    ASSERT_TRUE(read.Save(store));
    CServerList again;
    again.Load(store);
    ASSERT_EQ(again.Count(), 1);
    EXPECT_STREQ(again.Entries()[0].Address().Text(), "a.example:8888");
}

TEST(ServerList, KeysThatAreNoServerAreLeftAlone)
{
    CMemoryProfileStore store;
    store.WriteString(ProfileAppServers, "garbage", "x");
    store.WriteString(ProfileAppServers, "c.example:8888", "C");
    CServerList list;
    list.Load(store);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_STREQ(list.Entries()[0].name.Text(), "C") << "a value of older form: the name alone";
}

}  // namespace
