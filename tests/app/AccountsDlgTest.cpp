// The Accounts and Account Edit dialogs, driven as a user would through
// their modal loops: a new account registered on the test server, a taken
// nick, a rename onto another account's name, a server change, Delete.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include "PagesTestSupport.h"
#include "app/accounts/AccountEditDlg.h"
#include "app/accounts/AccountsDlg.h"
#include "app/settings/AccountStore.h"
#include "app/settings/QuendrixSettings.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"

using namespace pagestest;

namespace {

class AccountsDlgTest : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        OpenPages();
    }

    // Runs the Accounts dialog with the steps, then Done.
    void RunAccounts(std::vector<std::function<bool()>> steps)
    {
        dlg = std::make_unique<CAccountsDlg>(*main, *main, *main, &main->LoginPage());
        steps.insert(steps.begin(), [&] { return dlg->hwnd != NULLHANDLE; });
        steps.push_back([&] {
            if (dlg->editing)
                return false;
            WinPostMsg(dlg->hwnd, WM_COMMAND, MPFROMSHORT(DID_OK), 0);
            return true;
        });
        Steps script(std::move(steps));
        EXPECT_EQ(dlg->Process(), DID_OK);
        EXPECT_TRUE(script.Done());
        dlg.reset();
    }
    CAccountEditDlg* Edit() { return dlg && dlg->editing && dlg->editing->hwnd ? dlg->editing : nullptr; }
    std::function<bool()> Post(ULONG command)
    {
        return [this, command] {
            WinPostMsg(dlg->hwnd, WM_COMMAND, MPFROMSHORT(command), 0);
            return true;
        };
    }
    // Double-click on the account at that position of the list.
    std::function<bool()> EditAt(LONG position)
    {
        return [this, position] {
            record.key = position;
            enter.pRecord = &record;
            // Posted: the edit dialog's loop must not run inside this step.
            WinPostMsg(dlg->hwnd, WM_CONTROL, MPFROM2SHORT(IdAccountContainer, CN_ENTER), MPFROMP(&enter));
            return true;
        };
    }
    std::function<bool()> Fill(const char* name, const char* nick, const char* password, const char* serverText)
    {
        return [=, this] {
            CAccountEditDlg* e = Edit();
            if (!e)
                return false;
            e->nameEntry.SetText(name);
            e->nickEntry.SetText(nick);
            e->passwordEntry.SetText(password);
            if (serverText) {
                e->otherServer.SetChecked(true);
                e->defaultServer.SetChecked(false);
                e->serverEntry.SetText(serverText);
            }
            return true;
        };
    }
    std::function<bool()> EditCommand(ULONG command)
    {
        return [this, command] {
            CAccountEditDlg* e = Edit();
            if (!e || e->Registering())
                return false;
            WinPostMsg(e->hwnd, WM_COMMAND, MPFROMSHORT(command), 0);
            return true;
        };
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int i = 0; i < main->Accounts().Count(); ++i)
            names.push_back(main->Accounts().ItemAt(i)->name.Text());
        return names;
    }
    bool Stored(const char* name)
    {
        Estring value;
        return main->Profile().ReadString(ProfileAppAccounts, name, value);
    }

    std::unique_ptr<CAccountsDlg> dlg;
    // This and the next are members because the posted message carries only a pointer to them and
    // is handled after the step that filled them has returned.
    PMRecord record;
    NOTIFYRECORDENTER enter{};
    // Boxes gathered over several tries of a step. PMTakeMessageBoxRecords hands each record out
    // once, so a step that takes one and then returns false would lose it otherwise.
    std::vector<PMMessageBoxRecord> boxes;
};

}  // namespace

TEST_F(AccountsDlgTest, ANewAccountIsRegisteredOnTheServerBeforeItIsAdded)
{
    bool createShown = false;
    bool createSet = false;
    bool serviceSet = false;
    RunAccounts({
        Post(IdNewAccount),
        [&] {
            CAccountEditDlg* e = Edit();
            if (!e)
                return false;
            createShown = e->createOnServer.IsVisible();
            createSet = e->createOnServer.IsChecked();
            serviceSet = e->defaultServer.IsChecked();
            return true;
        },
        Fill("Home", "newbie", "pw", ServerText().c_str()),
        EditCommand(DID_OK),
        [&] { return main->Accounts().Find("Home") != nullptr; },
    });
    EXPECT_TRUE(createShown && createSet) << "a new account offers to create its nick";
    EXPECT_TRUE(serviceSet) << "a new account starts on the default meta-server";
    EXPECT_TRUE(PMTakeMessageBoxRecords().empty());
    std::vector<int> types;
    for (const auto& m : server.ReceivedFrom("newbie"))
        types.push_back(m.type);
    EXPECT_EQ(types, (std::vector<int>{7, 6})) << "register, then the alternate login";
    EXPECT_TRUE(Stored("Home"));
    EXPECT_EQ(main->LoginPage().AccountText(), "Home") << "the first account made is the one chosen to log in";
    EXPECT_EQ(main->Accounts().Find("Home")->server, ServerText().c_str());
    EXPECT_FALSE(main->Server().IsConnected()) << "the registration used a session of its own";
}

TEST_F(AccountsDlgTest, ATakenNickKeepsTheDialogOpenAndOkThenSavesWithoutRegistering)
{
    // The nick exists on the server before the dialog tries to register it.
    server.AddUser("taken", "x");
    bool stillOpen = false;
    bool createCleared = false;
    RunAccounts({
        Post(IdNewAccount),
        Fill("Mine", "taken", "pw", ServerText().c_str()),
        EditCommand(DID_OK),
        [&] {
            CAccountEditDlg* e = Edit();
            // Nothing is read before the registration has ended: until then the buttons and the
            // progress text may still show the busy state.
            if (!e || e->Registering())
                return false;
            auto more = PMTakeMessageBoxRecords();
            boxes.insert(boxes.end(), more.begin(), more.end());
            if (boxes.empty())
                return false;
            stillOpen = true;
            // With "Create on server" cleared the next OK only saves. The user can thus keep an
            // account for a nick that exists already.
            createCleared = !e->createOnServer.IsChecked() && e->progress.GetText().Length() == 0
                            && e->okButton.IsEnabled() && e->cancelButton.IsEnabled();
            return true;
        },
        EditCommand(DID_OK),
        [&] { return main->Accounts().Find("Mine") != nullptr; },
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error creating account");
    EXPECT_EQ(boxes[0].text, "Nick already registered");
    EXPECT_EQ(boxes[0].owner, HWND_DESKTOP);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(createCleared);
    EXPECT_TRUE(Stored("Mine"));
    int registers = 0;
    for (const auto& m : server.ReceivedFrom("taken"))
        registers += m.type == 7;
    EXPECT_EQ(registers, 1) << "the second OK does not register";
}

// The real box of a failed registration, with both dialogs modal: it must
// sit on the Account Edit dialog and take the key that answers it, and then
// the dialog is the user's again.
TEST_F(AccountsDlgTest, AFailedRegistrationsBoxIsOnTheEditDialogAndAnswersEnter)
{
    server.AddUser("taken", "x");
    QWidget* boxParent = nullptr;
    QWidget* editWidget = nullptr;
    bool answered = false;
    bool usable = false;
    // Automatic answers are a setting outside this fixture. The destructor turns them on again
    // even when a failed ASSERT leaves the test early; otherwise a later test could wait for a key
    // nobody presses.
    struct AutoAnswerAgain {
        ~AutoAnswerAgain() { PMSetMessageBoxAutoAnswer(true); }
    } again;
    RunAccounts({
        Post(IdNewAccount),
        Fill("Mine", "taken", "pw", ServerText().c_str()),
        [&] {
            // Switched off only now, just before OK, so that the failed registration puts up a
            // real box.
            PMSetMessageBoxAutoAnswer(false);
            return true;
        },
        EditCommand(DID_OK),
        [&] {
            CAccountEditDlg* e = Edit();
            QMessageBox* box = nullptr;
            // The test gets no pointer to the box, so it looks for a visible one among the
            // application's windows. Until both box and dialog are there, the step is tried again.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                    box = b;
            if (!e || !box)
                return false;
            boxParent = box->parentWidget();
            editWidget = apptest::WidgetOf(e->hwnd);
            // Through the window system, which drops keys for blocked windows.
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
            // Waits within the step, because it has to know whether the key worked before it can
            // decide to close the box itself. Events go on being handled meanwhile, for up to five
            // seconds.
            answered = testsupport::WaitForEvents([&] { return !e->Registering(); }, 5000);
            if (!answered)
                box->done(0);  // let the worker go, whatever happens
            return true;
        },
        [&] {
            CAccountEditDlg* e = Edit();
            if (!e || e->Registering())
                return false;
            // Read in a step of its own, after the registration has ended and the dialog has had
            // its turn to enable the buttons.
            usable = e->okButton.IsEnabled() && e->cancelButton.IsEnabled() && !e->createOnServer.IsChecked();
            PMSetMessageBoxAutoAnswer(true);
            return true;
        },
        EditCommand(DID_CANCEL),
    });
    // Checked first: two null pointers would be equal and let the next comparison pass without a
    // dialog.
    ASSERT_NE(editWidget, nullptr);
    EXPECT_EQ(boxParent, editWidget) << "the box is not on the Account Edit dialog";
    EXPECT_TRUE(answered) << "Enter on the box did not answer it";
    EXPECT_TRUE(usable) << "the dialog did not come back to the user";
    EXPECT_EQ(main->Accounts().Find("Mine"), nullptr);
}

TEST_F(AccountsDlgTest, AnUnreachableServerIsReportedAndNothingIsAdded)
{
    // A port on this machine that FreePort found unused, so the connection attempt is expected to
    // fail.
    std::string nowhere = "127.0.0.1:" + std::to_string(xfertest::FreePort());
    RunAccounts({
        Post(IdNewAccount),
        Fill("Away", "someone", "pw", nowhere.c_str()),
        EditCommand(DID_OK),
        [&] {
            auto more = PMTakeMessageBoxRecords();
            boxes.insert(boxes.end(), more.begin(), more.end());
            // The box may be recorded before the registration has ended. It stays in boxes while
            // the step waits for the rest, and only then is Cancel posted.
            return !boxes.empty() && Edit() && !Edit()->Registering();
        },
        EditCommand(DID_CANCEL),
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error connecting to server");
    // Only the start is fixed; the reason that follows is left open and printed on failure.
    EXPECT_EQ(boxes[0].text.rfind("Unable to open connection to server: ", 0), 0u) << boxes[0].text;
    EXPECT_EQ(main->Accounts().Find("Away"), nullptr);
    EXPECT_FALSE(Stored("Away"));
}

TEST_F(AccountsDlgTest, EditsRenamesAndDeletesKeepTheListAndTheProfileInStep)
{
    AddAccount("alpha", "s1:8888", "a", "pa");
    AddAccount("kilo", DefaultMetaServer, "k", "pk");
    // Both accounts are written to the profile as well. Without that, the later checks for missing
    // keys would pass even if nothing had been removed.
    SaveAccount(main->Profile(), *main->Accounts().Find("alpha"), main->Cipher());
    SaveAccount(main->Profile(), *main->Accounts().Find("kilo"), main->Cipher());

    bool serviceForDefault = false;
    bool createHidden = false;
    RunAccounts({
        // A rename onto another account's name is refused with a message.
        EditAt(0),
        [&] {
            CAccountEditDlg* e = Edit();
            if (!e)
                return false;
            createHidden = !e->createOnServer.IsVisible();
            // Equal to "kilo" but for letter case, which is enough for a refusal.
            e->nameEntry.SetText("KILO");
            return true;
        },
        EditCommand(DID_OK),
        [&] {
            auto more = PMTakeMessageBoxRecords();
            boxes.insert(boxes.end(), more.begin(), more.end());
            // The dialog has to be open still after the message, so that the user can choose
            // another name.
            return !boxes.empty() && Edit() != nullptr;
        },
        EditCommand(DID_CANCEL),
        // The default server, in any letter case, opens on the service button.
        EditAt(1),
        [&] {
            CAccountEditDlg* e = Edit();
            if (!e)
                return false;
            // Account 1 is still kilo, since the refused rename was cancelled. It was added with
            // the default server, so no address of its own is chosen.
            serviceForDefault = e->defaultServer.IsChecked() && !e->otherServer.IsChecked();
            // Renamed past the end of the list, server changed.
            e->nameEntry.SetText("zulu");
            e->otherServer.SetChecked(true);
            e->defaultServer.SetChecked(false);
            e->serverEntry.SetText("other:7777");
            return true;
        },
        EditCommand(DID_OK),
        [&] { return main->Accounts().Find("zulu") != nullptr && !dlg->editing; },
        // Delete without confirmation: the selected record's account goes.
        [&] {
            // After the rename the list is alpha, zulu, so record 0 is alpha.
            dlg->list.SelectRecord(0);
            return true;
        },
        Post(IdDeleteAccount),
        [&] { return main->Accounts().Count() == 1; },
        // With nothing selected Delete does nothing.
        Post(IdDeleteAccount),
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "An account named \"kilo\" exists already. Choose another name.");
    EXPECT_TRUE(createHidden) << "an existing account hides \"Create on server\"";
    EXPECT_TRUE(serviceForDefault);
    EXPECT_EQ(Names(), (std::vector<std::string>{"zulu"}));
    EXPECT_FALSE(Stored("alpha"));
    EXPECT_FALSE(Stored("kilo"));
    EXPECT_TRUE(Stored("zulu"));
    EXPECT_EQ(main->Accounts().Find("zulu")->server, "other:7777");
    // The edit did not touch the password entry, so kilo's password has to come through the rename
    // unchanged.
    EXPECT_EQ(main->Accounts().Find("zulu")->password, "pk");
    EXPECT_EQ(main->LoginPage().accountList.ItemCount(), 1) << "the Login page follows";
}

TEST_F(AccountsDlgTest, TheHelpButtonsShowTheDialogsOwnPanels)
{
    // The help has to be open before the buttons are pressed, as each panel is read right after
    // its click.
    OpenHelp();
    std::string accountsPanel;
    std::string editPanel;
    RunAccounts({
        [&] {
            apptest::Click(*dlg, IdHelpButton);
            accountsPanel = HelpPanel();
            return true;
        },
        Post(IdNewAccount),
        [&] {
            CAccountEditDlg* e = Edit();
            if (!e)
                return false;
            // Pressed while both dialogs are open: the edit dialog has to show its own panel and
            // not leave the one of the dialog below it.
            apptest::Click(*e, IdAccountEditHelp);
            editPanel = HelpPanel();
            return true;
        },
        EditCommand(DID_CANCEL),
    });
    EXPECT_EQ(accountsPanel, "Accounts");
    EXPECT_EQ(editPanel, "accountedit");
    EXPECT_EQ(main->Accounts().Count(), 0) << "Cancel adds nothing";
}

// A nick servers would misread is refused in the dialog, before anything
// is registered or stored; the dialog stays open on the nick.
TEST_F(AccountsDlgTest, ANickWithASpaceOrNoNickIsRefusedWhereItIsTyped)
{
    bool stillOpen = false;
    RunAccounts({
        Post(IdNewAccount),
        Fill("Spaced", "ux ann", "pw", ServerText().c_str()),
        EditCommand(DID_OK),
        [&] {
            auto more = PMTakeMessageBoxRecords();
            boxes.insert(boxes.end(), more.begin(), more.end());
            return !boxes.empty();
        },
        Fill("Spaced", "", "pw", ServerText().c_str()),
        EditCommand(DID_OK),
        [&] {
            auto more = PMTakeMessageBoxRecords();
            boxes.insert(boxes.end(), more.begin(), more.end());
            // The first refusal is in boxes already, so the step waits for a second one and not
            // just for any.
            if (boxes.size() < 2)
                return false;
            // "Create on server" is still checked, unlike after a nick the server refused: these
            // nicks never got as far as a registration.
            stillOpen = Edit() != nullptr && !Edit()->Registering() && Edit()->createOnServer.IsChecked();
            return true;
        },
        EditCommand(DID_CANCEL),
    });
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Nick");
    EXPECT_NE(boxes[0].text.find("has a space"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("1 to 19 characters"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[1].text.find("needs a nick"), std::string::npos) << boxes[1].text;
    EXPECT_TRUE(stillOpen) << "the dialog stays open for another nick";
    EXPECT_EQ(main->Accounts().Find("Spaced"), nullptr);
    // Asked under "ux" because a server would take the space for the end of the nick.
    EXPECT_TRUE(server.ReceivedFrom("ux").empty()) << "nothing went to the server";
}

// The login line is split at spaces: without a password the server takes
// the data port for it. The dialog says so and stays open.
TEST_F(AccountsDlgTest, AnEmptyPasswordOrOneWithASpaceIsRefusedWhereItIsTyped)
{
    bool stillOpen = false;
    auto take = [&](size_t want) {
        return [&, want] {
            auto more = PMTakeMessageBoxRecords();
            boxes.insert(boxes.end(), more.begin(), more.end());
            if (boxes.size() < want)
                return false;
            stillOpen = Edit() != nullptr && !Edit()->Registering();
            return true;
        };
    };
    RunAccounts({
        Post(IdNewAccount),
        Fill("NoPassword", "ux", "", ServerText().c_str()),
        EditCommand(DID_OK),
        take(1),
        Fill("NoPassword", "ux", "two words", ServerText().c_str()),
        EditCommand(DID_OK),
        take(2),
        EditCommand(DID_CANCEL),
    });
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Password");
    EXPECT_NE(boxes[0].text.find("needs a password"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[1].text.find("cannot hold a space"), std::string::npos) << boxes[1].text;
    EXPECT_TRUE(stillOpen) << "the dialog stays open for another password";
    EXPECT_EQ(main->Accounts().Find("NoPassword"), nullptr);
    EXPECT_TRUE(server.ReceivedFrom("ux").empty()) << "nothing went to the server";

    // An account whose stored password could not be read says so.
    AddAccount("Sealed", ServerText().c_str(), "ann", "");
    main->Accounts().Find("Sealed")->passwordUnreadable = true;
    boxes.clear();
    RunAccounts({
        EditAt(0),
        [&] { return Edit() != nullptr; },
        EditCommand(DID_OK),
        take(1),
        Fill("Sealed", "ann", "typed", ServerText().c_str()),
        EditCommand(DID_OK),
        [&] { return Edit() == nullptr; },
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("could not be read"), std::string::npos) << boxes[0].text;
    const CNapsterAccount* sealed = main->Accounts().Find("Sealed");
    ASSERT_NE(sealed, nullptr);
    EXPECT_EQ(sealed->password, "typed");
    EXPECT_FALSE(sealed->passwordUnreadable);
}

TEST_F(AccountsDlgTest, TheChannelsToJoinAtLoginAreKeptWithTheAccountAndFollowIt)
{
    // Reads the profile anew at each call, so it shows what was stored and not what a dialog
    // holds.
    auto channels = [&](const char* account) {
        return std::string(LoadAccountList(main->Profile(), ProfileAppJoinChannels, account).Text());
    };
    RunAccounts({
        Post(IdNewAccount),
        Fill("home", "ann", "pw", "127.0.0.1:8888"),
        [&] {
            CAccountEditDlg* e = Edit();
            if (!e)
                return false;
            // Without this, OK would first try to register the nick at the address given above,
            // where the test runs no server of its own.
            e->createOnServer.SetChecked(false);
            // Spaces around and between the names don't count, and "rock" repeats "Rock" in
            // another letter case. What is kept is "Rock #jazz", in the order and spelling of the
            // first mention.
            e->joinChannels.SetText("  Rock #jazz rock ");
            return true;
        },
        EditCommand(DID_OK),
        [&] { return main->Accounts().Find("home") != nullptr && !dlg->editing; },
        // The edit dialog shows them again; a rename takes them along.
        EditAt(0),
        [&] {
            CAccountEditDlg* e = Edit();
            if (!e)
                return false;
            // Checked inside the step, while the entry still exists.
            EXPECT_EQ(std::string(e->joinChannels.GetText().Text()), "Rock #jazz");
            e->nameEntry.SetText("house");
            return true;
        },
        EditCommand(DID_OK),
        [&] { return main->Accounts().Find("house") != nullptr && !dlg->editing; },
    });
    EXPECT_EQ(channels("home"), "");
    EXPECT_EQ(channels("house"), "Rock #jazz") << "doubles go, letter case aside";

    RunAccounts({
        [&] {
            dlg->list.SelectRecord(0);
            return true;
        },
        Post(IdDeleteAccount),
        [&] { return main->Accounts().Count() == 0; },
    });
    Estring left;
    // The return value is tested and not the text: an empty list left under the name would read as
    // empty text too, but its key would still be there.
    EXPECT_FALSE(main->Profile().ReadString(ProfileAppJoinChannels, "house", left)) << "a deleted account's list goes";
}

// Enter on a record opens that account for editing; it must not also reach
// the dialog's default button and end the Accounts dialog.
TEST_F(AccountsDlgTest, EnterOnARecordOpensItAndLeavesTheDialogOpen)
{
    AddAccount("alpha", "s1:8888", "a", "pa");
    std::string edited;
    bool accountsOpen = false;
    RunAccounts({
        [&] {
            dlg->list.SelectRecord(0);
            QWidget* list = apptest::ControlWidget(*dlg, IdAccountContainer);
            // The key has to arrive at the list, as it would after the user had moved there, so
            // that the list gets to handle it before the dialog does.
            list->setFocus();
            // Posted: the edit dialog's loop must not run inside this step.
            QMetaObject::invokeMethod(
                list, [list] { QTest::keyClick(list, Qt::Key_Return); }, Qt::QueuedConnection);
            return true;
        },
        [&] {
            CAccountEditDlg* e = Edit();
            if (!e)
                return false;
            edited = e->nameEntry.GetText().Text();
            // Looked at while the edit dialog is open: had Enter also pressed the default button,
            // the Accounts dialog would be closing by now.
            accountsOpen = dlg->hwnd && WinIsWindowVisible(dlg->hwnd);
            return true;
        },
        EditCommand(DID_CANCEL),
    });
    EXPECT_EQ(edited, "alpha");
    EXPECT_TRUE(accountsOpen);
}

// The account logged in gets a new password (and a new name at once): the
// server hears the password then and there; an edit that keeps it sends
// nothing.
TEST_F(AccountsDlgTest, ANewPasswordOfTheAccountLoggedInGoesToTheServerAtOnce)
{
    server.AddUser("ann", "secret");
    // The login leaves one account in the list, the one that both edits below open at position 0.
    ASSERT_TRUE(LoginAs("ann", "secret"));
    // Counts the password changes, type 701, that the server has received from this nick so far.
    auto changes = [&] {
        int n = 0;
        for (const auto& m : server.ReceivedFrom("ann"))
            n += m.type == 701;
        return n;
    };
    RunAccounts({
        EditAt(0),
        [&] {
            CAccountEditDlg* e = Edit();
            if (!e)
                return false;
            // Name and password change in one edit, so the account has to be recognised as the one
            // logged in although its name is no longer the same.
            e->nameEntry.SetText("ann at home");
            e->passwordEntry.SetText("newsecret");
            return true;
        },
        EditCommand(DID_OK),
        [&] { return !dlg->editing; },
        EditAt(0),
        [&] { return Edit() != nullptr; },
        EditCommand(DID_OK),
        [&] { return !dlg->editing; },
    });
    // The message travels to the server after the dialog has closed, so its arrival is waited for.
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return server.SettingsOf("ann").password == "newsecret"; }, 3000));
    // The wait above ends with the first change. A wrong second message, from the edit that kept
    // the password, gets this time to arrive before the count.
    testsupport::ProcessEventsFor(100);
    EXPECT_EQ(changes(), 1);
    EXPECT_NE(main->Accounts().Find("ann at home"), nullptr);
}
