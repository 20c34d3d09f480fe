// Frame windows: the window procedure, painting and the message loop.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMFrameWindow.h"

#include <QApplication>
#include <QPixmap>

#include "toolkit/PMCanvas.h"
#include "toolkit/PMTemplates.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/Fatal.h"
#include "toolkit/internal/FrameWidget.h"
#include "toolkit/internal/GuiThread.h"
#include "toolkit/internal/HandleTable.h"
#include "toolkit/internal/ProcWidget.h"

using namespace pmq;

PMFrameWindow::PMFrameWindow(ULONG resourceId, ULONG extraFlags) : frameFlags(extraFlags | FCF_STANDARDFRAME)
{
    RunOnGui([&] {
        auto* frame = new FrameWidget;
        // The frame is registered first because the client's registration needs its handle as
        // owner.
        hwndFrame = Register(frame, Kind::Frame, resourceId, NULLHANDLE);
        Require(hwndFrame != NULLHANDLE, "hwndFrame != NULL", "PMFrameWindow");
        auto* client = new ProcWidget(frame);
        frame->SetClient(client);
        hwnd = Register(client, Kind::Client, FID_CLIENT, hwndFrame, &PMFrameWindow::WinProcMain);
        Require(hwnd != NULLHANDLE, "hwnd != NULL", "PMFrameWindow");
        frame->resize(400, 300);
        client->setGeometry(frame->rect());
        if (const PMIconTemplate* icon = PMFindIconTemplate(resourceId))
            frame->setWindowIcon(QPixmap(icon->xpm));
        // Set last: until then WinProcMain finds no object and gives the messages of the
        // construction default processing.
        WinSetWindowPtr(hwnd, QWL_USER, this);
    });
}

PMFrameWindow::~PMFrameWindow()
{
    RunOnGui([&] {
        // The client is a child of the frame and goes with it. The derived part is already
        // destroyed, so messages that still arrive reach this class's own WindowProc, not an
        // override.
        WinDestroyWindow(hwndFrame);
        hwnd = hwndFrame = NULLHANDLE;
    });
}

MRESULT PMFrameWindow::WindowProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return WinDefWindowProc(h, msg, mp1, mp2);
}

bool PMFrameWindow::Paint(PMCanvas&) { return false; }

// Finds the object through the client's window data and offers it the message, with default
// processing for what it leaves.
MRESULT PMFrameWindow::WinProcMain(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    auto* self = static_cast<PMFrameWindow*>(WinQueryWindowPtr(h, QWL_USER));
    if (!self)
        return WinDefWindowProc(h, msg, mp1, mp2);
    if (msg == WM_PAINT) {
        // The canvas lives only in this block. When Paint returns false it is gone before
        // WindowProc gets the same WM_PAINT.
        PMCanvas canvas(h);
        if (self->Paint(canvas))
            return 0;
    }
    // Answered here, so WindowProc does not see this message while eraseBackground is set.
    if (msg == WM_ERASEBACKGROUND && self->eraseBackground)
        return TRUE;
    MRESULT r = self->WindowProc(h, msg, mp1, mp2);
    // Cleared after WindowProc has had WM_DESTROY, so that later messages no longer reach the
    // object.
    if (msg == WM_DESTROY)
        WinSetWindowPtr(h, QWL_USER, nullptr);
    // Zero cannot serve as a final answer: a handler that returns 0 gets default processing as
    // well.
    if (r)
        return r;
    return WinDefWindowProc(h, msg, mp1, mp2);
}

void PMFrameWindow::RunMessageLoop()
{
    // On another thread this returns at once, without showing the frame or starting the shutdown.
    if (!OnGuiThread())
        return;
    WinShowWindow(hwndFrame, TRUE);
    RunMainLoop();
    BeginShutdown();
}

void PMFrameWindow::Show(bool show) { WinShowWindow(hwndFrame, show); }

void PMFrameWindow::ShowWithoutFocus()
{
    RunOnGui([&] {
        if (QWidget* frame = Widget(hwndFrame)) {
            frame->setAttribute(Qt::WA_ShowWithoutActivating, true);
            frame->show();
            // Reset so that a later Show activates the frame as usual.
            frame->setAttribute(Qt::WA_ShowWithoutActivating, false);
        }
    });
}

void PMFrameWindow::Flash()
{
    RunOnGui([&] {
        if (QWidget* frame = Widget(hwndFrame))
            QApplication::alert(frame);
    });
}

bool PMFrameWindow::IsActive() const
{
    bool active = false;
    RunOnGui([&] {
        if (QWidget* frame = Widget(hwndFrame))
            active = frame->isActiveWindow();
    });
    return active;
}

void PMFrameWindow::Activate() { WinSetActiveWindow(HWND_DESKTOP, hwndFrame); }

void PMFrameWindow::SetTitle(const char* title) { WinSetWindowText(hwndFrame, title); }

void PMFrameWindow::PlaceFrame(int x, int y, int width, int height)
{
    // SWP_SHOW makes a hidden frame visible, so placing it also shows it.
    WinSetWindowPos(hwndFrame, NULLHANDLE, x, y, width, height, SWP_MOVE | SWP_SIZE | SWP_SHOW);
}
