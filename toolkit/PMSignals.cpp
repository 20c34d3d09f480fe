// Quitting cleanly on SIGTERM, SIGINT and SIGHUP: a self-pipe read on the GUI thread.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMSignals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "toolkit/PMMessages.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/DialogWidget.h"
#include "toolkit/internal/GuiThread.h"

namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

int wakeRead = -1;
int wakeWrite = -1;
std::atomic<int> received{0};

// Only what is safe in a signal handler: a store and a write.
void OnSignal(int number)
{
    int saved = errno;
    int expected = 0;
    received.compare_exchange_strong(expected, number);
    char byte = static_cast<char>(number);
    [[maybe_unused]] ssize_t n = write(wakeWrite, &byte, 1);
    errno = saved;
}

void Quit()
{
    char buffer[64];
    while (read(wakeRead, buffer, sizeof buffer) > 0) {
    }
    // From here on a further signal ends the program at once.
    for (int number : Signals)
        signal(number, SIG_DFL);
    // A dialog's own loop would hold the main loop until the user came
    // back; boxes are let go by the main loop's end.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = dynamic_cast<pmq::DialogWidget*>(window);
        if (dialog && !dialog->IsPage() && dialog->isVisible() && dialog->isModal())
            dialog->Dismiss(DID_CANCEL);
    }
    WinPostMsg(NULLHANDLE, WM_QUIT, 0, 0);
}

}  // namespace

bool PMQuitOnTerminationSignals()
{
    if (!pmq::OnGuiThread() || !QCoreApplication::instance())
        return false;
    if (wakeRead >= 0)
        return true;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    wakeRead = fds[0];
    wakeWrite = fds[1];
    auto* notifier = new QSocketNotifier(wakeRead, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { Quit(); });

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool all = true;
    for (int number : Signals)
        all = sigaction(number, &action, nullptr) == 0 && all;
    return all;
}

int PMTerminationSignal() { return received.load(); }
