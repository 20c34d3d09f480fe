// The multi-line text control.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMMLECtrl.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

#include "toolkit/PMWin.h"
#include "toolkit/internal/ControlFactory.h"
#include "toolkit/internal/Fatal.h"
#include "toolkit/internal/GuiThread.h"
#include "toolkit/internal/HandleTable.h"
#include "toolkit/internal/Text.h"

using namespace pmq;

// Keeps a read-only text widget behind a window handle and touches the widget on the GUI thread.
// The handle comes from Create, which makes the control, or from Bind, which looks up one the
// parent already has; one of them must run before text is added. Only a control made by Create is
// destroyed here, so a bound one is left to its dialog.
PMMLECtrl::~PMMLECtrl()
{
    if (created && hwnd)
        WinDestroyWindow(hwnd);
}

void PMMLECtrl::Create(PMWindow* parentWindow, ULONG id, int x, int y, int width, int height)
{
    parent = parentWindow;
    bool made = RunOnGui([&] {
        ControlDesc desc{PMControlKind::MLE, id, "", MLS_READONLY | MLS_WORDWRAP, 0, 0, 0};
        hwnd = CreateControlAt(desc, parent ? parent->hwnd : NULLHANDLE, x, y, width, height);
    });
    // A null handle counts as an error only when the lambda that sets it has run.
    if (made)
        Require(hwnd != NULLHANDLE, "hwnd != NULL", "PMMLECtrl");
    created = true;
}

void PMMLECtrl::Bind(PMWindow* parentWindow, ULONG id)
{
    parent = parentWindow;
    Require(parent && parent->hwnd != NULLHANDLE, "Parent->hwnd != NULL", "PMMLECtrl");
    hwnd = WinWindowFromID(parent->hwnd, id);
    // Off the GUI thread during shutdown a failed lookup is tolerated and hwnd stays null;
    // otherwise it is fatal.
    if (hwnd == NULLHANDLE && !(ShuttingDown() && !OnGuiThread()))
        Fatal("hwnd != NULL", "PMMLECtrl");
}

void PMMLECtrl::AppendLine(const char* text)
{
    RunOnGui([&] {
        auto* edit = WidgetAs<QPlainTextEdit>(hwnd);
        if (!edit)
            return;
        QTextCursor cursor = edit->textCursor();
        // Must be read before the insertion, which moves the end away. A selection reaching the
        // end does not count as following.
        bool follow = !cursor.hasSelection() && cursor.atEnd();
        QScrollBar* bar = edit->verticalScrollBar();
        int scroll = bar->value();

        QTextCursor end(edit->document());
        end.movePosition(QTextCursor::End);
        end.insertText(ToQ(text) + '\n');

        if (follow) {
            cursor.movePosition(QTextCursor::End);
            edit->setTextCursor(cursor);
            edit->ensureCursorVisible();
            bar->setValue(bar->maximum());
        } else {
            edit->setTextCursor(cursor);
            // Comes after setTextCursor, which may itself scroll to show the cursor.
            bar->setValue(scroll);
        }
    });
}

void PMMLECtrl::SetLineLimit(int lines)
{
    RunOnGui([&] {
        // Every line ends in a line feed: the empty block after the last
        // one counts too.
        if (auto* edit = WidgetAs<QPlainTextEdit>(hwnd))
            edit->setMaximumBlockCount(lines > 0 ? lines + 1 : 0);
    });
}

void PMMLECtrl::ClearText()
{
    RunOnGui([&] {
        if (auto* edit = WidgetAs<QPlainTextEdit>(hwnd))
            edit->clear();
    });
}
