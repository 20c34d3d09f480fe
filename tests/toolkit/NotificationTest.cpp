// Tests: notifications from controls.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "ToolkitTestSupport.h"
#include "toolkit/PMWin.h"

using namespace tktest;

// Acts on the Qt widgets of a demo dialog as a user would and checks the messages that reach the
// dialog; it also changes controls through their toolkit classes and checks what they report back.
// The fixture hands each test a freshly loaded dialog with an empty message log, so whatever
// Received returns comes from the test body. WidgetOf leads from a window handle to the Qt widget
// behind it, which is how clicks and keys are injected.
class Notifications : public testing::Test {
protected:
    void SetUp() override
    {
        AddDemoTemplates();
        dlg.Load();
        // Loading may send messages of its own, and a test that expects no WM_CONTROL at all would
        // fail on them.
        dlg.messages.clear();
    }
    DemoDialog dlg;
};

TEST_F(Notifications, UserActionsBecomeMessagesToTheDialog)
{
    struct Case {
        const char* what;
        // The dialog is passed in, so the lambdas capture nothing and the table stays independent
        // of the fixture.
        std::function<void(DemoDialog&)> act;
        ULONG msg;
        USHORT id;
        USHORT code;  // WM_CONTROL only
    } cases[] = {
        {"push button", [](DemoDialog& d) { WidgetOf<QPushButton>(WinWindowFromID(d.hwnd, DemoSearch))->click(); },
            WM_COMMAND, DemoSearch, 0},
        {"help button", [](DemoDialog& d) { WidgetOf<QPushButton>(WinWindowFromID(d.hwnd, DemoHelp))->click(); },
            WM_HELP, DemoHelp, 0},
        {"check box", [](DemoDialog& d) { WidgetOf<QCheckBox>(d.check.hwnd)->click(); }, WM_CONTROL, DemoCheck,
            BN_CLICKED},
        {"radio button", [](DemoDialog& d) { WidgetOf<QRadioButton>(d.radioB.hwnd)->click(); }, WM_CONTROL, DemoRadioB,
            BN_CLICKED},
        {"entry field", [](DemoDialog& d) { QTest::keyClicks(WidgetOf<QLineEdit>(d.entry.hwnd), "a"); }, WM_CONTROL,
            DemoEntry, EN_CHANGE},
        {"spin button", [](DemoDialog& d) { WidgetOf<QSpinBox>(d.spin.hwnd)->stepUp(); }, WM_CONTROL, DemoSpin,
            SPBN_CHANGE},
        {"drop-down list",
            [](DemoDialog& d) {
                // Two items are needed for index 1 to exist. Filling leaves the selection at -1,
                // so the step to 1 is a real change that the list has to report.
                d.dropDown.InsertItem("32");
                d.dropDown.InsertItem("64");
                WidgetOf<QComboBox>(d.dropDown.hwnd)->setCurrentIndex(1);
            },
            WM_CONTROL, DemoDropDown, CBN_LBSELECT},
    };
    for (const Case& c : cases) {
        // The cases share one dialog and five of them expect WM_CONTROL, so a message left from
        // the case before could pass for this one's.
        dlg.messages.clear();
        c.act(dlg);
        auto got = dlg.Received(c.msg);
        ASSERT_FALSE(got.empty()) << c.what;
        EXPECT_EQ(SHORT1FROMMP(got.back().mp1), c.id) << c.what;
        // WM_CONTROL carries the control's id in the low half of mp1, the notification code in the
        // high half and the control's window in mp2.
        if (c.msg == WM_CONTROL) {
            EXPECT_EQ(SHORT2FROMMP(got.back().mp1), c.code) << c.what;
            EXPECT_EQ(HWNDFROMMP(got.back().mp2), WinWindowFromID(dlg.hwnd, c.id)) << c.what;
        }
        if (c.msg == WM_COMMAND) {
            EXPECT_EQ(SHORT1FROMMP(got.back().mp2), CMDSRC_PUSHBUTTON) << c.what;
        }
    }
}

TEST_F(Notifications, RadioGroupsFollowTheTemplateAndSettingStaysQuiet)
{
    dlg.radioA.SetChecked(true);
    // radioX is checked after radioA on purpose: in a single group this would have cleared radioA.
    dlg.radioX.SetChecked(true);
    EXPECT_TRUE(dlg.radioA.IsChecked()) << "WS_GROUP starts a second group";
    dlg.radioB.SetChecked(true);
    EXPECT_FALSE(dlg.radioA.IsChecked());
    EXPECT_TRUE(dlg.radioX.IsChecked());
    dlg.check.SetChecked(true);
    EXPECT_TRUE(dlg.check.IsChecked());
    EXPECT_TRUE(dlg.Received(WM_CONTROL).empty()) << "programmatic changes send no BN_CLICKED";
}

TEST_F(Notifications, ListsAndSpinButtonKeepItemsHandlesAndValues)
{
    EXPECT_EQ(dlg.dropDown.SelectedItem(), -1);
    // InsertItem returns the index of the new item, and the second argument is the handle that
    // ItemHandle gives back for it.
    EXPECT_EQ(dlg.dropDown.InsertItem("Any", 77), 0);
    EXPECT_EQ(dlg.dropDown.InsertItem("32", 78), 1);
    EXPECT_EQ(dlg.dropDown.SelectedItem(), -1) << "filling selects nothing";
    dlg.dropDown.SelectItem(1);
    EXPECT_EQ(dlg.dropDown.SelectedItem(), 1);
    EXPECT_STREQ(dlg.dropDown.GetText().Text(), "32");
    EXPECT_EQ(dlg.dropDown.ItemHandle(0), 77u);
    dlg.dropDown.DeleteAllItems();
    EXPECT_EQ(dlg.dropDown.ItemCount(), 0);
    EXPECT_EQ(dlg.dropDown.SelectedItem(), -1);

    dlg.list.InsertItem("a");
    dlg.list.InsertItem("b");
    EXPECT_EQ(dlg.list.SelectedItem(), -1);
    dlg.list.SelectItem(1);
    EXPECT_EQ(dlg.list.SelectedItem(), 1);

    dlg.spin.SetValue(5);
    EXPECT_EQ(dlg.spin.GetValue(), 5);
    dlg.spin.SetValue(5000);
    EXPECT_EQ(dlg.spin.GetValue(), 1000) << "kept within the template's range";
}

TEST_F(Notifications, EnterPressesTheDefaultButton)
{
    // The key goes to the entry field and not to the button, so the dialog has to pass Enter on to
    // its default button.
    QTest::keyClick(WidgetOf<QLineEdit>(dlg.entry.hwnd), Qt::Key_Return);
    auto commands = dlg.Received(WM_COMMAND);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(SHORT1FROMMP(commands.back().mp1), DemoSearch);
}
