// Tests: entry fields and multi-line text.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <string>

#include "ToolkitTestSupport.h"
#include "toolkit/PMEntryFieldCtrl.h"
#include "toolkit/PMFrameWindow.h"
#include "toolkit/PMMLECtrl.h"
#include "toolkit/PMWin.h"

using namespace tktest;

namespace {

// A chat window: conversation above, input below; keys the input field
// does not use arrive as WM_CHAR.
class ChatLike : public PMFrameWindow {
public:
    // In these window coordinates y grows upward, so the input field covers 4 to 28 and the
    // conversation starts above it at 40.
    ChatLike() : PMFrameWindow(1046)
    {
        PlaceFrame(50, 50, 400, 300);
        conversation.Create(this, 200, 4, 40, 392, 256);
        input.Create(this, 201, 4, 4, 392, 24);
    }
    MRESULT WindowProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) override
    {
        // Only the key-down half of a virtual key is recorded. A click sends a press and a
        // release, and without the KC_KEYUP test the release could be counted as a second key.
        if (msg == WM_CHAR && (SHORT1FROMMP(mp1) & KC_VIRTUALKEY) && !(SHORT1FROMMP(mp1) & KC_KEYUP)) {
            USHORT vk = SHORT2FROMMP(mp2);
            keys.push_back(vk);
            // The line is copied into the conversation before the field is cleared; the other way
            // round it would append just "> ".
            if (vk == VK_NEWLINE) {
                conversation.AppendLine(Estring("> ") + input.GetText());
                input.SetText("");
                return TRUE;
            }
            // TRUE ends the handling here, while other virtual keys are recorded too but still go
            // on to the base class.
            if (vk == VK_UP || vk == VK_DOWN || vk == VK_TAB)
                return TRUE;
        }
        return PMFrameWindow::WindowProc(h, msg, mp1, mp2);
    }
    PMMLECtrl conversation;
    PMEntryFieldCtrl input;
    std::vector<USHORT> keys;
};

}  // namespace

TEST(EntryField, RefusesThe257thCharacter)
{
    ChatLike chat;
    std::string text(300, 'x');
    chat.input.SetText(text.c_str());
    EXPECT_EQ(chat.input.GetText().Length(), 256);
    auto* edit = WidgetOf<QLineEdit>(chat.input.hwnd);
    // Now past the wrapper and straight to the widget: it starts full at 256, so the typed "z" has
    // to be refused by the widget itself.
    edit->setText(QString(256, 'y'));
    QTest::keyClicks(edit, "z");
    EXPECT_EQ(edit->text().size(), 256);
}

TEST(EntryField, EnterTabUpAndDownReachTheWindowAsVirtualKeys)
{
    ChatLike chat;
    auto* edit = WidgetOf<QLineEdit>(chat.input.hwnd);
    QTest::keyClicks(edit, "hello");
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Up);
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Tab);
    // The five letters of "hello" must not show up here, as the field uses them itself.
    EXPECT_EQ(chat.keys, (std::vector<USHORT>{VK_NEWLINE, VK_UP, VK_DOWN, VK_TAB}));
    EXPECT_STREQ(chat.input.GetText().Text(), "");
    EXPECT_EQ(WidgetOf<QPlainTextEdit>(chat.conversation.hwnd)->toPlainText().toStdString(), "> hello\n");
}

TEST(MLE, FollowsNewLinesOnlyWhenTheCursorWasAtTheEnd)
{
    ChatLike chat;
    testsupport::ProcessEventsFor(20);
    auto* edit = WidgetOf<QPlainTextEdit>(chat.conversation.hwnd);
    EXPECT_TRUE(edit->isReadOnly());
    // Far more lines than the view can show, or value and maximum would both be 0 and the check
    // below would prove nothing.
    for (int i = 0; i < 100; ++i)
        chat.conversation.AppendLine(("line " + std::to_string(i)).c_str());
    testsupport::ProcessEventsFor(20);
    QScrollBar* bar = edit->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum()) << "cursor at the end: the view follows";
    EXPECT_TRUE(edit->textCursor().atEnd());

    // The user scrolls up and puts the cursor in an early line.
    QTextCursor c = edit->textCursor();
    c.setPosition(10);
    edit->setTextCursor(c);
    // Set after the cursor, because setTextCursor may scroll the view to make the cursor visible.
    bar->setValue(0);
    chat.conversation.AppendLine("a new line");
    testsupport::ProcessEventsFor(20);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(edit->textCursor().position(), 10);
    EXPECT_TRUE(edit->toPlainText().endsWith("a new line\n"));

    chat.conversation.ClearText();
    EXPECT_TRUE(edit->toPlainText().isEmpty());
}

TEST(MLE, ShowsMarkupAsText)
{
    ChatLike chat;
    // Holds a tag and an entity: neither may be interpreted, so "&amp;" must not turn into "&".
    chat.conversation.AppendLine("<a href='x'>click</a> &amp;");
    EXPECT_EQ(WidgetOf<QPlainTextEdit>(chat.conversation.hwnd)->toPlainText().toStdString(),
        "<a href='x'>click</a> &amp;\n");
}
