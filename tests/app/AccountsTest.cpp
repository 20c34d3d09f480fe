// Tests: accounts in the profile.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/settings/AccountField.h"
#include "app/settings/AccountStore.h"
#include "app/settings/MemoryProfileStore.h"
#include "tests/app/ProfileTestDir.h"

namespace {

// TakeAccountField returns the first field and cuts it, with its comma, off the value it is given.
// Digits after a backslash are a decimal code: \065 is "A" and \010 a line feed. With \0651 the
// code ends after three digits and the 1 is ordinary text.
TEST(AccountFieldTest, SplitterRules)
{
    struct Case {
        const char* value;
        const char* field;
        const char* rest;
    } cases[] = {
        {"srv:8875,nick,pass", "srv:8875", "nick,pass"}, {"last", "last", ""}, {"a,", "a", ""}, {",x", "", "x"},
        {"", "", ""}, {"\"a,b\",c", "a,b", "c"},  // a quoted comma does not end the field
        {"a\"b\"c,d", "abc", "d"},                // quotes are not copied
        {"\"a\"\"b\",c", "a\"b", "c"},            // a doubled quote inside quotes is one quote
        {"\"\"\"x\",c", "\"x", "c"}, {"\"\",c", "", "c"},
        {"\"a,b", "a,b", ""},                                             // an unterminated quote runs to the end
        {"\\065bc,d", "Abc", "d"},                                        // three digits: the character of that code
        {"\\0651", "A1", ""},                                             // never more than three digits
        {"\\9x", "\tx", ""}, {"\\010", "\n", ""}, {"x\\000y", "xy", ""},  // a NUL would cut the text short
        {"\\,x,y", ",x", "y"},                                            // any other character stands for itself
        {"\\\"a\\\\,y", "\"a\\", "y"}, {"\\\"\"a,y", "\"a,y", ""},  // an escaped quote does not double the next one
        {"a\\", "a\\", ""},                                         // a backslash at the very end is kept
        {"ab\ncd,e", "abcd", "e"},                                  // line feeds are dropped
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, because the call changes it.
        Estring value(c.value);
        Estring field = TakeAccountField(value);
        EXPECT_STREQ(field.Text(), c.field) << "value: " << c.value;
        EXPECT_STREQ(value.Text(), c.rest) << "value: " << c.value;
    }
}

TEST(AccountFieldTest, WrittenFieldsReadBackUnchanged)
{
    // Chosen to hold whatever the splitter treats specially. A line feed before the 5 is the hard
    // one: written as \10 it would run into the digit and read back as \105, the letter "i".
    const char* fields[] = {"plain", "", "a,b", "say \"hi\"", "back\\slash", "\\065", "\\", "\"", "\"\"", ",",
        "line\nfeed", "\\\n5", "tab\there", "caf\xe9", "  spaced  "};
    for (const char* f : fields) {
        // The extra field shows that the written text ends where it should: a quote left open
        // would swallow ",next".
        Estring value = AccountFieldText(f) + ",next";
        EXPECT_STREQ(TakeAccountField(value).Text(), f);
        EXPECT_STREQ(value.Text(), "next") << f;
    }
}

// Such fields get no quotes and no backslashes, so they look the same in the profile as in the
// list.
TEST(AccountFieldTest, FieldsWithoutSpecialCharactersAreWrittenAsOlderProfilesHaveThem)
{
    EXPECT_STREQ(AccountFieldText("server.example:8875").Text(), "server.example:8875");
    EXPECT_STREQ(AccountFieldText("ann_1").Text(), "ann_1");
}

TEST(AccountListTest, KeepsNameOrderIgnoringLetterCaseAndRefusesEqualNames)
{
    CNapsterAccountList list;
    // Inserted out of order on purpose. The name starting with byte 0xE9 has to come after "Zed",
    // as its code lies above all ASCII letters.
    for (const char* name : {"bob", "Ann", "carl", "\xe9t\xe9", "Zed"})
        ASSERT_EQ(list.Insert(new CNapsterAccount(name)), 0) << name;

    auto* duplicate = new CNapsterAccount("ANN");
    // A refused account is not taken over by the list, so the test still owns it and deletes it.
    EXPECT_EQ(list.Insert(duplicate), -1);
    delete duplicate;

    std::vector<std::string> order;
    for (CNapsterAccount* a = list.First(); a; a = list.Next())
        order.push_back(a->name.Text());
    EXPECT_EQ(order, (std::vector<std::string>{"Ann", "bob", "carl", "Zed", "\xe9t\xe9"}));

    // Find does more than look up: it moves the cursor to what it found, here position 1 behind
    // "Ann". RemoveCurrent relies on that.
    CNapsterAccount* found = list.Find("BOB");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name.Text(), "bob");
    EXPECT_EQ(list.Cursor(), 1);
    list.RemoveCurrent();
    EXPECT_EQ(list.Find("bob"), nullptr);
    EXPECT_EQ(list.Count(), 4);
}

// Each Load and Save makes its own cipher for the same key path. What one of them sealed can
// therefore be opened by the next only through the key file, as after a restart of the program.
class AccountsTest : public ProfileTestDir {
protected:
    // The count in refused is of sealed passwords that could not be opened; their accounts are
    // loaded all the same.
    int Load(CNapsterAccountList& list, int* refused = nullptr)
    {
        CPasswordCipher cipher(KeyPath().c_str());
        return LoadAccounts(store, list, cipher, refused);
    }

    bool Save(const CNapsterAccount& account)
    {
        CPasswordCipher cipher(KeyPath().c_str());
        return SaveAccount(store, account, cipher);
    }

    std::string Raw(const char* name) const { return store.Raw("Accounts", name); }

    CMemoryProfileStore store;
};

TEST_F(AccountsTest, OlderProfileValuesLoadAsTheyAlwaysDid)
{
    store.WriteString("Accounts", "Home", "server.example:8875,ann,secret");
    store.WriteString("Accounts", "work", "srv:7777,bob");
    store.WriteString("Accounts", "empty", "");
    // Another key to the store but the same name to the list, so five values give four accounts.
    // This is not counted as refused.
    store.WriteString("Accounts", "HOME", "other:1,carl,x");
    // The quoted comma belongs to the server, \065 is "A" and \115 is "s", which gives "host,1",
    // "Ann" and "pass".
    store.WriteString("Accounts", "odd", "\"host,1\",\\065nn,pa\\115s");

    CNapsterAccountList list;
    // Starts at -1, so the 0 expected below must have been written by the load.
    int refused = -1;
    EXPECT_EQ(Load(list, &refused), 4);
    EXPECT_EQ(refused, 0);

    struct Expect {
        const char* name;
        const char* server;
        const char* nick;
        const char* password;
    } expected[] = {
        {"empty", "", "", ""},
        {"Home", "server.example:8875", "ann", "secret"},  // the first of the two equal names wins
        {"odd", "host,1", "Ann", "pass"},
        {"work", "srv:7777", "bob", ""},
    };
    ASSERT_EQ(list.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        CNapsterAccount* a = list.ItemAt(i);
        EXPECT_STREQ(a->name.Text(), expected[i].name);
        EXPECT_STREQ(a->server.Text(), expected[i].server) << expected[i].name;
        EXPECT_STREQ(a->nick.Text(), expected[i].nick) << expected[i].name;
        EXPECT_STREQ(a->password.Text(), expected[i].password) << expected[i].name;
    }
    // Reading alone makes no key.
    EXPECT_NE(access(KeyPath().c_str(), F_OK), 0);
}

TEST_F(AccountsTest, NoAccountsApplicationGivesAnEmptyList)
{
    CNapsterAccountList list;
    EXPECT_EQ(Load(list), 0);
}

TEST_F(AccountsTest, PlainPasswordIsStoredSealedAtTheNextSave)
{
    store.WriteString("Accounts", "Home", "server.example:8875,ann,secret");
    CNapsterAccountList list;
    Load(list);
    // Loading leaves the plain text in the profile; it takes a save to replace it.
    ASSERT_TRUE(Save(*list.Find("home")));

    std::string raw = Raw("Home");
    // The prefix $sb1$ marks a sealed password and tells it from a plain one at the next load.
    EXPECT_EQ(raw.rfind("server.example:8875,ann,$sb1$", 0), 0u) << raw;
    EXPECT_EQ(raw.find("secret"), std::string::npos);

    CNapsterAccountList again;
    int refused = -1;
    Load(again, &refused);
    EXPECT_EQ(refused, 0);
    ASSERT_NE(again.Find("Home"), nullptr);
    EXPECT_STREQ(again.Find("Home")->password.Text(), "secret");
}

TEST_F(AccountsTest, NamesNicksAndPasswordsWithSpecialCharactersReadBackUnchanged)
{
    // The name is the key of the entry and the rest are fields of its value, so two ways of
    // storing text are tried. The nick ends in \065 as plain characters, which must not come back
    // as "A".
    CNapsterAccount account("my, \"best\" \\account", "host.example:8888", "n,i\"c\\k\\065", "p,\"w\"\\d\\1");
    ASSERT_TRUE(Save(account));

    CNapsterAccountList list;
    Load(list);
    ASSERT_EQ(list.Count(), 1);
    CNapsterAccount* a = list.ItemAt(0);
    EXPECT_STREQ(a->name.Text(), account.name.Text());
    EXPECT_STREQ(a->server.Text(), account.server.Text());
    EXPECT_STREQ(a->nick.Text(), account.nick.Text());
    EXPECT_STREQ(a->password.Text(), account.password.Text());
}

TEST_F(AccountsTest, EmptyPasswordIsStoredEmptyAndNeedsNoKey)
{
    ASSERT_TRUE(Save(CNapsterAccount("guest", "srv:8875", "anon", "")));
    // The last comma stays: the password is an empty field, without the prefix of a sealed one.
    EXPECT_EQ(Raw("guest"), "srv:8875,anon,");
    EXPECT_NE(access(KeyPath().c_str(), F_OK), 0);
}

TEST_F(AccountsTest, UnreadableSealedPasswordsAreRefusedCleanly)
{
    ASSERT_TRUE(Save(CNapsterAccount("Home", "srv:8875", "ann", "secret")));
    const std::string good = Raw("Home");
    const std::string prefix = "srv:8875,ann,";
    const std::string sealed = good.substr(prefix.size());
    // Makes sure that the text is long enough for the changes below, which touch position 20 and
    // cut off eight characters.
    ASSERT_GT(sealed.size(), 40u);

    std::string flipped = sealed;
    // Position 20 lies behind the five characters of the prefix. Choosing between A and B makes
    // the character differ in every run and keeps it valid base64, so only the sealed content is
    // wrong.
    flipped[20] = flipped[20] == 'A' ? 'B' : 'A';
    std::string otherKey;
    {
        // A second cipher with a key file of its own seals the same password. The result is well
        // formed but can't be opened with the fixture's key.
        CPasswordCipher other(Path("elsewhere/Quendrix.key").c_str());
        Estring text;
        ASSERT_TRUE(other.Seal("secret", text));
        otherKey = text.Text();
    }
    struct Case {
        const char* what;
        std::string field;
    } cases[] = {
        {"changed byte", flipped},
        {"cut short", sealed.substr(0, sealed.size() - 8)},
        {"not base64", "$sb1$" + std::string(60, '*')},
        {"too short to hold a box", "$sb1$" + std::string(32, 'A')},
        {"sealed under another key", otherKey},
    };
    for (const Case& c : cases) {
        store.WriteString("Accounts", "Home", (prefix + c.field).c_str());
        CNapsterAccountList list;
        int refused = 0;
        // A bad password costs the account nothing else: it still loads, with its server and nick,
        // and only the password is empty.
        ASSERT_EQ(Load(list, &refused), 1) << c.what;
        EXPECT_EQ(refused, 1) << c.what;
        CNapsterAccount* a = list.ItemAt(0);
        EXPECT_STREQ(a->password.Text(), "") << c.what;
        EXPECT_STREQ(a->server.Text(), "srv:8875") << c.what;
        EXPECT_STREQ(a->nick.Text(), "ann") << c.what;
    }

    // The key file gone: refused, and no new key is made just by reading.
    store.WriteString("Accounts", "Home", good.c_str());
    ASSERT_EQ(unlink(KeyPath().c_str()), 0);
    CNapsterAccountList list;
    int refused = 0;
    Load(list, &refused);
    EXPECT_EQ(refused, 1);
    EXPECT_STREQ(list.ItemAt(0)->password.Text(), "");
    EXPECT_NE(access(KeyPath().c_str(), F_OK), 0);
}

TEST_F(AccountsTest, WithoutAKeyThePasswordIsNotStoredAtAll)
{
    // The configuration "directory" is a plain file: no key can be made.
    std::string blocker = Path("blocker");
    FILE* f = fopen(blocker.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    // No file can be created below a plain file, whatever rights the test runs with.
    CPasswordCipher cipher((blocker + "/Quendrix.key").c_str());
    // The save reports failure but still writes server and nick. The password field stays empty,
    // so the plain text never reaches the profile.
    EXPECT_FALSE(SaveAccount(store, CNapsterAccount("Home", "srv:8875", "ann", "secret"), cipher));
    EXPECT_EQ(Raw("Home"), "srv:8875,ann,");
}

TEST_F(AccountsTest, SaveReplacesAndDeleteRemovesTheKey)
{
    ASSERT_TRUE(Save(CNapsterAccount("Home", "a:1", "ann", "")));
    ASSERT_TRUE(Save(CNapsterAccount("Home", "b:2", "ann", "")));
    EXPECT_EQ(Raw("Home"), "b:2,ann,");
    // The name is the key in the profile, so an account without one can't be saved.
    EXPECT_FALSE(Save(CNapsterAccount("", "b:2", "ann", "")));

    EXPECT_TRUE(DeleteAccountKey(store, "Home"));
    EXPECT_FALSE(store.Has("Accounts", "Home"));
    CNapsterAccountList list;
    // The load confirms that the second save replaced the value: one delete leaves no account
    // behind.
    EXPECT_EQ(Load(list), 0);
}

}  // namespace
