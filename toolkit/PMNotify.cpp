#include "toolkit/PMNotify.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSystemTrayIcon>
#include <QWidget>

#include <memory>
#include <mutex>

#include "toolkit/PMWin.h"
#include "toolkit/internal/GuiThread.h"
#include "toolkit/internal/HandleTable.h"

using namespace pmq;

namespace {

std::mutex recordsGuard;
std::vector<PMNotifyRecord> records;

// Owned and used on the GUI thread.
std::unique_ptr<QSystemTrayIcon>& Tray()
{
    static std::unique_ptr<QSystemTrayIcon> tray;
    return tray;
}

constexpr const char* Service = "org.freedesktop.Notifications";

}  // namespace

bool PMNotify(const char* title, const char* text)
{
    bool delivered = false;
    RunOnGui([&] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(Service))
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(Service, "/org/freedesktop/Notifications", Service, "Notify");
        // Servers may mark up their bodies: a peer's text is shown as it is.
        call << QString("Quendrix") << 0u << QString("quendrix") << QString::fromLocal8Bit(title)
             << QString::fromLocal8Bit(text).toHtmlEscaped() << QStringList() << QVariantMap() << -1;
        // Sent without waiting for the answer: a slow service never holds the window.
        delivered = bus.send(call);
    });
    std::lock_guard<std::mutex> hold(recordsGuard);
    records.push_back({title ? title : "", text ? text : "", delivered});
    return delivered;
}

bool PMShowTrayIcon(HWND hwnd, ULONG commandId, bool show)
{
    return CallOnGui<bool>(false, [&]() -> bool {
        auto& tray = Tray();
        if (!show) {
            tray.reset();
            return true;
        }
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return false;
        if (!tray) {
            QWidget* frame = Widget(hwnd);
            tray = std::make_unique<QSystemTrayIcon>(frame ? frame->window()->windowIcon() : qApp->windowIcon());
            QObject::connect(tray.get(), &QSystemTrayIcon::activated, [hwnd, commandId](QSystemTrayIcon::ActivationReason) {
                WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(commandId), 0);
            });
        }
        tray->show();
        return true;
    });
}

void PMSetTrayToolTip(const char* text)
{
    QString tip = QString::fromLocal8Bit(text);
    RunOnGui([&] {
        if (Tray())
            Tray()->setToolTip(tip);
    });
}

bool PMTrayIconShown()
{
    return CallOnGui<bool>(false, [] { return Tray() && Tray()->isVisible(); });
}

bool PMIsActiveWindow(HWND hwnd)
{
    return CallOnGui<bool>(false, [&] {
        QWidget* w = Widget(hwnd);
        return w && w->window()->isActiveWindow();
    });
}

std::vector<PMNotifyRecord> PMTakeNotifyRecords()
{
    std::lock_guard<std::mutex> hold(recordsGuard);
    std::vector<PMNotifyRecord> out;
    out.swap(records);
    return out;
}
