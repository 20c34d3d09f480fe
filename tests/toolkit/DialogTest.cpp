// Tests: dialogs and their templates.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <string>

#include "ToolkitTestSupport.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/Geometry.h"

using namespace tktest;

// Checks dialogs built from the demo templates: their controls, placement, modal run and texts.
// SetUp registers the templates first, since a DemoDialog can only load one that is known. Most
// tests call Load and then compare the toolkit's view with the Qt widgets behind the handles,
// while the modal tests let Process run the dialog and end it from a timer. The death test stands
// outside the fixture and adds the templates itself.
class Dialog : public testing::Test {
protected:
    void SetUp() override { AddDemoTemplates(); }
};

TEST_F(Dialog, LoadBuildsEveryControlOfTheTemplate)
{
    DemoDialog dlg;
    dlg.Load();
    ASSERT_NE(dlg.hwnd, NULLHANDLE);
    EXPECT_EQ(dlg.initCount, 1);
    EXPECT_EQ(dlg.Received(WM_INITDLG).size(), 1u);
    EXPECT_STREQ(dlg.GetText().Text(), "Demo");
    for (ULONG id : {DemoLabel, DemoEntry, DemoOk, DemoHelp, DemoCheck, DemoRadioA, DemoRadioY, DemoDropDown, DemoList,
             DemoSpin, DemoContainer, DemoLog, DemoGroup, DemoSearch})
        EXPECT_NE(WinWindowFromID(dlg.hwnd, id), NULLHANDLE) << id;
    EXPECT_EQ(WinWindowFromID(dlg.hwnd, 4711), NULLHANDLE);

    PMCtrl label(&dlg, DemoLabel);
    EXPECT_STREQ(label.GetText().Text(), "Song");
    PMCtrl search(&dlg, DemoSearch);
    EXPECT_STREQ(search.GetText().Text(), "~Search");
    // The toolkit marks the shortcut letter with ~ and Qt with &. The widget gets the translated
    // text, while GetText still gives the template's form.
    EXPECT_EQ(WidgetOf<QPushButton>(search.hwnd)->text().toStdString(), "&Search");
    EXPECT_TRUE(WidgetOf<QPushButton>(search.hwnd)->isDefault());
}

TEST_F(Dialog, ControlsArePlacedFromTheBottomLeftInDialogUnits)
{
    DemoDialog dlg;
    dlg.Load();
    QWidget* d = WidgetOf<QWidget>(dlg.hwnd);
    QFont f = d->font();
    // OK sits at (8, 4) dialog units from the bottom left.
    QWidget* ok = WidgetOf<QWidget>(dlg.ok.hwnd);
    // The size of a dialog unit depends on the font, so the expected pixels are worked out with
    // the dialog's own.
    EXPECT_EQ(ok->x(), pmq::DluToPixelsX(f, 8));
    // Qt counts y downwards and bottom() is the last row inside the widget. In a dialog 300 pixels
    // high, a bottom of 289 leaves 300 - 289 - 1 = 10 rows below.
    EXPECT_EQ(d->height() - ok->geometry().bottom() - 1, pmq::DluToPixelsY(f, 4));
    EXPECT_EQ(d->height(), pmq::DluToPixelsY(f, 176));
    int x, y;
    dlg.ok.GetPosition(x, y);
    EXPECT_EQ(x, pmq::DluToPixelsX(f, 8));
    EXPECT_EQ(y, pmq::DluToPixelsY(f, 4));
    // Moving a control keeps PM's bottom-left origin.
    dlg.ok.SetPosSize(10, 20, 60, 25);
    // The same numbers come back, as both calls work in pixels and not in dialog units.
    dlg.ok.GetPosition(x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(ok->geometry().bottom(), d->height() - 20 - 1);
}

TEST_F(Dialog, DestroyingRemovesTheMapEntryAndLaterMessagesGetDefaults)
{
    HWND h;
    {
        DemoDialog dlg;
        dlg.Load();
        h = dlg.hwnd;
        EXPECT_EQ(TheDlgMap().Find(h), &dlg);
    }
    EXPECT_EQ(TheDlgMap().Find(h), nullptr);
    EXPECT_EQ(PMDialog::DlgProcMain(h, WM_USER, 0, 0), 0);
}

TEST_F(Dialog, ProcessRunsModallyAndReturnsTheDismissValue)
{
    DemoDialog dlg;
    // The lambda reads dlg.hwnd when the timer fires; at this point the window does not exist yet,
    // as Process creates it.
    QTimer::singleShot(50, [&] { WinPostMsg(dlg.hwnd, WM_COMMAND, MPFROMSHORT(DID_OK), 0); });
    EXPECT_EQ(dlg.Process(), DID_OK);
    EXPECT_EQ(dlg.hwnd, NULLHANDLE) << "the window ends with Process";
    EXPECT_EQ(dlg.initCount, 1);
}

TEST_F(Dialog, ProcessOnALoadedDialogDoesNotLoadAgain)
{
    DemoDialog dlg;
    dlg.Load();
    HWND first = dlg.hwnd;
    QTimer::singleShot(50, [&] {
        // An unchanged handle shows that Process runs the window already loaded.
        EXPECT_EQ(dlg.hwnd, first);
        WinSendMsg(dlg.hwnd, WM_CLOSE, 0, 0);  // default: cancel
    });
    EXPECT_EQ(dlg.Process(), DID_CANCEL);
    EXPECT_EQ(dlg.initCount, 1);
}

TEST_F(Dialog, CommandsAnsweredByTheDialogDoNotEndIt)
{
    DemoDialog dlg;
    dlg.Load();
    WidgetOf<QPushButton>(dlg.ok.hwnd)->click();
    EXPECT_TRUE(WidgetOf<QWidget>(dlg.hwnd)->isVisible());
    // Escape becomes DID_CANCEL, whose default processing ends the dialog.
    WinSendMsg(dlg.hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), 0);
    // Without Process there is no return value to check, so the end of the dialog shows in its
    // window being hidden.
    EXPECT_FALSE(WidgetOf<QWidget>(dlg.hwnd)->isVisible());
}

TEST_F(Dialog, GetTextReturnsAtMost999Bytes)
{
    DemoDialog dlg;
    dlg.Load();
    PMCtrl label(&dlg, DemoLabel);
    std::string longText(1500, 'a');
    label.SetText(longText.c_str());
    EXPECT_EQ(label.GetText().Length(), 999);
    // The control still holds all 1500 bytes: the limit lies in GetText, not in SetText.
    EXPECT_EQ(PMQueryWindowText(label.hwnd).Length(), 1500);
}

TEST_F(Dialog, LabelsShowNetworkTextPlainly)
{
    DemoDialog dlg;
    dlg.Load();
    PMCtrl label(&dlg, DemoLabel);
    // Tags, & and ~ could each be taken for markup or a shortcut mark; a label must show them as
    // they are.
    label.SetText("<b>nick</b> & ~co");
    auto* l = WidgetOf<QLabel>(label.hwnd);
    EXPECT_EQ(l->textFormat(), Qt::PlainText);
    EXPECT_EQ(l->text().toStdString(), "<b>nick</b> & ~co");
    PMCtrl group(&dlg, DemoGroup);
    group.SetText("a&b");
    EXPECT_STREQ(group.GetText().Text(), "a&b");
}

TEST(DialogDeath, MissingTemplateOrControlIsFatal)
{
    struct NoTemplate : PMDialog {
        NoTemplate() : PMDialog(12345) {}
        MRESULT DialogProc(HWND h, ULONG m, MPARAM a, MPARAM b) override { return WinDefDlgProc(h, m, a, b); }
    };
    // EXPECT_DEATH runs its block in a child process, so the abort does not end the test run, and
    // matches the text against the child's error output.
    EXPECT_DEATH(
        {
            NoTemplate d;
            d.Load();
        },
        "hwnd != NULL, file PMDialog");
    // With the templates present the dialog loads, which leaves the unknown control id as the
    // cause of death.
    AddDemoTemplates();
    EXPECT_DEATH(
        {
            DemoDialog d;
            d.Load();
            PMCtrl missing(&d, 4711);
        },
        "hwnd != NULLHANDLE, file PMCtrl");
    // The parent was never given a window, so Bind must stop at its null handle.
    EXPECT_DEATH(
        {
            PMCtrl c;
            PMWindow none;
            c.Bind(&none, 1);
        },
        "Parent->hwnd != NULL, file PMCtrl");
}
