// Alt+letter keys as the user meets them on screen: each page with the
// notebook's tabs, each dialog and the chat and channel windows, read from
// the widgets that are shown, so that tabs and toolkit-made texts count too.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QKeySequence>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>

#include <map>
#include <string>

#include "ChatTestSupport.h"
#include "MainWindowFixture.h"
#include "app/accounts/AccountEditDlg.h"
#include "app/accounts/AccountsDlg.h"
#include "app/chat/ChatWindow.h"
#include "app/servers/ServerEditDlg.h"
#include "app/servers/ServerImportDlg.h"
#include "app/servers/ServerListDlg.h"
#include "tests/support/GuiEvents.h"
#include "toolkit/PMWin.h"

namespace {

// The Alt+letter a text with "&" gives, or 0.
char LetterOf(const QString& text)
{
    QKeySequence key = QKeySequence::mnemonic(text);
    if (key.isEmpty())
        return 0;
    QString plain = QKeySequence(key[0].key()).toString();
    return plain.isEmpty() ? 0 : static_cast<char>(plain.at(0).toLower().toLatin1());
}

// Every Alt+letter that reaches a control of the window now: shown buttons,
// labels that hand the focus to a field, and the tabs of shown tab bars.
// Fails the test for each letter two of them share.
void ExpectNoSharedLetter(QWidget* window, const std::string& where)
{
    SCOPED_TRACE(where);
    ASSERT_NE(window, nullptr);
    std::map<char, QString> taken;
    auto take = [&](const QString& text) {
        char letter = LetterOf(text);
        if (!letter)
            return;
        auto [at, fresh] = taken.emplace(letter, text);
        EXPECT_TRUE(fresh) << "\"" << text.toStdString() << "\" and \"" << at->second.toStdString() << "\" share Alt+"
                           << letter;
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            take(button->text());
        else if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy())
            take(label->text());
        else if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                take(tabs->tabText(i));
    }
}

}  // namespace

TEST_F(MainWindowTest, NoTwoKeysOfAPageAndTheTabsShareALetter)
{
    CQuendrixMainDlg& w = Open();
    QWidget* window = apptest::WidgetOf(w.hwnd);
    auto* notebook = window->findChild<QTabWidget*>();
    ASSERT_NE(notebook, nullptr);
    ASSERT_EQ(notebook->count(), 5);
    for (int i = 0; i < notebook->count(); ++i) {
        notebook->setCurrentIndex(i);
        testsupport::RunEventsOnce();
        ExpectNoSharedLetter(window, notebook->tabText(i).toStdString());
    }
}

TEST_F(MainWindowTest, NoTwoKeysOfTheAccountDialogsShareALetter)
{
    CQuendrixMainDlg& w = Open();
    CAccountsDlg accounts(w, w, w, &w.LoginPage());
    accounts.Load();
    ExpectNoSharedLetter(apptest::WidgetOf(accounts.hwnd), "Accounts");
    CNapsterAccount account;
    CAccountEditDlg edit(w, w, w, &account, nullptr, &accounts);
    edit.Load();
    ExpectNoSharedLetter(apptest::WidgetOf(edit.hwnd), "Account Edit");
    WinDestroyWindow(edit.hwnd);
    WinDestroyWindow(accounts.hwnd);
}

TEST_F(MainWindowTest, NoTwoKeysOfTheServerDialogsShareALetter)
{
    CQuendrixMainDlg& w = Open();
    w.LoginPage().ShowServerList();
    CServerListDlg* list = w.LoginPage().ServerList();
    ASSERT_NE(list, nullptr);
    ExpectNoSharedLetter(apptest::WidgetOf(list->hwnd), "Servers");
    CServerEntry entry;
    CServerEditDlg edit(entry, w.Servers(), nullptr, list);
    edit.Load();
    ExpectNoSharedLetter(apptest::WidgetOf(edit.hwnd), "Server");
    WinDestroyWindow(edit.hwnd);
    CServerImportDlg import(list);
    import.Load();
    ExpectNoSharedLetter(apptest::WidgetOf(import.hwnd), "Import Servers");
    WinDestroyWindow(import.hwnd);
}

TEST_F(MainWindowTest, NoTwoKeysOfAChatOrChannelWindowShareALetter)
{
    CQuendrixMainDlg& w = Open();
    PMChatWindow* chat = w.OpenChatWindow("bob");
    ASSERT_NE(chat, nullptr);
    testsupport::RunEventsOnce();
    ExpectNoSharedLetter(apptest::WidgetOf(chat->hwnd), "chat window");
}
