// Tests: message boxes.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

#include "ToolkitTestSupport.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"

using namespace tktest;

class MessageBox : public testing::Test {
protected:
    void SetUp() override { PMTakeMessageBoxRecords(); }
    void TearDown() override { PMSetMessageBoxAutoAnswer(false); }
};

TEST_F(MessageBox, AutomaticAnswerIsTheDefaultButtonOrTheGivenOne)
{
    PMSetMessageBoxAutoAnswer(true);
    struct Case {
        ULONG style;
        ULONG expected;
    } cases[] = {
        {MB_OK | MB_ERROR, MBID_OK}, {MB_YESNO, MBID_YES}, {MB_YESNO | MB_DEFBUTTON2, MBID_NO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, MBID_CANCEL}, {MB_RETRYCANCEL, MBID_RETRY},
        {MB_OKCANCEL | MB_DEFBUTTON3, MBID_OK},  // no third button: the first
    };
    for (const Case& c : cases)
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "t", "c", 0, c.style), c.expected) << c.style;
    PMSetMessageBoxAutoAnswer(true, MBID_CANCEL);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "t", "c", 0, MB_OKCANCEL), MBID_CANCEL);
    EXPECT_EQ(PMTakeMessageBoxRecords().size(), std::size(cases) + 1);
}

TEST_F(MessageBox, WorkerBoxesAreRecordedWithTextCaptionAndStyle)
{
    PMSetMessageBoxAutoAnswer(true);
    ULONG answer = 0;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        answer =
            WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Not logged in", "Error querying server", 0, MB_OK | MB_ERROR);
        done = true;
    });
    testsupport::WaitForEvents([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(answer, MBID_OK);
    auto records = PMTakeMessageBoxRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "Not logged in");
    EXPECT_EQ(records[0].caption, "Error querying server");
    EXPECT_EQ(records[0].style, MB_OK | MB_ERROR);
    EXPECT_TRUE(records[0].fromOtherThread);
}

TEST_F(MessageBox, RealBoxShowsPlainTextAndReportsTheButton)
{
    QString shownText;
    Qt::TextFormat format = Qt::AutoText;
    // Looks until the box is up, then answers it.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                poll.stop();
                shownText = box->text();
                format = box->textFormat();
                for (QAbstractButton* b : box->buttons())
                    if (box->buttonRole(b) == QMessageBox::NoRole)
                        b->click();
                return;
            }
    });
    poll.start();
    ULONG answer = WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "<b>server</b> says", "Warning", 0, MB_YESNO);
    EXPECT_EQ(answer, MBID_NO);
    EXPECT_EQ(shownText.toStdString(), "<b>server</b> says");
    EXPECT_EQ(format, Qt::PlainText);
}

namespace {

QMessageBox* VisibleBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

}  // namespace

TEST_F(MessageBox, WorkerBoxIsAnsweredWithoutHoldingTheGuiThread)
{
    AddDemoTemplates();
    DemoDialog owner;
    owner.Load();
    struct Case {
        HWND owner;
        Qt::WindowModality modality;  // an owned box blocks its owner only
    } cases[] = {{HWND_DESKTOP, Qt::NonModal}, {owner.hwnd, Qt::WindowModal}};
    for (const Case& c : cases) {
        std::atomic<bool> returned{false};
        ULONG answer = 0;
        std::thread worker([&] {
            answer = WinMessageBox(HWND_DESKTOP, c.owner, "<i>peer</i> left", "Transfer", 0, MB_YESNO);
            returned = true;
        });
        ASSERT_TRUE(testsupport::WaitForEvents([] { return VisibleBox() != nullptr; }, 3000));
        QMessageBox* box = VisibleBox();
        EXPECT_EQ(box->windowModality(), c.modality);
        EXPECT_EQ(box->text().toStdString(), "<i>peer</i> left");
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        // The GUI thread is free: this processEvents is not inside the box's loop.
        testsupport::ProcessEventsFor(50);
        EXPECT_FALSE(returned);
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::NoRole)
                b->click();
        EXPECT_TRUE(testsupport::WaitForEvents([&] { return returned.load(); }, 3000));
        worker.join();
        EXPECT_EQ(answer, MBID_NO);
        testsupport::WaitForEvents([] { return VisibleBox() == nullptr; }, 500);
    }
}

TEST_F(MessageBox, WorkerBoxWhoseOwnerGoesAnswersError)
{
    AddDemoTemplates();
    auto owner = std::make_unique<DemoDialog>();
    owner->Load();
    std::atomic<bool> returned{false};
    ULONG answer = 0;
    std::thread worker([&] {
        answer = WinMessageBox(HWND_DESKTOP, owner->hwnd, "Not logged in", "Error", 0, MB_OK | MB_ERROR);
        returned = true;
    });
    ASSERT_TRUE(testsupport::WaitForEvents([] { return VisibleBox() != nullptr; }, 3000));
    owner.reset();  // the box goes with its owner's window
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return returned.load(); }, 3000))
        << "the worker must not wait for ever";
    worker.join();
    EXPECT_EQ(answer, MBID_ERROR);
}

// A worker's box while a modal dialog runs: without an owner, or owned by a
// window the dialog blocks, it would open behind the dialog and take no
// input. It must sit on the dialog and answer keys sent through the window
// system (which drops input for blocked windows).
TEST_F(MessageBox, WorkerBoxDuringAModalDialogOpensOnItAndCanBeAnswered)
{
    AddDemoTemplates();
    DemoDialog blocked;
    blocked.Load();
    for (HWND owner : {HWND(HWND_DESKTOP), blocked.hwnd}) {
        SCOPED_TRACE(owner == HWND_DESKTOP ? "no owner" : "owned by a blocked window");
        DemoDialog modal;
        std::atomic<bool> returned{false};
        ULONG answer = 0;
        std::thread worker;
        QWidget* modalWidget = nullptr;
        QWidget* boxParent = nullptr;
        bool answered = false;
        QTimer::singleShot(50, [&] {
            modalWidget = QApplication::activeModalWidget();
            worker = std::thread([&] {
                answer =
                    WinMessageBox(HWND_DESKTOP, owner, "Invalid Nick", "Error creating account", 0, MB_OK | MB_ERROR);
                returned = true;
            });
            if (testsupport::WaitForEvents([] { return VisibleBox() != nullptr; }, 3000)) {
                QMessageBox* box = VisibleBox();
                boxParent = box->parentWidget();
                QTest::keyClick(box->windowHandle(), Qt::Key_Return);
                answered = testsupport::WaitForEvents([&] { return returned.load(); }, 3000);
            }
            if (!returned) {
                if (QMessageBox* box = VisibleBox())
                    box->done(0);  // let the worker go, whatever happens
            }
            WinDismissDlg(modal.hwnd, DID_OK);
        });
        modal.Process();
        if (worker.joinable())
            worker.join();
        ASSERT_NE(modalWidget, nullptr);
        EXPECT_EQ(boxParent, modalWidget) << "the box is not on the modal dialog";
        EXPECT_TRUE(answered) << "Enter on the box did not answer it";
        EXPECT_EQ(answer, MBID_OK);
    }
}

// Two workers' boxes while a modal dialog runs: the second must not hide
// behind the dialog because the first is up on it.
TEST_F(MessageBox, ASecondWorkerBoxDuringAModalDialogCanBeAnsweredToo)
{
    AddDemoTemplates();
    DemoDialog modal;
    std::atomic<int> returned{0};
    std::thread first, second;
    bool answered = false;
    QTimer::singleShot(50, [&] {
        first = std::thread([&] {
            WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "one", "First", 0, MB_OK);
            ++returned;
        });
        testsupport::WaitForEvents([] { return VisibleBox() != nullptr; }, 3000);
        second = std::thread([&] {
            WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "two", "Second", 0, MB_OK);
            ++returned;
        });
        for (int i = 0; i < 2; ++i) {
            QMessageBox* box = nullptr;
            testsupport::WaitForEvents(
                [&] {
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible() && b->text() == "two")
                            box = b;
                    return box != nullptr;
                },
                3000);
            if (!box)
                box = VisibleBox();
            if (!box)
                break;
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
            testsupport::WaitForEvents([&] { return returned.load() > i; }, 2000);
        }
        answered = returned == 2;
        for (QMessageBox* box = VisibleBox(); box; box = VisibleBox())
            box->done(0);  // let the workers go, whatever happens
        WinDismissDlg(modal.hwnd, DID_OK);
    });
    modal.Process();
    first.join();
    second.join();
    EXPECT_TRUE(answered) << "Enter did not answer both boxes";
}

// A dialog that waits only in its own window blocks no other window: a
// worker's box for another window opens on that window, not on the dialog
// (where it would hold the dialog until answered); a box without an owner
// opens on nothing.
TEST_F(MessageBox, WorkerBoxBesideADialogThatBlocksNoOtherWindowStaysWithItsOwner)
{
    AddDemoTemplates();
    DemoDialog other;
    other.Load();
    for (HWND owner : {other.hwnd, HWND(HWND_DESKTOP)}) {
        SCOPED_TRACE(owner == HWND_DESKTOP ? "no owner" : "owned by another window");
        DemoDialog waiting;
        waiting.ownerModalOnly = true;
        std::thread worker;
        QWidget* boxParent = reinterpret_cast<QWidget*>(1);
        QWidget* waitingWidget = nullptr;
        QTimer::singleShot(50, [&] {
            waitingWidget = QApplication::activeModalWidget();
            worker = std::thread(
                [&] { WinMessageBox(HWND_DESKTOP, owner, "Search failed", "Search Error", 0, MB_OK | MB_ERROR); });
            if (testsupport::WaitForEvents([] { return VisibleBox() != nullptr; }, 3000)) {
                QMessageBox* box = VisibleBox();
                boxParent = box->parentWidget();
                box->done(0);
            }
            WinDismissDlg(waiting.hwnd, DID_OK);
        });
        waiting.Process();
        if (worker.joinable())
            worker.join();
        ASSERT_NE(waitingWidget, nullptr);
        EXPECT_NE(boxParent, waitingWidget) << "the box went onto the dialog that blocks nothing";
        QWidget* expected = owner == HWND_DESKTOP ? nullptr : WidgetOf<QWidget>(other.hwnd)->window();
        EXPECT_EQ(boxParent, expected);
    }
}

// A short text under a long caption: the window manager would cut the
// caption of a box only as wide as its text.
TEST_F(MessageBox, BoxesAreWideEnoughForTheirCaption)
{
    for (const char* caption : {"Error creating account", "Error sending shared file list", "Connection lost"}) {
        SCOPED_TRACE(caption);
        int width = 0, captionWidth = 0;
        // Looks until the box is up.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QMessageBox* box = VisibleBox()) {
                poll.stop();
                width = box->width();
                QFont font = QApplication::font("QMdiSubWindowTitleBar");
                font.setBold(true);
                captionWidth = QFontMetrics(font).horizontalAdvance(QString::fromUtf8(caption));
                box->done(0);
            }
        });
        poll.start();
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "x", caption, 0, MB_OK);
        // Room for the caption and for the title bar's icon and buttons.
        EXPECT_GE(width, captionWidth + 3 * QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight));
    }
}
