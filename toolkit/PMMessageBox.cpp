// Message boxes, above whatever dialog is running.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMMessageBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "toolkit/internal/GuiThread.h"
#include "toolkit/internal/HandleTable.h"
#include "toolkit/internal/Text.h"

using namespace pmq;

namespace {

std::mutex autoMutex;
bool automatic = false;
ULONG autoAnswer = 0;
std::vector<PMMessageBoxRecord> records;

struct ButtonSpec {
    ULONG id;
    const char* text;
    QMessageBox::ButtonRole role;
};

std::vector<ButtonSpec> ButtonsOf(ULONG style)
{
    switch (style & 0x000F) {
    case MB_OKCANCEL:
        return {{MBID_OK, "OK", QMessageBox::AcceptRole}, {MBID_CANCEL, "Cancel", QMessageBox::RejectRole}};
    case MB_RETRYCANCEL:
        return {{MBID_RETRY, "&Retry", QMessageBox::AcceptRole}, {MBID_CANCEL, "Cancel", QMessageBox::RejectRole}};
    case MB_ABORTRETRYIGNORE:
        return {{MBID_ABORT, "&Abort", QMessageBox::RejectRole}, {MBID_RETRY, "&Retry", QMessageBox::AcceptRole},
            {MBID_IGNORE, "&Ignore", QMessageBox::AcceptRole}};
    case MB_YESNO: return {{MBID_YES, "&Yes", QMessageBox::YesRole}, {MBID_NO, "&No", QMessageBox::NoRole}};
    case MB_YESNOCANCEL:
        return {{MBID_YES, "&Yes", QMessageBox::YesRole}, {MBID_NO, "&No", QMessageBox::NoRole},
            {MBID_CANCEL, "Cancel", QMessageBox::RejectRole}};
    case MB_CANCEL: return {{MBID_CANCEL, "Cancel", QMessageBox::RejectRole}};
    case MB_ENTER: return {{MBID_ENTER, "Enter", QMessageBox::AcceptRole}};
    case MB_ENTERCANCEL:
        return {{MBID_ENTER, "Enter", QMessageBox::AcceptRole}, {MBID_CANCEL, "Cancel", QMessageBox::RejectRole}};
    default: return {{MBID_OK, "OK", QMessageBox::AcceptRole}};
    }
}

size_t DefaultIndex(ULONG style, size_t count)
{
    size_t i = (style & MB_DEFBUTTON3) ? 2 : (style & MB_DEFBUTTON2) ? 1 : 0;
    return i < count ? i : 0;
}

QMessageBox::Icon IconOf(ULONG style)
{
    switch (style & 0x00F0) {
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    case MB_ICONHAND: return QMessageBox::Critical;
    default: return QMessageBox::NoIcon;
    }
}

// The boxes open now; a quit closes them with MBID_ERROR. GUI thread only.
std::set<QMessageBox*> openBoxes;
bool quitting = false;

void CloseOpenBoxes()
{
    quitting = true;
    for (QMessageBox* box : std::vector<QMessageBox*>(openBoxes.begin(), openBoxes.end()))
        box->done(0);
    quitting = false;
}

// Whether the window lies within the modal dialog's reach: the dialog
// itself or a window opened from it. Any other window is blocked by it.
bool WithinModal(const QWidget* window, const QWidget* modal)
{
    for (const QWidget* w = window; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (w == modal)
            return true;
    return false;
}

// Whether the modal dialog blocks the window (none: a box without an
// owner). One that waits only in its own window blocks the windows it was
// opened from, and nothing when it has none.
bool Blocks(const QWidget* modal, const QWidget* window)
{
    if (modal->windowModality() == Qt::ApplicationModal)
        return true;
    if (!window)
        return false;
    for (const QWidget* w = modal->parentWidget() ? modal->parentWidget()->window() : nullptr; w;
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (w == window)
            return true;
    return false;
}

// The window a box sits on. While a modal dialog runs, a box for any window
// it blocks (or for none) would open behind it and take no input: it goes
// on top of that dialog instead.
QWidget* BoxParent(HWND owner)
{
    QWidget* ownerWidget = (owner && owner != HWND_DESKTOP) ? Widget(owner) : nullptr;
    QWidget* parent = ownerWidget ? ownerWidget->window() : nullptr;
    // From the dialog on top down through the ones it was opened from: a
    // box already up on a dialog does not block a box for none.
    for (QWidget* modal = QApplication::activeModalWidget(); modal;
         modal = modal->parentWidget() ? modal->parentWidget()->window() : nullptr) {
        if (modal->windowModality() == Qt::NonModal)
            continue;
        if (WithinModal(parent, modal))
            break;
        if (Blocks(modal, parent))
            return modal;
    }
    return parent;
}

// The window manager cuts a title that is wider than the box: the box is
// made wide enough for its title and the title bar's buttons.
void MakeRoomForTitle(QMessageBox* box, const QString& caption)
{
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    if (!grid)
        return;
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    int bar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    int wanted = QFontMetrics(titleFont).horizontalAdvance(caption) + 4 * bar + 32;
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
        grid->columnCount());
}

QMessageBox* MakeBox(HWND owner, const char* text, const char* caption, ULONG style,
    std::vector<std::pair<QAbstractButton*, ULONG>>& made)
{
    static const bool hooked = (SetQuitHook(&CloseOpenBoxes), true);
    (void)hooked;
    auto* box = new QMessageBox(BoxParent(owner));
    box->setTextFormat(Qt::PlainText);  // texts often come from the network
    box->setText(ToQ(text));
    box->setWindowTitle(ToQ(caption));
    box->setIcon(IconOf(style));
    for (const ButtonSpec& b : ButtonsOf(style))
        made.emplace_back(box->addButton(QString::fromLatin1(b.text), b.role), b.id);
    box->setDefaultButton(static_cast<QPushButton*>(made[DefaultIndex(style, made.size())].first));
    if (style & MB_HELP)
        made.emplace_back(box->addButton(QStringLiteral("Help"), QMessageBox::HelpRole), MBID_HELP);
    MakeRoomForTitle(box, box->windowTitle());
    openBoxes.insert(box);
    // The owner's window may take the box with it.
    QObject::connect(box, &QObject::destroyed, [box] { openBoxes.erase(box); });
    return box;
}

ULONG AnswerOf(QMessageBox* box, ULONG style, const std::vector<std::pair<QAbstractButton*, ULONG>>& made)
{
    openBoxes.erase(box);
    if (quitting)
        return MBID_ERROR;
    for (auto& [button, id] : made)
        if (box->clickedButton() == button)
            return id;
    // Closed without a button: the cancel button when there is one.
    auto buttons = ButtonsOf(style);
    for (const ButtonSpec& b : buttons)
        if (b.id == MBID_CANCEL)
            return MBID_CANCEL;
    return buttons.size() == 1 ? buttons[0].id : MBID_ERROR;
}

// On the GUI thread the caller waits in the box's own loop.
ULONG ShowBox(HWND owner, const char* text, const char* caption, ULONG style)
{
    std::vector<std::pair<QAbstractButton*, ULONG>> made;
    QPointer<QMessageBox> box = MakeBox(owner, text, caption, style, made);
    box->exec();
    if (!box)
        return MBID_ERROR;
    ULONG answer = AnswerOf(box, style, made);
    delete box;
    return answer;
}

// For another thread the box is opened and the GUI thread goes on; the
// answer reaches the waiting thread when the box closes. Modal for its
// owner's window only, as a PM box is: a box without an owner blocks no
// window, so the program can still be closed while it waits.
void OpenBox(HWND owner, const std::string& text, const std::string& caption, ULONG style,
    const std::function<void(ULONG)>& finish)
{
    auto made = std::make_shared<std::vector<std::pair<QAbstractButton*, ULONG>>>();
    QMessageBox* box = MakeBox(owner, text.c_str(), caption.c_str(), style, *made);
    box->setWindowModality(box->parentWidget() ? Qt::WindowModal : Qt::NonModal);
    auto answered = std::make_shared<bool>(false);
    QObject::connect(box, &QDialog::finished, box, [box, style, made, finish, answered] {
        *answered = true;
        finish(AnswerOf(box, style, *made));
        box->deleteLater();
    });
    QObject::connect(box, &QObject::destroyed, [finish, answered] {
        if (!*answered)
            finish(MBID_ERROR);
    });
    box->show();
    box->raise();
    box->activateWindow();
}

}  // namespace

ULONG WinMessageBox(HWND, HWND owner, const char* text, const char* caption, ULONG, ULONG style)
{
    bool fromOtherThread = !OnGuiThread();
    // Automatic answers also go through the GUI thread, so that tests see
    // the same carrying and shutdown rules as real boxes. A real box for
    // another thread is opened there without holding the GUI thread.
    constexpr ULONG kOpenInstead = 0xFFFFFFFF;
    ULONG answer = CallOnGui<ULONG>(MBID_ERROR, [&]() -> ULONG {
        {
            std::lock_guard lock(autoMutex);
            if (automatic) {
                records.push_back({text ? text : "", caption ? caption : "", style, owner, fromOtherThread});
                if (autoAnswer)
                    return autoAnswer;
                auto buttons = ButtonsOf(style);
                return buttons[DefaultIndex(style, buttons.size())].id;
            }
        }
        if (fromOtherThread)
            return kOpenInstead;
        return ShowBox(owner, text, caption, style);
    });
    if (answer != kOpenInstead)
        return answer;
    std::string boxText = text ? text : "", boxCaption = caption ? caption : "";
    return WaitOnGui(MBID_ERROR, [owner, boxText, boxCaption, style](const std::function<void(ULONG)>& finish) {
        OpenBox(owner, boxText, boxCaption, style, finish);
    });
}

void PMSetMessageBoxAutoAnswer(bool on, ULONG answer)
{
    std::lock_guard lock(autoMutex);
    automatic = on;
    autoAnswer = answer;
}

std::vector<PMMessageBoxRecord> PMTakeMessageBoxRecords()
{
    std::lock_guard lock(autoMutex);
    return std::exchange(records, {});
}
