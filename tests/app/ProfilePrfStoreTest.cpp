// Tests: the profile store over the profile file.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <sys/stat.h>
#include <string>

#include <gtest/gtest.h>

#include "app/settings/AccountStore.h"
#include "app/settings/PrfProfileStore.h"
#include "app/settings/QuendrixSettings.h"
#include "tests/app/ProfileTestDir.h"

namespace {

// Runs the profile store against a real file in the sandbox: settings and accounts are saved
// through one store object, then loaded through a second one on the same path. The first store is
// closed by the end of its block before the second opens, so the values compared have been through
// the file. Passwords pass through a cipher whose key file lies beside the profile, and both
// ciphers must be opened on that same key path for the passwords to come back. The mode helper
// gives 0 for a path it cannot stat.
mode_t Mode(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The real profile file, written and read back through the profile service.
class ProfilePrfStoreTest : public ProfileTestDir {
protected:
    // The directories on this path are not made in advance; opening the store has to make them.
    std::string ProfilePath() const { return Path("config/Quendrix/Quendrix.ini"); }
};

TEST_F(ProfilePrfStoreTest, NoProfileIsCreatedOwnerOnlyAndHoldsEveryKeyAfterTheSave)
{
    CProcessSettings process;
    CQuendrixSettings settings;
    {
        CPrfProfileStore store(ProfilePath().c_str());
        ASSERT_TRUE(store.IsOpen());
        LoadSettings(store, settings, process);
        LoadSelectedAccount(store, settings);
        // Nothing is stored yet, so these are the defaults: 5 uploads, port 6699, and -1 for no
        // selected account.
        EXPECT_EQ(process.MaxUploads(), 5);
        EXPECT_EQ(process.ListenPort(), 6699);
        EXPECT_EQ(settings.bitRate, 8);
        EXPECT_EQ(settings.selectedAccount, -1);

        // Given without a trailing backslash; the checks at the end show where one is added.
        process.SetDownloadDirectory("C:\\MP3");
        process.SetMaxUploads(3);
        settings.linkSpeed = 9;
        settings.friendList = "ann bob";
        settings.hasWindowPos = true;
        settings.windowPos.flags = CWindowPos::Maximized;
        // The window is maximized, so this rectangle, its place when restored, is what gets
        // stored: x 30 and height 400 come back in windowPos below.
        settings.windowRestore = {30, 40, 500, 400};
        // The port is taken from this text and not from process, which still holds 6699.
        SaveSettings(store, settings, process, "7001");
    }
    EXPECT_EQ(Mode(ProfilePath()), 0600u);
    EXPECT_EQ(Mode(Path("config/Quendrix")), 0700u);

    CPrfProfileStore store(ProfilePath().c_str());
    ASSERT_TRUE(store.IsOpen());
    CProcessSettings loadedProcess;
    CQuendrixSettings loaded;
    LoadSettings(store, loaded, loadedProcess);
    // The window position has a load of its own, apart from LoadSettings().
    ASSERT_TRUE(LoadWindowPos(store, loaded));
    EXPECT_STREQ(loadedProcess.DownloadDirectory().Text(), "C:\\MP3\\");
    EXPECT_EQ(loadedProcess.MaxUploads(), 3);
    EXPECT_EQ(loadedProcess.ListenPort(), 7001);
    EXPECT_EQ(loaded.linkSpeed, 9);
    EXPECT_STREQ(loaded.friendList.Text(), "ann bob");
    EXPECT_EQ(loaded.windowPos.x, 30);
    EXPECT_EQ(loaded.windowPos.cy, 400);
    Estring stored;
    // The file keeps the directory as it was entered. The backslash at the end of the loaded value
    // exists in memory only.
    ASSERT_TRUE(store.ReadString("Quendrix", "DownloadDirectory", stored));
    EXPECT_STREQ(stored.Text(), "C:\\MP3");
}

TEST_F(ProfilePrfStoreTest, AccountsWithAwkwardNamesSurviveTheFile)
{
    // The names hold characters with a meaning in an ini file or in a list of quoted fields:
    // separators, brackets, quotes, comment signs, outer blanks, a tab and bytes beyond ASCII.
    // Each must come back exactly.
    const CNapsterAccount accounts[] = {
        CNapsterAccount("plain", "server.example:8875", "ann", "secret"),
        CNapsterAccount("a/b\\c %2F", "host:1", "n,i\"ck\\", "p,\"w\"\\d"),
        CNapsterAccount("with, comma \"and quotes\"", "", "", ""),
        CNapsterAccount(" lead", "h:1", "n", "p"),
        CNapsterAccount("trail ", "h:1", "n", "p"),
        CNapsterAccount("a=b;c#d", "h:1", "n", "p"),
        CNapsterAccount("[grp]", "h:1", "n", "p"),
        CNapsterAccount("caf\xc3\xa9", "h:1", "n", "p"),
        CNapsterAccount("General", "h:1", "n", "p"),
        CNapsterAccount("tab\tx", "h:1", "n", "p"),
    };
    {
        CPrfProfileStore store(ProfilePath().c_str());
        CPasswordCipher cipher(KeyPath().c_str());
        for (const CNapsterAccount& a : accounts)
            ASSERT_TRUE(SaveAccount(store, a, cipher)) << a.name.Text();
        Estring raw;
        // Reads the stored entry without the cipher, to see that the password does not stand in it
        // as plain text.
        ASSERT_TRUE(store.ReadString("Accounts", "plain", raw));
        EXPECT_EQ(std::string(raw.Text()).find("secret"), std::string::npos);
    }

    CPrfProfileStore store(ProfilePath().c_str());
    CPasswordCipher cipher(KeyPath().c_str());
    CNapsterAccountList list;
    // Starts at -1, so that the 0 checked below must have been written by LoadAccounts().
    int refused = -1;
    ASSERT_EQ(LoadAccounts(store, list, cipher, &refused), 10);
    EXPECT_EQ(refused, 0);
    for (const CNapsterAccount& a : accounts) {
        CNapsterAccount* found = list.Find(a.name.Text());
        ASSERT_NE(found, nullptr) << a.name.Text();
        EXPECT_STREQ(found->name.Text(), a.name.Text());
        EXPECT_STREQ(found->server.Text(), a.server.Text());
        EXPECT_STREQ(found->nick.Text(), a.nick.Text());
        EXPECT_STREQ(found->password.Text(), a.password.Text());
    }

    // Takes the account's own name, not the form it has as a key in the file.
    EXPECT_TRUE(DeleteAccountKey(store, "a/b\\c %2F"));
    // A fresh list, so that the 9 are the 10 accounts less the deleted one.
    CNapsterAccountList after;
    EXPECT_EQ(LoadAccounts(store, after, cipher), 9);
}

TEST_F(ProfilePrfStoreTest, ProfileThatCannotBeMadeIsReportedNotOpen)
{
    // A regular file stands where a directory is needed, so the profile cannot be made, not even
    // by root.
    std::string blocker = Path("blocker");
    FILE* f = fopen(blocker.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    CPrfProfileStore store((blocker + "/Quendrix.ini").c_str());
    EXPECT_FALSE(store.IsOpen());
    // Reading and writing through a store that is not open must report failure and not pretend to
    // work.
    Estring value;
    EXPECT_FALSE(store.ReadString("Quendrix", "ListenPort", value));
    EXPECT_FALSE(store.WriteString("Quendrix", "ListenPort", "1"));
}

}  // namespace
