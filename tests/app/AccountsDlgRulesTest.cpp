// Tests: what the account dialogs allow.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/accounts/AccountsDlgRules.h"
#include "app/settings/AccountStore.h"
#include "app/settings/MemoryProfileStore.h"
#include "app/settings/QuendrixSettings.h"
#include "tests/app/ProfileTestDir.h"

namespace {

// Every test starts from three saved accounts, alpha, delta and kilo, each with its own name as
// nick, "s:8888" as server and "pw" as password. The list and the store begin with the same three,
// so a test can tell whether a change reached both of them or neither.
class AccountRules : public ProfileTestDir {
protected:
    void SetUp() override
    {
        ProfileTestDir::SetUp();
        // Made here and not in an initialiser: the key file lies under root, so the base SetUp
        // runs first.
        cipher = std::make_unique<CPasswordCipher>((root / "key").c_str());
        for (const char* name : {"alpha", "delta", "kilo"})
            ASSERT_TRUE(AddNewAccount(accounts, new CNapsterAccount(name, "s:8888", name, "pw"), store, *cipher));
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int i = 0; i < accounts.Count(); ++i)
            names.push_back(accounts.ItemAt(i)->name.Text());
        return names;
    }
    CMemoryProfileStore store;
    std::unique_ptr<CPasswordCipher> cipher;
    CNapsterAccountList accounts;
};

}  // namespace

TEST_F(AccountRules, NewAccountWithANameThatDiffersOnlyInCaseIsNotAdded)
{
    // Server, nick and password differ from delta's as well, so the name alone can cause the
    // refusal.
    EXPECT_FALSE(AddNewAccount(accounts, new CNapsterAccount("DELTA", "x:1", "n", "p"), store, *cipher));
    EXPECT_EQ(Names(), (std::vector<std::string>{"alpha", "delta", "kilo"}));
    // The store tells letter case apart, so a second key written beside "delta" would show here.
    EXPECT_FALSE(store.Has(ProfileAppAccounts, "DELTA"));
    EXPECT_TRUE(store.Has(ProfileAppAccounts, "delta"));
}

// The last argument is the account being edited, or null for a new one. An account may keep its
// own name, and an empty text means that the name can be used.
TEST_F(AccountRules, NameProblems)
{
    CNapsterAccount* delta = accounts.Find("delta");
    EXPECT_STREQ(AccountNameProblem(accounts, "", nullptr).Text(), "An account needs a name.");
    EXPECT_STREQ(AccountNameProblem(accounts, "   ", delta).Text(), "An account needs a name.");
    // "Kilo" was typed, but the message quotes the name as the list has it.
    EXPECT_STREQ(AccountNameProblem(accounts, "Kilo", delta).Text(),
        "An account named \"kilo\" exists already. Choose another name.");
    EXPECT_STREQ(AccountNameProblem(accounts, "DELTA", delta).Text(), "") << "its own name, in another case";
    EXPECT_STREQ(AccountNameProblem(accounts, "zulu", delta).Text(), "");
    EXPECT_STRNE(AccountNameProblem(accounts, "delta", nullptr).Text(), "") << "a new account";
}

TEST_F(AccountRules, RenameKeepsTheListSortedAndMovesTheKey)
{
    // The edit is made on a copy. The account in the list keeps its old name until the edit is
    // applied, and that name is needed to find the key that has to go.
    CNapsterAccount edited(*accounts.Find("alpha"));
    edited.name = "zulu";
    edited.nick = "zed";
    ASSERT_TRUE(ApplyAccountEdit(accounts, accounts.Find("alpha"), edited, store, *cipher));
    // "zulu" sorts after "kilo", so the renamed account moves from the first place to the last.
    EXPECT_EQ(Names(), (std::vector<std::string>{"delta", "kilo", "zulu"}));
    EXPECT_FALSE(store.Has(ProfileAppAccounts, "alpha"));
    ASSERT_TRUE(store.Has(ProfileAppAccounts, "zulu"));
    EXPECT_EQ(accounts.Find("zulu")->nick, "zed");
    EXPECT_EQ(accounts.Find("zulu")->password, "pw");

    // What was saved loads back the same way.
    CNapsterAccountList loaded;
    LoadAccounts(store, loaded, *cipher);
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_EQ(loaded.Find("zulu")->nick, "zed");
    EXPECT_EQ(loaded.Find("zulu")->password, "pw");
}

TEST_F(AccountRules, RenameOntoAnotherAccountsNameIsRefused)
{
    CNapsterAccount edited(*accounts.Find("alpha"));
    edited.name = "KILO";
    // A second change beside the bad name: if a refused edit were applied in part, alpha's server
    // would no longer be "s:8888".
    edited.server = "changed:1";
    EXPECT_FALSE(ApplyAccountEdit(accounts, accounts.Find("alpha"), edited, store, *cipher));
    EXPECT_EQ(Names(), (std::vector<std::string>{"alpha", "delta", "kilo"}));
    EXPECT_EQ(accounts.Find("alpha")->server, "s:8888");
    EXPECT_EQ(accounts.Find("kilo")->server, "s:8888");
    EXPECT_TRUE(store.Has(ProfileAppAccounts, "alpha"));
}

TEST_F(AccountRules, ServerOnlyChangeRewritesTheKeyInPlace)
{
    CNapsterAccount edited(*accounts.Find("delta"));
    edited.server = "other:7777";
    ASSERT_TRUE(ApplyAccountEdit(accounts, accounts.Find("delta"), edited, store, *cipher));
    EXPECT_EQ(Names(), (std::vector<std::string>{"alpha", "delta", "kilo"}));
    // Comparing with rfind at position 0 tests the start of the value only. The password that
    // follows is stored sealed, so its text is not compared.
    EXPECT_EQ(store.Raw(ProfileAppAccounts, "delta").rfind("other:7777,delta,", 0), 0u);
}

TEST_F(AccountRules, ChangingOnlyTheLetterCaseLeavesOneKey)
{
    CNapsterAccount edited(*accounts.Find("delta"));
    // Old and new name are equal to the list but not to the store. The edit must not take the
    // account for its own duplicate, and the old key still has to be removed.
    edited.name = "Delta";
    ASSERT_TRUE(ApplyAccountEdit(accounts, accounts.Find("delta"), edited, store, *cipher));
    EXPECT_EQ(Names(), (std::vector<std::string>{"alpha", "Delta", "kilo"}));
    EXPECT_FALSE(store.Has(ProfileAppAccounts, "delta"));
    EXPECT_TRUE(store.Has(ProfileAppAccounts, "Delta"));
}

// A null problem stands for an accepted nick. For the others the table holds a part of the
// message, such as the refused character between quotes. The pair of 19 and 20 letters marks the
// longest nick allowed.
TEST(NickRules, NicksServersAcceptAndThoseTheyRefuse)
{
    struct Case {
        const char* nick;
        const char* problem;  // a part of the reason; null when accepted
    } cases[] = {
        {"ann", nullptr},
        {"Bob_2000", nullptr},
        {"x", nullptr},
        {"[dj]-night.owl~", nullptr},
        {"abcdefghijklmnopqrs", nullptr},  // 19
        {"abcdefghijklmnopqrst", "too long"},
        {"", "needs a nick"},
        {"ux ann", "a space"},
        {"tab\there", "not accept"},
        {"quo\"te", "\"\"\""},
        {"a,b", "\",\""},
        {"50%", "\"%\""},
        {"cash$", "\"$\""},
        {"star*", "\"*\""},
        {"why?", "\"?\""},
        {"caf\xc3\xa9", "not accept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nick);
        std::string problem = NickProblem(c.nick).Text();
        if (!c.problem) {
            EXPECT_EQ(problem, "");
            continue;
        }
        // A refusal has to give its reason and also the general rule, so both parts are looked
        // for.
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        EXPECT_NE(problem.find("without spaces"), std::string::npos) << "says what is allowed: " << problem;
    }
}

TEST(PasswordRules, PasswordsTheLoginLineCarriesAndThoseItCannot)
{
    struct Case {
        const char* password;
        bool unreadable;
        const char* problem;  // a part of the reason, empty when taken
    };
    const Case cases[] = {
        {"secret", false, ""},
        {"p,\"w\\", false, ""},
        {"", false, "needs a password"},
        {"", true, "could not be read"},
        {"two words", false, "cannot hold a space"},
        {" ", false, "cannot hold a space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        std::string problem = PasswordProblem(c.password, c.unreadable).Text();
        if (*c.problem == 0)
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}
