// Tests: the tab bar, its items and its notifications.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QTabBar>

#include <vector>

#include "ToolkitTestSupport.h"
#include "toolkit/PMCtrl.h"
#include "toolkit/PMDialog.h"
#include "toolkit/PMWin.h"

using namespace tktest;

namespace {

constexpr ULONG TabDialogId = 940;
constexpr ULONG TabBarId = 941;

const PMControlTemplate tabControls[] = {
    {PMControlKind::TabBar, TabBarId, "", 8, 100, 200, 14},
};
const PMDialogTemplate tabDialogs[] = {
    {TabDialogId, "Tabs", 0, 0, 220, 120, 0, tabControls},
};

class TabDialog : public PMDialog {
public:
    TabDialog() : PMDialog(TabDialogId, nullptr) {}
    void OnInit() override { bar.Bind(this, TabBarId); }
    MRESULT DialogProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) override
    {
        if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == TabBarId)
            codes.push_back({SHORT2FROMMP(mp1), static_cast<int>(LONGFROMMP(mp2))});
        return WinDefDlgProc(window, msg, mp1, mp2);
    }
    struct Code {
        USHORT code;
        int mp2;
    };
    PMCtrl bar;
    std::vector<Code> codes;
};

}  // namespace

TEST(TabBar, KeepsItsTabsAndTellsOfChoicesAndCloseClicks)
{
    static bool added = false;
    if (!added)
        PMAddDialogTemplates(tabDialogs);
    added = true;
    TabDialog dlg;
    dlg.Load();
    PMCtrl& bar = dlg.bar;
    EXPECT_EQ(bar.SelectedItem(), -1);
    EXPECT_EQ(bar.InsertItem("rock & roll (3)", 7), 0);
    EXPECT_EQ(bar.InsertItem("~dave (1)"), 1);
    EXPECT_EQ(bar.ItemCount(), 2);
    EXPECT_EQ(bar.ItemText(0), "rock & roll (3)") << "'&' is no mnemonic";
    EXPECT_EQ(bar.ItemText(1), "~dave (1)");
    EXPECT_EQ(bar.ItemHandle(0), 7u);
    EXPECT_EQ(bar.SelectedItem(), 0) << "the first tab is the current one";

    dlg.codes.clear();
    bar.SelectItem(1);
    EXPECT_EQ(bar.SelectedItem(), 1);
    ASSERT_EQ(dlg.codes.size(), 1u);
    EXPECT_EQ(dlg.codes[0].code, TBN_SELECT);

    // A close click only tells the owner; it removes the tab itself.
    dlg.codes.clear();
    auto* widget = qobject_cast<QTabBar*>(pmq::Widget(bar.hwnd));
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->tabsClosable());
    emit widget->tabCloseRequested(0);
    ASSERT_EQ(dlg.codes.size(), 1u);
    EXPECT_EQ(dlg.codes[0].code, TBN_CLOSE);
    EXPECT_EQ(dlg.codes[0].mp2, 0);
    EXPECT_EQ(bar.ItemCount(), 2);
    bar.DeleteItem(0);
    EXPECT_EQ(bar.ItemCount(), 1);
    EXPECT_EQ(bar.ItemText(0), "~dave (1)");
    bar.SetItemText(0, "dave (2)");
    EXPECT_EQ(bar.ItemText(0), "dave (2)");
    bar.DeleteAllItems();
    EXPECT_EQ(bar.ItemCount(), 0);
    EXPECT_EQ(bar.SelectedItem(), -1);
}
