// What a kill leaves: every change the user makes is in the profile file as
// soon as it is made, not only after a clean quit.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "MainWindowFixture.h"
#include "app/resources/ResourceIds.h"
#include "app/settings/PrfProfileStore.h"
#include "app/settings/ProcessSettings.h"
#include "app/settings/QuendrixSettings.h"
#include "app/settings/SocialSettings.h"
#include "tests/support/GuiEvents.h"
#include "toolkit/PMFolderDialog.h"

namespace {

// The profile as a kill would leave it: the file on disk, read afresh (a
// copy, so nothing the running window holds in memory is read).
struct OnDisk {
    CProcessSettings process;
    CQuendrixSettings settings;
    CSocialSettings social;
};

}  // namespace

class SavedAtOnceTest : public MainWindowTest {
protected:
    std::unique_ptr<OnDisk> Read()
    {
        std::string copy = Path("copy.ini");
        std::filesystem::copy_file(ProfilePath(), copy, std::filesystem::copy_options::overwrite_existing);
        auto disk = std::make_unique<OnDisk>();
        CPrfProfileStore store(copy.c_str());
        EXPECT_TRUE(store.IsOpen());
        LoadSettings(store, disk->settings, disk->process);
        LoadSocialSettings(store, disk->social);
        return disk;
    }

    // Types as the user does, the focus staying in the field.
    void Type(ULONG id, const char* text)
    {
        auto* field = qobject_cast<QLineEdit*>(apptest::ControlWidget(main->ConfigurationPage(), id));
        ASSERT_NE(field, nullptr) << id;
        field->setFocus();
        field->clear();
        QTest::keyClicks(field, text);
    }
    void Spin(ULONG id, int value)
    {
        auto* spin = qobject_cast<QSpinBox*>(apptest::ControlWidget(main->ConfigurationPage(), id));
        ASSERT_NE(spin, nullptr) << id;
        spin->setValue(value);
    }
};

TEST_F(SavedAtOnceTest, EveryChangeIsInTheFileBeforeTheProgramEnds)
{
    Open();
    main->ConfigurationPage().TurnToPage();
    const std::string download = Path("mp3");
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool(const OnDisk&)> stored;
    };
    const Case cases[] = {
        {"download directory", [&] { Type(IdDownloadDirectory, download.c_str()); },
            [&](const OnDisk& d) {
                Estring inUse = ProcessSettings().DownloadDirectory();
                return inUse.Length() > 0 && d.process.DownloadDirectory() == inUse;
            }},
        {"share directory", [&] { Type(IdShareDirectory, "/tmp/a;/tmp/b"); },
            [](const OnDisk& d) { return d.settings.shareDirectory == "/tmp/a;/tmp/b"; }},
        {"listen port, the field still in focus", [&] { Type(IdListenPort, "7123"); },
            [](const OnDisk& d) { return d.process.ListenPort() == 7123; }},
        {"firewalled", [&] { apptest::Click(main->ConfigurationPage(), IdFirewalled); },
            [](const OnDisk& d) { return d.process.Firewalled(); }},
        {"max uploads", [&] { Spin(IdMaxUploads, 9); }, [](const OnDisk& d) { return d.process.MaxUploads() == 9; }},
        {"download speed cap", [&] { Spin(IdDownloadRate, 250); },
            [](const OnDisk& d) { return d.process.downloadRateKBps.load() == 250; }},
        {"downloads per user", [&] { Spin(IdMaxDownloadsPerUser, 1); },
            [](const OnDisk& d) { return d.process.maxDownloadsPerUser.load() == 1; }},
        {"search results", [&] { Spin(IdSearchResults, 300); },
            [](const OnDisk& d) { return d.settings.searchResults == 300; }},
        {"link speed", [&] { apptest::Click(main->ConfigurationPage(), IdLinkSpeedFirst + 7); },
            [](const OnDisk& d) { return d.settings.linkSpeed == 7; }},
        {"a switch", [&] { apptest::Click(main->ConfigurationPage(), IdNotifyPrivate); },
            [](const OnDisk& d) { return !d.social.notifyPrivate; }},
        {"a friend added", [&] { main->ChatPage().AddFriend("carol"); },
            [](const OnDisk& d) { return d.settings.friendList == "carol"; }},
        {"a friend removed", [&] { main->ChatPage().DeleteFriend("carol"); },
            [](const OnDisk& d) { return d.settings.friendList == ""; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_TRUE(c.stored(*Read()));
    }
    // What changes without a word to the window reaches the file within
    // seconds.
    main->SearchPage().TurnToPage();
    PMCtrl(&main->SearchPage(), IdQualityList).SelectItem(3);
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return Read()->settings.bitRate == 3; }, 8000));
}

// Each "Browse..." button puts the folder chosen into its field, kept as a
// typed one is; a cancelled dialog leaves the field alone.
TEST_F(SavedAtOnceTest, BrowseFillsTheDirectoryFieldsFromAFolderDialog)
{
    Open();
    main->ConfigurationPage().TurnToPage();
    const std::string chosen = Path("picked");
    std::filesystem::create_directories(chosen);
    struct Case {
        ULONG button, field;
        std::function<bool(const OnDisk&)> stored;
    };
    const Case cases[] = {
        {IdBrowseDownloadDir, IdDownloadDirectory,
            [&](const OnDisk& d) {
                return std::string(d.process.DownloadDirectory().Text()).find("picked") != std::string::npos;
            }},
        {IdBrowseShareDir, IdShareDirectory,
            [&](const OnDisk& d) { return d.settings.shareDirectory == chosen.c_str(); }},
        {IdBrowseChatLogDir, IdChatLogDirectory,
            [&](const OnDisk& d) { return d.social.chatLogDirectory == chosen.c_str(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        PMCtrl field(&main->ConfigurationPage(), c.field);
        const std::string before = field.GetText().Text();
        PMSetFolderDialogAutoAnswer(true, "");
        apptest::Click(main->ConfigurationPage(), c.button);
        EXPECT_EQ(std::string(field.GetText().Text()), before) << "cancelled: nothing changes";
        PMSetFolderDialogAutoAnswer(true, chosen);
        apptest::Click(main->ConfigurationPage(), c.button);
        EXPECT_EQ(std::string(field.GetText().Text()), chosen);
        EXPECT_TRUE(c.stored(*Read()));
        std::vector<PMFolderDialogRecord> asked = PMTakeFolderDialogRecords();
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[0].start, before) << "the dialog opens at the field's directory";
    }
    PMSetFolderDialogAutoAnswer(false);
}
