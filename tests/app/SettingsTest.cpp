// Tests: loading and saving the settings.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/settings/MemoryProfileStore.h"
#include "app/settings/QuendrixSettings.h"

namespace {

// Builds a raw byte string to compare with what the store holds. Each number is narrowed to one
// char, so 0xfe keeps its bit pattern, and zero bytes stay in the string, where a plain C string
// would end at the first of them.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += char(b);
    return s;
}

// The store and both settings objects are members, so gtest builds them anew for each test and
// nothing saved by one test reaches the next. Tests that loop over cases do share them between
// cases.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { process.Reset(); }

    CMemoryProfileStore store;
    CProcessSettings process;
    CQuendrixSettings settings;
};

TEST_F(SettingsTest, NoProfileGivesTheBuiltInDefaults)
{
    settings.linkSpeed = 4;  // what the session took from its own settings file
    LoadSettings(store, settings, process);
    LoadWindowPos(store, settings);
    LoadSelectedAccount(store, settings);

    EXPECT_STREQ(process.DownloadDirectory().Text(), "");
    EXPECT_EQ(process.MaxUploads(), 5);
    EXPECT_EQ(process.ListenPort(), 6699);
    EXPECT_FALSE(process.Firewalled());
    EXPECT_STREQ(settings.shareDirectory.Text(), "");
    EXPECT_FALSE(settings.recurseSubdirs);
    EXPECT_EQ(settings.linkSpeed, 4);
    EXPECT_STREQ(settings.friendList.Text(), "");
    EXPECT_EQ(settings.bitRate, 8);
    EXPECT_EQ(settings.bitRateCompare, 0);
    EXPECT_EQ(settings.speed, 11);
    EXPECT_EQ(settings.sortField, 1);
    EXPECT_EQ(settings.searchResults, 100);
    EXPECT_FALSE(settings.hasWindowPos);
    EXPECT_EQ(settings.selectedAccount, -1);
}

TEST_F(SettingsTest, FirstSaveWritesEveryKeyWithoutAWindowPosition)
{
    LoadSettings(store, settings, process);
    SaveSettings(store, settings, process);
    for (const char* key :
        {"DownloadDirectory", "ShareDirectory", "RecurseSubdirs", "MaxUploads", "LinkSpeed", "ListenPort", "Firewalled",
            "FriendList", "BitRate", "BitRateCompare", "Speed", "SortField", "SearchResults", "SelectedAccount"})
        EXPECT_TRUE(store.Has("Quendrix", key)) << key;
    EXPECT_FALSE(store.Has("Quendrix", "WindowPos"));
}

TEST_F(SettingsTest, EveryKeySurvivesASaveAndLoadInItsStoredForm)
{
    process.SetDownloadDirectory("C:\\MP3");
    process.SetMaxUploads(12);
    process.SetListenPort(7000);
    process.SetFirewalled(true);
    settings.shareDirectory = "D:\\Music;E:\\More";
    settings.recurseSubdirs = true;
    settings.linkSpeed = 8;
    settings.friendList = "ann bob \"c d\"";
    settings.bitRate = 3;
    settings.bitRateCompare = 2;
    settings.speed = 7;
    settings.sortField = 6;
    settings.searchResults = 250;
    settings.hasWindowPos = true;
    settings.windowPos.x = 10;
    settings.windowPos.y = 20;
    settings.windowPos.cx = 640;
    settings.windowPos.cy = 480;
    settings.selectedAccount = 2;
    SaveSettings(store, settings, process);

    EXPECT_EQ(store.Raw("Quendrix", "DownloadDirectory"), "C:\\MP3");
    EXPECT_EQ(store.Raw("Quendrix", "ShareDirectory"), "D:\\Music;E:\\More");
    EXPECT_EQ(store.Raw("Quendrix", "RecurseSubdirs"), "1");
    EXPECT_EQ(store.Raw("Quendrix", "MaxUploads"), Bytes({12, 0, 0, 0}));
    EXPECT_EQ(store.Raw("Quendrix", "LinkSpeed"), Bytes({8}));
    EXPECT_EQ(store.Raw("Quendrix", "ListenPort"), Bytes({0x58, 0x1b, 0, 0}));
    EXPECT_EQ(store.Raw("Quendrix", "Firewalled"), "1");
    EXPECT_EQ(store.Raw("Quendrix", "FriendList"), "ann bob \"c d\"");
    EXPECT_EQ(store.Raw("Quendrix", "BitRate"), "3");
    EXPECT_EQ(store.Raw("Quendrix", "BitRateCompare"), "2");
    EXPECT_EQ(store.Raw("Quendrix", "Speed"), "7");
    EXPECT_EQ(store.Raw("Quendrix", "SortField"), "6");
    EXPECT_EQ(store.Raw("Quendrix", "SearchResults"), "250");
    EXPECT_EQ(store.Raw("Quendrix", "WindowPos").size(), 36u);
    EXPECT_EQ(store.Raw("Quendrix", "SelectedAccount"), "2");

    CProcessSettings loadedProcess;
    CQuendrixSettings loaded;
    LoadSettings(store, loaded, loadedProcess);
    LoadWindowPos(store, loaded);
    LoadSelectedAccount(store, loaded);
    EXPECT_STREQ(loadedProcess.DownloadDirectory().Text(), "C:\\MP3\\");
    EXPECT_EQ(loadedProcess.MaxUploads(), 12);
    EXPECT_EQ(loadedProcess.ListenPort(), 7000);
    EXPECT_TRUE(loadedProcess.Firewalled());
    EXPECT_STREQ(loaded.shareDirectory.Text(), "D:\\Music;E:\\More");
    EXPECT_TRUE(loaded.recurseSubdirs);
    EXPECT_EQ(loaded.linkSpeed, 8);
    EXPECT_STREQ(loaded.friendList.Text(), "ann bob \"c d\"");
    EXPECT_EQ(loaded.bitRate, 3);
    EXPECT_EQ(loaded.bitRateCompare, 2);
    EXPECT_EQ(loaded.speed, 7);
    EXPECT_EQ(loaded.sortField, 6);
    EXPECT_EQ(loaded.searchResults, 250);
    ASSERT_TRUE(loaded.hasWindowPos);
    EXPECT_EQ(loaded.windowPos.x, 10);
    EXPECT_EQ(loaded.windowPos.y, 20);
    EXPECT_EQ(loaded.windowPos.cx, 640);
    EXPECT_EQ(loaded.windowPos.cy, 480);
    EXPECT_EQ(loaded.selectedAccount, 2);
}

TEST_F(SettingsTest, TheRetryPauseIsReadWhenPresentAndNeverWritten)
{
    // Only a positive number replaces the pause of 30 seconds. Zero, a negative number and text
    // without digits all fall back to 30, just like a missing key.
    const struct {
        const char* text;  // nullptr: no key
        int32_t pause;
    } cases[] = {{nullptr, 30}, {"1", 1}, {"45", 45}, {"0", 30}, {"-3", 30}, {"x", 30}};
    for (const auto& c : cases) {
        // A new store for each case, because a key left by the previous case would spoil both the
        // case without a key and the check after saving.
        CMemoryProfileStore profile;
        // The process object is shared by all cases, so it is reset to keep a pause loaded
        // earlier, such as 45, from carrying over.
        process.Reset();
        if (c.text)
            profile.WriteString("Quendrix", "RetryPauseSeconds", c.text);
        LoadSettings(profile, settings, process);
        EXPECT_EQ(process.retryPauseSeconds.load(), c.pause) << (c.text ? c.text : "none");
        SaveSettings(profile, settings, process);
        // The key is there after the save exactly when the case put it there: saving neither adds
        // nor removes it.
        EXPECT_EQ(profile.Has("Quendrix", "RetryPauseSeconds"), c.text != nullptr) << "saving adds no key";
    }
}

// A number no server takes, typed into the profile, asks for the default.
TEST_F(SettingsTest, AStoredSearchResultsNumberOutOfRangeGivesTheDefault)
{
    const struct {
        const char* text;
        int32_t results;
    } cases[] = {{"1", 1}, {"500", 500}, {"10000", 10000}, {"10001", 100}, {"0", 100}, {"-5", 100}, {"x", 100}};
    for (const auto& c : cases) {
        CMemoryProfileStore profile;
        profile.WriteString("Quendrix", "SearchResults", c.text);
        LoadSettings(profile, settings, process);
        EXPECT_EQ(settings.searchResults, c.results) << c.text;
    }
}

TEST_F(SettingsTest, NoSelectionIsStoredAsMinusOne)
{
    settings.bitRate = -1;
    settings.selectedAccount = -1;
    SaveSettings(store, settings, process);
    EXPECT_EQ(store.Raw("Quendrix", "BitRate"), "-1");
    EXPECT_EQ(store.Raw("Quendrix", "SelectedAccount"), "-1");
}

TEST_F(SettingsTest, DirectoriesAreStoredWithoutOneTrailingBackslash)
{
    // One trailing backslash is dropped on saving, even from a drive root, so "C:\" is stored as
    // "C:". Empty text stays empty in memory and in the store, with no backslash added.
    struct Case {
        const char* typed;
        const char* inMemory;
        const char* stored;
    } cases[] = {
        {"C:\\MP3", "C:\\MP3\\", "C:\\MP3"},
        {"C:\\MP3\\", "C:\\MP3\\", "C:\\MP3"},
        {"C:\\", "C:\\", "C:"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        process.SetDownloadDirectory(c.typed);
        EXPECT_STREQ(process.DownloadDirectory().Text(), c.inMemory) << c.typed;
        // Assigned as typed, with or without the backslash, so for this key the trimming has to
        // happen in SaveSettings.
        settings.shareDirectory = c.typed;
        SaveSettings(store, settings, process);
        EXPECT_EQ(store.Raw("Quendrix", "DownloadDirectory"), c.stored) << c.typed;
        EXPECT_EQ(store.Raw("Quendrix", "ShareDirectory"), c.stored) << c.typed;
    }
}

// A download directory typed into the profile by hand as a Linux path goes
// back as it was written while it still names the directory in use; once
// the directory changes, the new one is stored in the program's form.
TEST_F(SettingsTest, AHandTypedLinuxDownloadDirectoryIsWrittenBackAsItWasTyped)
{
    struct Case {
        const char* typed;
        const char* inMemory;
    } cases[] = {
        {"/tmp/new/dl", "C:\\tmp\\new\\dl\\"},
        {"/home/ann/My Music/", "C:\\home\\ann\\My Music\\"},
        {"C:\\tmp\\new\\dl", "C:\\tmp\\new\\dl\\"},
    };
    // The third case names the same directory in memory as the first but is written back in its
    // own spelling, so the text kept must be that of the latest load, not one remembered from an
    // earlier case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        store.WriteString("Quendrix", "DownloadDirectory", c.typed);
        LoadSettings(store, settings, process);
        EXPECT_STREQ(process.DownloadDirectory().Text(), c.inMemory);
        SaveSettings(store, settings, process);
        EXPECT_EQ(store.Raw("Quendrix", "DownloadDirectory"), c.typed);
    }
    // Only text that came from the profile keeps its spelling. A Linux path set while running is
    // converted and stored as "C:\srv\other".
    process.SetDownloadDirectory("/srv/other");
    SaveSettings(store, settings, process);
    EXPECT_EQ(store.Raw("Quendrix", "DownloadDirectory"), "C:\\srv\\other");
}

TEST_F(SettingsTest, MissingOrMisshapenBinaryKeysLeaveTheValueInMemory)
{
    // These values differ from the defaults (5 uploads, port 6699), so the checks can tell a value
    // left alone from one that was reset.
    process.SetMaxUploads(9);
    process.SetListenPort(1234);
    settings.linkSpeed = 3;
    // Two bytes are too few for a four-byte key and too many for the one-byte LinkSpeed; either
    // way the length does not fit and the key is ignored. ListenPort is not written at all and
    // stands for the missing key.
    store.WriteData("Quendrix", "MaxUploads", "\x01\x00", 2);
    store.WriteData("Quendrix", "LinkSpeed", "\x01\x02", 2);
    store.WriteData("Quendrix", "WindowPos", "\x01\x02\x03", 3);
    LoadSettings(store, settings, process);
    EXPECT_EQ(process.MaxUploads(), 9);
    EXPECT_EQ(process.ListenPort(), 1234);
    EXPECT_EQ(settings.linkSpeed, 3);
    EXPECT_FALSE(LoadWindowPos(store, settings));
}

TEST_F(SettingsTest, DecimalKeysReadTheirLeadingDigits)
{
    // Leading blanks and a sign are accepted, and reading stops at the first character that is no
    // digit, so "  7x" gives 7. Text without digits gives 0 and does not keep the old value,
    // unlike a binary key of the wrong length.
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {{"abc", 0}, {"", 0}, {"  7x", 7}, {"-1", -1}, {"+3", 3}};
    for (const Case& c : cases) {
        store.WriteString("Quendrix", "SortField", c.text);
        store.WriteString("Quendrix", "Firewalled", c.text);
        LoadSettings(store, settings, process);
        EXPECT_EQ(settings.sortField, c.value) << '"' << c.text << '"';
        // Any number other than zero counts as true, so "-1" switches Firewalled on.
        EXPECT_EQ(process.Firewalled(), c.value != 0) << '"' << c.text << '"';
    }
}

TEST_F(SettingsTest, ListenPortIsTakenFromTheFieldTextAtSave)
{
    struct Case {
        const char* field;
        int32_t port;
    } cases[] = {{"abc", 0}, {"", 0}, {"6700x", 6700}, {" 8080", 8080}};
    for (const Case& c : cases) {
        process.SetListenPort(6699);
        // The text of the port field takes precedence over the port in memory: it is parsed, set
        // in the process settings and then stored. Saving does no range check, so "abc" stores 0,
        // and it is loading that turns such a port into the default.
        SaveSettings(store, settings, process, c.field);
        EXPECT_EQ(process.ListenPort(), c.port) << c.field;
        int32_t stored = -1;
        ASSERT_TRUE(ReadProfileLong(store, "Quendrix", "ListenPort", stored));
        EXPECT_EQ(stored, c.port) << c.field;
    }
}

// A stored port that is no port (0 from an older version's empty or
// non-numeric field, or an out-of-range number) would be announced as it
// stands while the listener took another: the default port is used instead.
TEST_F(SettingsTest, AStoredListenPortOutsideOneTo65535GivesTheDefault)
{
    // The range has to be checked on the full 32-bit number. Cut to 16 bits first, 99999 would
    // pass as 34463 and -1 as 65535.
    struct Case {
        int32_t stored;
        int32_t port;
    } cases[] = {{7000, 7000}, {1, 1}, {65535, 65535}, {0, 6699}, {99999, 6699}, {65536, 6699}, {-1, 6699}};
    for (const Case& c : cases) {
        // Neither the default nor a stored value, so the test shows that a port out of range gives
        // 6699 and does not leave the one in memory.
        process.SetListenPort(4242);
        WriteProfileLong(store, "Quendrix", "ListenPort", c.stored);
        LoadSettings(store, settings, process);
        EXPECT_EQ(process.ListenPort(), c.port) << c.stored;
    }
}

TEST_F(SettingsTest, NegativeAndLargeBinaryValuesKeepTheirBits)
{
    // ReadProfileLong and WriteProfileLong carry all 32 bits unchanged, including the sign bit;
    // the limits for a port apply only in LoadSettings.
    for (int32_t v : {-1, 0x7fffffff, int32_t(0x80000000), 65535}) {
        ASSERT_TRUE(WriteProfileLong(store, "Quendrix", "ListenPort", v));
        int32_t back = 0;
        ASSERT_TRUE(ReadProfileLong(store, "Quendrix", "ListenPort", back));
        EXPECT_EQ(back, v);
    }
    // Only the low byte is kept, so -2 is stored as 0xfe.
    ASSERT_TRUE(WriteProfileByte(store, "Quendrix", "LinkSpeed", -2));
    EXPECT_EQ(store.Raw("Quendrix", "LinkSpeed"), Bytes({0xfe}));
}

TEST(WindowPosTest, MinimisedOrMaximisedFramesSaveTheirRestoredRectangle)
{
    CWindowRestore restore{100, 200, 800, 600};
    // The flags are tested as bits: Maximized together with 0x0001 still selects the restored
    // rectangle, while 0x0001 and 0x0002 without either state bit keep the current one.
    struct Case {
        uint32_t flags;
        bool restored;
    } cases[] = {
        {0, false},
        {CWindowPos::Maximized, true},
        {CWindowPos::Minimized, true},
        {CWindowPos::Maximized | 0x0001, true},
        {0x0001 | 0x0002, false},
    };
    for (const Case& c : cases) {
        CWindowPos current;
        current.flags = c.flags;
        current.x = -4;
        current.y = -4;
        current.cx = 1928;
        current.cy = 1208;
        CWindowPos saved = WindowPosToSave(current, restore);
        // Only the rectangle is replaced; the flags are passed on as they were.
        EXPECT_EQ(saved.flags, c.flags);
        EXPECT_EQ(saved.x, c.restored ? 100 : -4) << c.flags;
        EXPECT_EQ(saved.y, c.restored ? 200 : -4) << c.flags;
        EXPECT_EQ(saved.cx, c.restored ? 800 : 1928) << c.flags;
        EXPECT_EQ(saved.cy, c.restored ? 600 : 1208) << c.flags;
    }
}

TEST_F(SettingsTest, QuittingMaximisedStoresTheNormalPosition)
{
    // The full-screen rectangle stays in windowPos, and SaveSettings itself must choose
    // windowRestore because of the Maximized flag. Otherwise the next start would open a normal
    // window at full-screen size.
    settings.hasWindowPos = true;
    settings.windowPos.flags = CWindowPos::Maximized;
    settings.windowPos.x = 0;
    settings.windowPos.y = 0;
    settings.windowPos.cx = 1920;
    settings.windowPos.cy = 1080;
    settings.windowRestore = {50, 60, 700, 500};
    SaveSettings(store, settings, process);

    CQuendrixSettings loaded;
    ASSERT_TRUE(LoadWindowPos(store, loaded));
    EXPECT_EQ(loaded.windowPos.x, 50);
    EXPECT_EQ(loaded.windowPos.y, 60);
    EXPECT_EQ(loaded.windowPos.cx, 700);
    EXPECT_EQ(loaded.windowPos.cy, 500);
}

TEST(WindowPosTest, StoredLayoutIsNineLittleEndianWordsFlagsFirst)
{
    CWindowPos p;
    // Each field gets a different value, so two swapped fields would show up in the bytes.
    p.flags = 0x0800;
    p.cy = 2;
    p.cx = 3;
    p.y = -1;
    p.x = 0x01020304;
    p.insertBehind = 6;
    p.window = 7;
    p.reserved[0] = 8;
    p.reserved[1] = 9;
    uint8_t bytes[CWindowPos::StoredSize];
    p.Encode(bytes);
    // The size comes before the position and each pair is reversed: flags, cy, cx, y, x, then
    // insertBehind, window and the two reserved words. For example, 0x0800 becomes 00 08 00 00, y
    // = -1 becomes four ff bytes, and x = 0x01020304 becomes 04 03 02 01.
    const uint8_t expected[36] = {0, 8, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 4, 3, 2, 1, 6, 0, 0, 0, 7,
        0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);

    CWindowPos back = CWindowPos::Decode(bytes);
    EXPECT_EQ(back.flags, p.flags);
    EXPECT_EQ(back.cy, p.cy);
    EXPECT_EQ(back.cx, p.cx);
    EXPECT_EQ(back.y, p.y);
    EXPECT_EQ(back.x, p.x);
    EXPECT_EQ(back.window, p.window);
    EXPECT_EQ(back.reserved[1], p.reserved[1]);
}

// Readers must see one whole directory or the other, never a mix, while the
// Configuration page replaces it on every keystroke.
TEST(ProcessSettingsTest, DownloadDirectoryReadersNeverSeeAHalfReplacedText)
{
    CProcessSettings process;
    // Both texts already end in a backslash, so setting them changes nothing and readers can
    // compare exactly. Their different lengths make a mixed or cut-off text easy to notice.
    const std::string a = "C:\\short\\";
    const std::string b = "C:\\a\\much\\longer\\download\\directory\\than\\the\\other\\";
    // Must be set before the readers start, or the initial text, which is neither a nor b, would
    // be counted as bad.
    process.SetDownloadDirectory(a.c_str());
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                // The text is copied once and both comparisons use that copy; calling
                // DownloadDirectory twice could return a on one call and b on the other.
                std::string seen = process.DownloadDirectory().Text();
                if (seen != a && seen != b)
                    ++bad;
            }
        });
    }
    // Even steps set b and odd steps set a, so every call after the first really changes the text.
    for (int i = 0; i < 20000; ++i)
        process.SetDownloadDirectory((i % 2 ? a : b).c_str());
    // Has to come before the joins, since the readers loop until they see it.
    stop = true;
    for (std::thread& t : readers)
        t.join();
    // Read after all readers have ended, so the count is final.
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
