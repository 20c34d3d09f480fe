// Window handles, texts and messages.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMWin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSpinBox>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <string>

#include "toolkit/internal/DialogWidget.h"
#include "toolkit/internal/Geometry.h"
#include "toolkit/internal/GuiThread.h"
#include "toolkit/internal/HandleTable.h"
#include "toolkit/internal/ScreenRoom.h"
#include "toolkit/internal/Text.h"

using namespace pmq;

namespace {

// Carries out the PM window calls on Qt widgets. Most calls go through CallOnGui or RunOnGui, look
// the handle up there and then work on the widget or its WindowEntry, which holds the kind, text,
// procedure, owner and user pointer. Messages end in Dispatch, directly on the GUI thread, through
// SendAcross from another thread, or from the queue when posted. A client window has no text of
// its own and uses that of its frame, found through FrameOf. Positions are turned between Qt's
// top-down y and PM's bottom-up y on the way in and out.
HWND FrameOf(HWND hwnd)
{
    WindowEntry* e = Entry(hwnd);
    if (e && e->kind == Kind::Client && e->widget && e->widget->parentWidget())
        return HandleOf(e->widget->parentWidget());
    return hwnd;
}

// Controls the user can change are read from the widget; the other kinds return the text as it was
// last set. A button set to "~Save" therefore gives back "~Save" and not the form Qt displays. The
// entry must not be null, and an entry without a widget gives an empty text.
std::string TextOf(WindowEntry* e)
{
    QWidget* w = e->widget;
    if (!w)
        return {};
    switch (e->kind) {
    case Kind::Frame:
    case Kind::Dialog:
    case Kind::Help:
    case Kind::PushButton:
    case Kind::CheckBox:
    case Kind::RadioButton:
    case Kind::GroupBox:
    case Kind::Static:
    case Kind::Custom: return e->text;
    case Kind::Client:
        if (WindowEntry* f = Entry(FrameOf(e->hwnd)); f && f != e)
            return f->text;
        return {};
    case Kind::EntryField: return FromQ(static_cast<QLineEdit*>(w)->text());
    case Kind::MLE: return FromQ(static_cast<QPlainTextEdit*>(w)->toPlainText());
    case Kind::ComboBox: return FromQ(static_cast<QComboBox*>(w)->currentText());
    case Kind::ListBox: {
        auto* item = static_cast<QListWidget*>(w)->currentItem();
        return item ? FromQ(item->text()) : std::string();
    }
    case Kind::SpinButton: return std::to_string(static_cast<QSpinBox*>(w)->value());
    default: return {};
    }
}

void SetTextOf(WindowEntry* e, const char* text)
{
    QWidget* w = e->widget;
    if (!w)
        return;
    // Keeps the caller's spelling before the widget gets its converted form, because TextOf
    // returns this copy for frames, buttons and statics. A null text is stored as empty, since a
    // std::string cannot be assigned from null.
    e->text = text ? text : "";
    switch (e->kind) {
    case Kind::Frame:
    case Kind::Dialog:
    case Kind::Help: w->setWindowTitle(WithoutMnemonic(text)); break;
    case Kind::Client:
        // FrameOf returns the client itself when it has no parent widget. Without the f != e test
        // this call would then recurse without end.
        if (WindowEntry* f = Entry(FrameOf(e->hwnd)); f && f != e)
            SetTextOf(f, text);
        break;
    case Kind::PushButton:
    case Kind::CheckBox:
    case Kind::RadioButton: static_cast<QAbstractButton*>(w)->setText(Mnemonic(text)); break;
    case Kind::GroupBox:
        // A group box title takes '&' as a mnemonic; show the text as it is.
        static_cast<QGroupBox*>(w)->setTitle(ToQ(text).replace('&', "&&"));
        break;
    case Kind::Static: {
        // Only a label for a field reads "~" as its mnemonic: other statics
        // may show network text as it is.
        auto* label = static_cast<QLabel*>(w);
        label->setText(label->buddy() ? Mnemonic(text) : ToQ(text));
        break;
    }
    case Kind::EntryField: static_cast<QLineEdit*>(w)->setText(ToQ(text)); break;
    case Kind::MLE: static_cast<QPlainTextEdit*>(w)->setPlainText(ToQ(text)); break;
    case Kind::ComboBox: {
        auto* c = static_cast<QComboBox*>(w);
        // An editable combo box takes any text. One with a fixed list can only select an item that
        // matches exactly, and keeps its selection when there is none.
        if (c->isEditable())
            c->setEditText(ToQ(text));
        else if (int i = c->findText(ToQ(text)); i >= 0)
            c->setCurrentIndex(i);
        break;
    }
    // The spin box holds the value within its own range, so the text read back may differ from the
    // text set.
    case Kind::SpinButton: static_cast<QSpinBox*>(w)->setValue(ToInt(text)); break;
    // The text stays in the entry alone; the widget is only asked to repaint.
    case Kind::Custom: w->update(); break;
    default: break;
    }
}

// Messages to windows that have gone, and all messages after a destroyed
// window's procedure was detached, get default processing.
MRESULT Dispatch(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // The handle is looked up at delivery, not when the message was posted. A window may go while
    // its message is queued, and this makes the late message return 0 instead of reaching a stale
    // entry.
    WindowEntry* e = Entry(hwnd);
    if (!e)
        return 0;
    if (e->proc)
        return e->proc(hwnd, msg, mp1, mp2);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Walks the QObject children and also passes through widgets without a handle, so a PM control
// nested inside a plain Qt widget still gets its WM_DESTROY. The handles are still registered at
// this point, so a handler can go on using its window and its children.
void DetachTree(QWidget* w)
{
    // Parent first, as PM sends WM_DESTROY.
    if (HWND h = HandleOf(w)) {
        if (WindowEntry* e = Entry(h); e && e->proc)
            e->proc(h, WM_DESTROY, 0, 0);
    }
    for (QObject* o : w->children())
        if (auto* child = qobject_cast<QWidget*>(o))
            DetachTree(child);
}

// findChildren searches at every depth, so one call covers the whole subtree. The widgets must
// still exist, because their handles are read from them.
void UnregisterTree(QWidget* w)
{
    for (QWidget* child : w->findChildren<QWidget*>())
        if (HWND h = HandleOf(child))
            Unregister(h);
    if (HWND h = HandleOf(w))
        Unregister(h);
}

}  // namespace

HAB WinInitialize(ULONG) { return 1; }
BOOL WinTerminate(HAB) { return TRUE; }
HMQ WinCreateMsgQueue(HAB, LONG) { return 1; }
BOOL WinDestroyMsgQueue(HMQ) { return TRUE; }

// On the GUI thread the procedure runs nested inside the caller, so a handler that sends to its
// own window is entered again before it has returned.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (!OnGuiThread())
        return SendAcross(hwnd, msg, mp1, mp2);
    return Dispatch(hwnd, msg, mp1, mp2);
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Only other threads are turned away during shutdown; the GUI thread may still post.
    if (!OnGuiThread() && ShuttingDown())
        return FALSE;
    // Tested before the handle, so WM_QUIT ends the loop even with a null or unknown window.
    if (msg == WM_QUIT)
        return PostToGui([] { QuitMainLoop(); });
    if (!IsKnown(hwnd))
        return FALSE;
    // TRUE means queued, not handled. The parameters are captured as plain numbers, so whatever a
    // pointer in mp1 or mp2 refers to must live until the GUI thread gets to the message.
    return PostToGui([hwnd, msg, mp1, mp2] { Dispatch(hwnd, msg, mp1, mp2); });
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM, MPARAM)
{
    // Closing a window that leaves WM_CLOSE to this default ends the whole message loop, not just
    // the window. The quit is posted, so the current handler finishes first.
    if (msg == WM_CLOSE)
        WinPostMsg(hwnd, WM_QUIT, 0, 0);
    return 0;
}

MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM)
{
    switch (msg) {
    case WM_COMMAND: WinDismissDlg(hwnd, SHORT1FROMMP(mp1)); return 0;
    // Goes back through the window's own procedure instead of dismissing directly, so a dialog
    // that handles DID_CANCEL itself sees the close as well. If it passes the command on to this
    // function, the case above dismisses the dialog with DID_CANCEL.
    case WM_CLOSE: return WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    default: return 0;
    }
}

BOOL WinDismissDlg(HWND hwndDlg, ULONG result)
{
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        // The cast gives null both for a handle without a widget and for a window that is not a
        // dialog, so either one reports FALSE.
        auto* d = dynamic_cast<DialogWidget*>(Widget(hwndDlg));
        if (!d)
            return FALSE;
        d->Dismiss(static_cast<int>(result));
        return TRUE;
    });
}

HWND WinWindowFromID(HWND parent, ULONG id)
{
    return CallOnGui<HWND>(NULLHANDLE, [&]() -> HWND {
        WindowEntry* e = Entry(parent);
        if (!e)
            return NULLHANDLE;
        // The client area of a frame is found by its kind among the direct children, not by a
        // stored id. For windows that are not frames, FID_CLIENT is searched like an ordinary id.
        if (id == FID_CLIENT && e->kind == Kind::Frame) {
            for (QObject* o : e->widget->children())
                if (auto* w = qobject_cast<QWidget*>(o);
                    w && Entry(HandleOf(w)) && Entry(HandleOf(w))->kind == Kind::Client)
                    return HandleOf(w);
            return NULLHANDLE;
        }
        return ChildById(parent, id);
    });
}

HWND WinQueryWindow(HWND hwnd, LONG relation)
{
    return CallOnGui<HWND>(NULLHANDLE, [&]() -> HWND {
        WindowEntry* e = Entry(hwnd);
        if (!e || !e->widget)
            return NULLHANDLE;
        if (relation == QW_OWNER)
            return e->owner;
        if (relation == QW_PARENT) {
            // Qt may have helper widgets without a handle between two PM windows. They are
            // skipped, and a window with no known ancestor has the desktop as its parent.
            QWidget* up = e->widget->parentWidget();
            while (up && !HandleOf(up))
                up = up->parentWidget();
            return up ? HandleOf(up) : HWND_DESKTOP;
        }
        return NULLHANDLE;
    });
}

// Answered on the calling thread without a trip to the GUI thread. Seen from another thread, the
// window may be gone right after a TRUE.
BOOL WinIsWindow(HAB, HWND hwnd) { return IsKnown(hwnd) ? TRUE : FALSE; }

BOOL WinDestroyWindow(HWND hwnd)
{
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        QWidget* w = Widget(hwnd);
        if (!w)
            return FALSE;
        // The order matters: the procedures hear WM_DESTROY while handles and widgets still exist,
        // then the window is hidden and its handles are dropped, and the widget is deleted last.
        // Hiding makes it vanish at once even when the deletion is put off.
        DetachTree(w);
        w->hide();
        UnregisterTree(w);
        // Inside an event of this very window a delete now would pull the
        // widget from under Qt, so let the running loop do it.
        if (QThread::currentThread()->loopLevel() > 0)
            w->deleteLater();
        else
            delete w;
        return TRUE;
    });
}

BOOL WinSetWindowText(HWND hwnd, const char* text)
{
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        WindowEntry* e = Entry(hwnd);
        if (!e)
            return FALSE;
        SetTextOf(e, text);
        return TRUE;
    });
}

Estring PMQueryWindowText(HWND hwnd)
{
    std::string text;
    RunOnGui([&] {
        if (WindowEntry* e = Entry(hwnd))
            text = TextOf(e);
    });
    return Estring(text.c_str());
}

LONG WinQueryWindowText(HWND hwnd, LONG bufferSize, char* buffer)
{
    if (!buffer || bufferSize <= 0)
        return 0;
    std::string text;
    RunOnGui([&] {
        if (WindowEntry* e = Entry(hwnd))
            text = TextOf(e);
    });
    // One byte is kept back for the NUL. With a buffer of 4 the limit is 3, so "Hello" becomes
    // "Hel" and 3 is returned. An unknown window gives an empty, terminated string and 0.
    text = CutBytes(text, static_cast<size_t>(bufferSize - 1));
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return static_cast<LONG>(text.size());
}

LONG WinQueryWindowTextLength(HWND hwnd) { return PMQueryWindowText(hwnd).Length(); }

BOOL WinEnableWindow(HWND hwnd, BOOL enable)
{
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        QWidget* w = Widget(hwnd);
        if (!w)
            return FALSE;
        w->setEnabled(enable != FALSE);
        return TRUE;
    });
}

BOOL WinIsWindowEnabled(HWND hwnd)
{
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        QWidget* w = Widget(hwnd);
        // Qt counts a control inside a disabled parent as disabled, so this can be FALSE although
        // the control itself was enabled.
        return w && w->isEnabled();
    });
}

BOOL WinShowWindow(HWND hwnd, BOOL show)
{
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        QWidget* w = Widget(hwnd);
        if (!w)
            return FALSE;
        w->setVisible(show != FALSE);
        return TRUE;
    });
}

BOOL WinIsWindowVisible(HWND hwnd)
{
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        QWidget* w = Widget(hwnd);
        // TRUE needs all ancestors up to the top-level window to be shown as well; a control set
        // visible in a hidden dialog reports FALSE.
        return w && w->isVisible();
    });
}

BOOL WinSetFocus(HWND, HWND hwnd)
{
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        QWidget* w = Widget(hwnd);
        if (!w)
            return FALSE;
        // Qt gives a widget the keyboard focus only while its top-level window is active, so
        // activation is requested too.
        w->activateWindow();
        w->setFocus(Qt::OtherFocusReason);
        return TRUE;
    });
}

HWND WinQueryFocus(HWND)
{
    return CallOnGui<HWND>(NULLHANDLE, []() -> HWND {
        // The focus can sit on an inner part of a control, such as the edit line of a spin box,
        // which has no handle of its own. Climbing finds the control the program knows.
        QWidget* w = QApplication::focusWidget();
        while (w && !HandleOf(w))
            w = w->parentWidget();
        return HandleOf(w);
    });
}

BOOL WinSetActiveWindow(HWND, HWND hwnd)
{
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        QWidget* w = Widget(hwnd);
        if (!w)
            return FALSE;
        // For a control this acts on the top-level window around it, which is shown even if it was
        // hidden.
        QWidget* top = w->window();
        top->show();
        top->raise();
        top->activateWindow();
        return TRUE;
    });
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, void* p)
{
    if (index != QWL_USER)
        return FALSE;
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        WindowEntry* e = Entry(hwnd);
        if (!e)
            return FALSE;
        // Only the pointer is stored. The caller keeps ownership of what it points to.
        e->user = p;
        return TRUE;
    });
}

void* WinQueryWindowPtr(HWND hwnd, LONG index)
{
    if (index != QWL_USER)
        return nullptr;
    return CallOnGui<void*>(nullptr, [&]() -> void* {
        WindowEntry* e = Entry(hwnd);
        return e ? e->user : nullptr;
    });
}

BOOL WinSetWindowPos(HWND hwnd, HWND, LONG x, LONG y, LONG cx, LONG cy, ULONG fl)
{
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        QWidget* w = Widget(hwnd);
        if (!w)
            return FALSE;
        // Comes before the geometry, so that the new size and place apply to the normal state and
        // not to a minimized or maximized one.
        if (fl & SWP_RESTORE)
            w->showNormal();
        QWidget* parent = w->isWindow() ? nullptr : w->parentWidget();
        if (w->isWindow() && (fl & SWP_SIZE) && !(fl & SWP_MOVE) && !w->testAttribute(Qt::WA_Moved)) {
            // A frame the program has not placed keeps the place the window
            // manager gives it; only its size changes.
            w->resize(cx, cy);
            KeepOnScreen(w);
        } else if (fl & (SWP_SIZE | SWP_MOVE)) {
            int ncx = (fl & SWP_SIZE) ? cx : w->width();
            int ncy = (fl & SWP_SIZE) ? cy : w->height();
            // Whichever of place and size is not flagged keeps its present value. The place is
            // taken as the bottom left corner, so a size change alone holds the bottom edge: in a
            // parent 400 high, a child at y 100 growing from 100 to 150 moves its top edge from
            // 200 to 150 in Qt's count.
            int px, py;
            ToPmPos(w, px, py);
            int nx = (fl & SWP_MOVE) ? x : px;
            int ny = (fl & SWP_MOVE) ? y : py;
            w->setGeometry(ToQtRect(parent, nx, ny, ncx, ncy));
            if (w->isWindow())
                KeepOnScreen(w);
        }
        if (fl & SWP_MINIMIZE)
            w->showMinimized();
        if (fl & SWP_MAXIMIZE)
            w->showMaximized();
        // Hide is handled before show, so a call with both flags leaves the window shown.
        if (fl & SWP_HIDE)
            w->hide();
        if (fl & SWP_SHOW)
            w->show();
        if (fl & SWP_ACTIVATE) {
            w->raise();
            w->activateWindow();
        }
        return TRUE;
    });
}

BOOL WinQueryWindowPos(HWND hwnd, SWP* swp)
{
    if (!swp)
        return FALSE;
    // The structure is cleared only once the window is found. For an unknown handle it stays as
    // the caller filled it, which is why callers zero it first.
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        QWidget* w = Widget(hwnd);
        if (!w)
            return FALSE;
        *swp = SWP{};
        int x, y;
        ToPmPos(w, x, y);
        swp->x = x;
        swp->y = y;
        swp->cx = w->width();
        swp->cy = w->height();
        swp->hwnd = hwnd;
        if (w->isMinimized())
            swp->fl |= SWP_MINIMIZE;
        if (w->isMaximized())
            swp->fl |= SWP_MAXIMIZE;
        if (w->isVisible())
            swp->fl |= SWP_SHOW;
        return TRUE;
    });
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index)
{
    return CallOnGui<USHORT>(0, [&]() -> USHORT {
        QWidget* w = Widget(hwnd);
        if (!w)
            return 0;
        // A minimized or maximized top-level window reports the place it will return to. Qt has no
        // valid normal geometry in some states, and then the current one is used.
        QRect g = w->isWindow() ? w->normalGeometry() : w->geometry();
        if (!g.isValid())
            g = w->geometry();
        // Turns Qt's top edge into PM's bottom edge: in a parent 600 high, a window at Qt y 100
        // with height 200 has y 300.
        int y = LayoutHeight(w->isWindow() ? nullptr : w->parentWidget()) - g.y() - g.height();
        switch (index) {
        case QWS_XRESTORE: return static_cast<USHORT>(g.x());
        case QWS_YRESTORE: return static_cast<USHORT>(y);
        case QWS_CXRESTORE: return static_cast<USHORT>(g.width());
        case QWS_CYRESTORE: return static_cast<USHORT>(g.height());
        default: return 0;
        }
    });
}

BOOL WinQueryWindowRect(HWND hwnd, RECTL* rect)
{
    if (!rect)
        return FALSE;
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        QWidget* w = Widget(hwnd);
        if (!w)
            return FALSE;
        *rect = RECTL{0, 0, w->width(), w->height()};
        return TRUE;
    });
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL*, BOOL)
{
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        QWidget* w = Widget(hwnd);
        if (!w)
            return FALSE;
        w->update();
        return TRUE;
    });
}

BOOL WinMapDlgPoints(HWND hwnd, POINTL* points, ULONG count, BOOL toWindow)
{
    if (!points)
        return FALSE;
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        QWidget* w = Widget(hwnd);
        QFont font = w ? w->font() : QApplication::font();
        // Measuring many units at once keeps the fraction of a pixel that one unit would lose. If
        // 400 units span 700 pixels, 3 units become 3 * 700 / 400 = 5. Both directions round
        // toward zero, so 5 pixels map back to 2 units.
        int ux = DluToPixelsX(font, 400), uy = DluToPixelsY(font, 800);
        for (ULONG i = 0; i < count; ++i) {
            if (toWindow) {
                points[i].x = points[i].x * ux / 400;
                points[i].y = points[i].y * uy / 800;
            } else {
                points[i].x = ux ? points[i].x * 400 / ux : 0;
                points[i].y = uy ? points[i].y * 800 / uy : 0;
            }
        }
        // Without a window the points are still converted, with the application font, although the
        // result is FALSE.
        return w != nullptr;
    });
}

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG length, const void* value)
{
    if (id != PP_FONTNAMESIZE || !value)
        return FALSE;
    // The length bounds the search for the NUL, so the value need not be terminated if it fills
    // the given length.
    std::string fontText(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), length));
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        QWidget* w = Widget(hwnd);
        if (!w)
            return FALSE;
        QFont font = w->font();
        // "9.WarpSans" splits at the dot into size 9 and face "WarpSans". Without a dot the whole
        // text is read as the size and the face stays. A size that is not positive leaves the
        // current one.
        size_t dot = fontText.find('.');
        int size = ToInt(fontText.substr(0, dot).c_str());
        if (size > 0)
            font.setPointSize(size);
        if (dot != std::string::npos) {
            QString face = ToQ(fontText.substr(dot + 1));
            if (QFontDatabase::hasFamily(face))
                font.setFamily(face);
        }
        w->setFont(font);
        return TRUE;
    });
}

BOOL WinQueryPointerPos(HWND, POINTL* point)
{
    if (!point)
        return FALSE;
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        QPoint p = QCursor::pos();
        point->x = p.x();
        // Pixel rows count from 0, hence the 1: on a screen 1080 high, Qt's top row 0 becomes 1079
        // and the bottom row 1079 becomes 0.
        point->y = LayoutHeight(nullptr) - 1 - p.y();
        return TRUE;
    });
}

LONG WinQuerySysValue(HWND, LONG index)
{
    return CallOnGui<LONG>(0, [&]() -> LONG {
        QScreen* s = QGuiApplication::primaryScreen();
        switch (index) {
        case SV_CXSCREEN: return s ? s->geometry().width() : 0;
        case SV_CYSCREEN: return s ? s->geometry().height() : 0;
        case SV_CXBORDER:
        case SV_CYBORDER: return 1;
        default: return 0;
        }
    });
}
