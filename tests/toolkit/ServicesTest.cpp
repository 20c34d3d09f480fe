// Tests: timers, pointers and other window services.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTextBrowser>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "ToolkitTestSupport.h"
#include "tests/support/TempDirectory.h"
#include "toolkit/PMFrameWindow.h"
#include "toolkit/PMHelp.h"
#include "toolkit/PMMenu.h"
#include "toolkit/PMProfile.h"
#include "toolkit/PMWin.h"

using namespace tktest;

namespace {

// Exercises services around a window: popup menus built from templates, a profile file with typed
// values, and a help window that shows panels by name. The tables at the top are registered with
// the toolkit and later looked up by id or name. Menu tests replace the user's choice with an
// automatic one and read back a record of each popup, while Owner collects the resulting commands.
// The automatic choice and the popup records outlast a single test, so tests clear or reset them.
const PMMenuItemTemplate resultMenuItems[] = {
    {501, "Sort by file ~name"},
    {502, "Sort by ~size"},
    {0, nullptr, MIS_SEPARATOR},
    {1012, "~User info"},
    {1044, "~Chat"},
};
const PMMenuTemplate menus[] = {{1010, resultMenuItems}};

const PMHelpPanel panels[] = {
    {"Login", "<h1>Login</h1><p>See <a href='Search'>searching</a>.</p>"},
    {"Search", "<h1>Search</h1>"},
};

// Collects menu commands for the tests. The two vectors grow together, so an index refers to the
// same command in both: the id from mp1 and the source from mp2. WM_COMMAND is answered here and
// does not reach the base class, while other messages do.
class Owner : public PMFrameWindow {
public:
    Owner() : PMFrameWindow(1) {}
    MRESULT WindowProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) override
    {
        if (msg == WM_COMMAND) {
            commands.push_back(SHORT1FROMMP(mp1));
            sources.push_back(SHORT1FROMMP(mp2));
            return TRUE;
        }
        return PMFrameWindow::WindowProc(h, msg, mp1, mp2);
    }
    std::vector<ULONG> commands;
    std::vector<USHORT> sources;
};

class TempDir : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(scratch.Root().empty());
        dir = scratch.Root().string();
    }
    testsupport::TempDirectory scratch{"toolkit-test"};
    std::string dir;
};

}  // namespace

TEST(PopupMenu, ChoosingAnItemPostsWmCommandAndCheckMarksShow)
{
    // The flag belongs to this test alone. Repeating the test does not register the template
    // again, but the other popup test registers it once more when both run in one process.
    static bool added = false;
    if (!added)
        PMAddMenuTemplates(menus);
    added = true;
    Owner owner;
    // From here on a popup picks item 1044 by itself, so no pointer input is needed.
    PMSetPopupMenuAutoChoice(true, 1044);
    // Records left by earlier popups are thrown away, or the count of one below would not hold.
    PMTakePopupRecords();
    EXPECT_TRUE(PMPopupMenuAtPointer(owner.hwnd, 1010, {502}));
    // The command is posted, not sent, so it arrives only while events are being processed.
    testsupport::WaitForEvents([&] { return !owner.commands.empty(); });
    ASSERT_EQ(owner.commands, (std::vector<ULONG>{1044}));
    EXPECT_EQ(owner.sources[0], CMDSRC_MENU);
    auto records = PMTakePopupRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].menuId, 1010u);
    // The template has five entries, but the separator is not recorded as an item.
    EXPECT_EQ(records[0].items, (std::vector<ULONG>{501, 502, 1012, 1044}));
    EXPECT_EQ(records[0].checked, (std::vector<ULONG>{502}));
    PMSetPopupMenuAutoChoice(false);

    // A menu loaded anew starts without marks: the check on 502 belonged to the popup above.
    HWND menu = WinLoadMenu(owner.hwnd, NULLHANDLE, 1010);
    ASSERT_NE(menu, NULLHANDLE);
    EXPECT_FALSE(WinIsMenuItemChecked(menu, 501));
    EXPECT_TRUE(WinCheckMenuItem(menu, 501, TRUE));
    EXPECT_TRUE(WinIsMenuItemChecked(menu, 501));
    // Only checked items show a mark; Qt would draw an empty box beside
    // every other checkable item.
    for (QAction* a : WidgetOf<QMenu>(menu)->actions()) {
        if (!a->isSeparator()) {
            EXPECT_EQ(a->isCheckable(), a->data().toULongLong() == 501) << a->text().toStdString();
        }
    }
    EXPECT_TRUE(WinCheckMenuItem(menu, 501, FALSE));
    EXPECT_FALSE(WinIsMenuItemChecked(menu, 501));
    // An unknown item id is refused, and an unknown menu id gives a null handle.
    EXPECT_FALSE(WinCheckMenuItem(menu, 4711, TRUE));
    EXPECT_EQ(WinLoadMenu(owner.hwnd, NULLHANDLE, 9999), NULLHANDLE);
    WinDestroyWindow(menu);
}

TEST(PopupMenu, AHeadingIsAGreyedLineAboveTheItemsAndNeverAnItem)
{
    static bool added = false;
    if (!added)
        PMAddMenuTemplates(menus);
    added = true;
    Owner owner;
    HWND menu = WinLoadMenu(owner.hwnd, NULLHANDLE, 1010);
    ASSERT_NE(menu, NULLHANDLE);
    ASSERT_TRUE(PMAddMenuHeading(menu, "Refused: R&B ~queue full"));
    QList<QAction*> actions = WidgetOf<QMenu>(menu)->actions();
    // The heading and its separator come before the items, which is why the indexes 0 and 1 below
    // are fixed.
    ASSERT_GE(actions.size(), 3);
    EXPECT_FALSE(actions[0]->isEnabled());
    // Qt takes a single "&" as the mark of a mnemonic, so it is doubled to show as one. The "~"
    // marks a mnemonic in the templates but stays plain text in a heading.
    EXPECT_EQ(actions[0]->text().toStdString(), "Refused: R&&B ~queue full") << "no mnemonic in it";
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_FALSE(WinEnableMenuItem(menu, 0, TRUE)) << "the heading is no item";
    WinDestroyWindow(menu);

    // No item that can be chosen has the id 0, so the two popups are only recorded.
    PMSetPopupMenuAutoChoice(true, 0);
    PMTakePopupRecords();
    EXPECT_TRUE(PMPopupMenuAtPointer(owner.hwnd, 1010, {}, "Retrying: the sharer is busy"));
    EXPECT_TRUE(PMPopupMenuAtPointer(owner.hwnd, 1010, {}, ""));
    auto records = PMTakePopupRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].heading, "Retrying: the sharer is busy");
    EXPECT_EQ(records[0].items, (std::vector<ULONG>{501, 502, 1012, 1044})) << "the heading is not among them";
    EXPECT_EQ(records[1].heading, "") << "an empty heading adds nothing";
    PMSetPopupMenuAutoChoice(false);
}

TEST(PopupMenu, AHiddenItemIsLeftOutUntilShownAgain)
{
    static bool added = false;
    if (!added)
        PMAddMenuTemplates(menus);
    added = true;
    Owner owner;
    PMSetPopupMenuAutoChoice(true, 0);
    PMTakePopupRecords();
    HWND menu = WinLoadMenu(owner.hwnd, NULLHANDLE, 1010);
    ASSERT_NE(menu, NULLHANDLE);
    EXPECT_TRUE(PMShowMenuItem(menu, 1012, FALSE));
    EXPECT_FALSE(PMShowMenuItem(menu, 4711, FALSE));
    EXPECT_TRUE(WinCheckMenuItem(menu, 1012, TRUE)) << "a hidden item is still there to change";
    EXPECT_TRUE(PMPopupLoadedMenuAtPointer(owner.hwnd, menu));
    menu = WinLoadMenu(owner.hwnd, NULLHANDLE, 1010);
    EXPECT_TRUE(PMShowMenuItem(menu, 501, FALSE));
    EXPECT_TRUE(PMShowMenuItem(menu, 501, TRUE));
    EXPECT_TRUE(PMPopupLoadedMenuAtPointer(owner.hwnd, menu));
    auto records = PMTakePopupRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].items, (std::vector<ULONG>{501, 502, 1044}));
    EXPECT_TRUE(records[0].checked.empty()) << "a hidden item shows no mark";
    EXPECT_EQ(records[1].items, (std::vector<ULONG>{501, 502, 1012, 1044}));
    PMSetPopupMenuAutoChoice(false);
}

TEST_F(TempDir, ProfileKeepsStringsIntegersAndBytes)
{
    std::string path = dir + "/Quendrix.ini";
    HINI ini = PrfOpenProfile(1, path.c_str());
    ASSERT_NE(ini, NULLHANDLE);
    struct stat st {};
    // The file has to exist right after opening, before anything is written, and only its owner
    // may read and write it.
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_TRUE(PrfWriteProfileString(ini, "Quendrix", "DownloadDirectory", "C:\\MP3"));
    EXPECT_TRUE(PrfWriteProfileString(ini, "Quendrix", "RecurseSubdirs", "1"));
    EXPECT_TRUE(PrfWriteProfileString(ini, "Quendrix", "Speed", "12abc"));
    // A fixed-width type makes the stored value exactly 4 bytes, which the size check below relies
    // on.
    int32_t port = 6699;
    EXPECT_TRUE(PrfWriteProfileData(ini, "Quendrix", "ListenPort", &port, sizeof port));
    EXPECT_TRUE(PrfWriteProfileString(ini, "Accounts", "home/work", "server:8875,ann,secret"));
    EXPECT_TRUE(PrfWriteProfileString(ini, "Accounts", "Other", "x,y,z"));
    // Closing and opening again makes the queries below work on what was saved.
    ASSERT_TRUE(PrfCloseProfile(ini));

    ini = PrfOpenProfile(1, path.c_str());
    char buffer[200];
    // The returned length includes the terminating NUL: "C:\MP3" has 6 characters, so 7.
    EXPECT_EQ(PrfQueryProfileString(ini, "Quendrix", "DownloadDirectory", "", buffer, sizeof buffer), 7u);
    EXPECT_STREQ(buffer, "C:\\MP3");
    PrfQueryProfileString(ini, "Quendrix", "Missing", "fallback", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "fallback");
    EXPECT_EQ(PrfQueryProfileInt(ini, "Quendrix", "RecurseSubdirs", 0), 1);
    EXPECT_EQ(PrfQueryProfileInt(ini, "Quendrix", "Speed", 11), 12) << "leading digits";
    // BitRate was never written, so the given default of 8 comes back.
    EXPECT_EQ(PrfQueryProfileInt(ini, "Quendrix", "BitRate", 8), 8);

    int32_t readPort = 0;
    // The size goes in as the room in the buffer and comes out as the length of the value.
    ULONG size = sizeof readPort;
    EXPECT_TRUE(PrfQueryProfileData(ini, "Quendrix", "ListenPort", &readPort, &size));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(readPort, 6699);
    int8_t tooSmall = 0;
    // With room for one byte, a value of four is refused and not cut short.
    size = 1;
    EXPECT_FALSE(PrfQueryProfileData(ini, "Quendrix", "ListenPort", &tooSmall, &size));

    // Key names, NUL-separated and ended by an empty name; "/" survives.
    char names[200];
    size = sizeof names;
    ASSERT_TRUE(PrfQueryProfileData(ini, "Accounts", nullptr, names, &size));
    std::vector<std::string> keys;
    // Each step skips a name and its NUL; the empty name at the end stops the loop.
    for (const char* p = names; *p; p += std::strlen(p) + 1)
        keys.emplace_back(p);
    // Sorting frees the check from the order in which the names are returned. Capitals sort first,
    // hence "Other" before "home/work".
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"Other", "home/work"}));

    // A write with no value deletes the key, at once and for good.
    EXPECT_TRUE(PrfWriteProfileString(ini, "Accounts", "Other", nullptr));
    // The first handle is still open here, so the deletion has to be visible without a close.
    HINI second = PrfOpenProfile(1, path.c_str());
    EXPECT_EQ(PrfQueryProfileString(second, "Accounts", "Other", "gone", buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "gone");
    PrfCloseProfile(second);
    PrfCloseProfile(ini);

    std::ifstream file(path);
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("server:8875,ann,secret"), std::string::npos) << "texts stay plain in the file";
}

TEST_F(TempDir, ProfileThatCannotBeMadeIsRefused)
{
    // The parent directories do not exist, and opening a profile does not create them.
    std::string path = dir + "/no/such/dir/Quendrix.ini";
    EXPECT_EQ(PrfOpenProfile(1, path.c_str()), NULLHANDLE);
}

TEST(Help, PanelsAreShownByName)
{
    static bool added = false;
    if (!added)
        PMAddHelpPanels(panels);
    added = true;
    HELPINIT init;
    init.pszHelpWindowTitle = "Quendrix Help";
    HWND help = WinCreateHelpInstance(1, &init);
    ASSERT_NE(help, NULLHANDLE);
    // HM_DISPLAY_HELP answers 0 when the panel is shown; an unknown name gives another value, as
    // checked further down.
    EXPECT_EQ(WinSendMsg(help, HM_DISPLAY_HELP, MPFROMP("Login"), MPFROMSHORT(HM_PANELNAME)), 0);
    EXPECT_STREQ(PMCurrentHelpPanel(help), "Login");
    // The help handle leads straight to the text browser, which carries the window title itself.
    auto* browser = WidgetOf<QTextBrowser>(help);
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_EQ(browser->windowTitle().toStdString(), "Quendrix Help");
    EXPECT_TRUE(browser->toPlainText().contains("Login"));
    // The signal stands in for a click on the link in the first panel, whose target is the name of
    // another panel.
    emit browser->anchorClicked(QUrl("Search"));
    EXPECT_STREQ(PMCurrentHelpPanel(help), "Search");
    // Escape only hides the window. The widget lives on, and the same pointer is used again when
    // help reopens it.
    QTest::keyClick(browser, Qt::Key_Escape);
    EXPECT_FALSE(browser->isVisible()) << "Escape closes the help window";
    EXPECT_EQ(WinSendMsg(help, HM_DISPLAY_HELP, MPFROMP("Login"), MPFROMSHORT(HM_PANELNAME)), 0);
    EXPECT_TRUE(browser->isVisible()) << "and help opens it again";
    EXPECT_NE(WinSendMsg(help, HM_DISPLAY_HELP, MPFROMP("Nowhere"), MPFROMSHORT(HM_PANELNAME)), 0);
    // The browser pointer is not used after this, since the widget need not outlive its help
    // instance.
    EXPECT_TRUE(WinDestroyHelpInstance(help));
    EXPECT_EQ(WinSendMsg(help, HM_DISPLAY_HELP, MPFROMP("Login"), MPFROMSHORT(HM_PANELNAME)), 0)
        << "a destroyed instance does nothing";
}
