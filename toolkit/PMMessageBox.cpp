#include "toolkit/PMMessageBox.h"

#include <QMessageBox>
#include <QPushButton>

#include <mutex>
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
    case MB_OKCANCEL: return {{MBID_OK, "OK", QMessageBox::AcceptRole}, {MBID_CANCEL, "Cancel", QMessageBox::RejectRole}};
    case MB_RETRYCANCEL: return {{MBID_RETRY, "&Retry", QMessageBox::AcceptRole}, {MBID_CANCEL, "Cancel", QMessageBox::RejectRole}};
    case MB_ABORTRETRYIGNORE:
        return {{MBID_ABORT, "&Abort", QMessageBox::RejectRole},
                {MBID_RETRY, "&Retry", QMessageBox::AcceptRole},
                {MBID_IGNORE, "&Ignore", QMessageBox::AcceptRole}};
    case MB_YESNO: return {{MBID_YES, "&Yes", QMessageBox::YesRole}, {MBID_NO, "&No", QMessageBox::NoRole}};
    case MB_YESNOCANCEL:
        return {{MBID_YES, "&Yes", QMessageBox::YesRole},
                {MBID_NO, "&No", QMessageBox::NoRole},
                {MBID_CANCEL, "Cancel", QMessageBox::RejectRole}};
    case MB_CANCEL: return {{MBID_CANCEL, "Cancel", QMessageBox::RejectRole}};
    case MB_ENTER: return {{MBID_ENTER, "Enter", QMessageBox::AcceptRole}};
    case MB_ENTERCANCEL: return {{MBID_ENTER, "Enter", QMessageBox::AcceptRole}, {MBID_CANCEL, "Cancel", QMessageBox::RejectRole}};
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

ULONG ShowBox(HWND owner, const char* text, const char* caption, ULONG style)
{
    QWidget* ownerWidget = (owner && owner != HWND_DESKTOP) ? Widget(owner) : nullptr;
    QMessageBox box(ownerWidget ? ownerWidget->window() : nullptr);
    box.setTextFormat(Qt::PlainText);  // texts often come from the network
    box.setText(ToQ(text));
    box.setWindowTitle(ToQ(caption));
    box.setIcon(IconOf(style));
    auto buttons = ButtonsOf(style);
    std::vector<std::pair<QAbstractButton*, ULONG>> made;
    for (const ButtonSpec& b : buttons)
        made.emplace_back(box.addButton(QString::fromLatin1(b.text), b.role), b.id);
    box.setDefaultButton(static_cast<QPushButton*>(made[DefaultIndex(style, made.size())].first));
    if (style & MB_HELP)
        made.emplace_back(box.addButton(QStringLiteral("Help"), QMessageBox::HelpRole), MBID_HELP);
    box.exec();
    for (auto& [button, id] : made)
        if (box.clickedButton() == button)
            return id;
    // Closed without a button: the cancel button when there is one.
    for (const ButtonSpec& b : buttons)
        if (b.id == MBID_CANCEL)
            return MBID_CANCEL;
    return buttons.size() == 1 ? buttons[0].id : MBID_ERROR;
}

}  // namespace

ULONG WinMessageBox(HWND, HWND owner, const char* text, const char* caption, ULONG, ULONG style)
{
    bool fromOtherThread = !OnGuiThread();
    // Automatic answers also go through the GUI thread, so that tests see
    // the same carrying and shutdown rules as real boxes.
    return CallOnGui<ULONG>(MBID_ERROR, [&]() -> ULONG {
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
        return ShowBox(owner, text, caption, style);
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
