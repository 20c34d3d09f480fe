// Desktop notifications and the tray icon.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMNotify.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QPointer>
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

// Whether the notification service is there, learnt without ever waiting
// on the bus (a hung bus would freeze the window): asked once, then kept
// current as the service comes and goes. GUI thread only.
enum class Presence { Unknown, Present, Absent };
Presence presence = Presence::Unknown;
QPointer<QDBusServiceWatcher> watcher;  // goes with the application

void WatchTheService(QDBusConnection& bus)
{
    if (watcher)
        return;
    presence = Presence::Unknown;
    watcher = new QDBusServiceWatcher(Service, bus, QDBusServiceWatcher::WatchForOwnerChange, qApp);
    QObject::connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged,
        [](const QString&, const QString&, const QString& owner) {
            presence = owner.isEmpty() ? Presence::Absent : Presence::Present;
        });
    auto* asked = new QDBusPendingCallWatcher(bus.interface()->asyncCall("NameHasOwner", QString(Service)), watcher);
    QObject::connect(asked, &QDBusPendingCallWatcher::finished, [](QDBusPendingCallWatcher* call) {
        QDBusPendingReply<bool> reply = *call;
        if (!reply.isError() && presence == Presence::Unknown)
            presence = reply.value() ? Presence::Present : Presence::Absent;
        call->deleteLater();
    });
}

}  // namespace

bool PMNotify(const char* title, const char* text)
{
    bool delivered = false;
    RunOnGui([&] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface())
            return;
        WatchTheService(bus);
        // Not known yet: sent all the same, a missing service only answers
        // with an error nobody waits for.
        if (presence == Presence::Absent)
            return;
        QDBusMessage call =
            QDBusMessage::createMethodCall(Service, "/org/freedesktop/Notifications", Service, "Notify");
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
            QObject::connect(tray.get(), &QSystemTrayIcon::activated,
                [hwnd, commandId](
                    QSystemTrayIcon::ActivationReason) { WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(commandId), 0); });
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
