// The window system's start and shutdown.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMInit.h"

#include <QApplication>

#include <cstdlib>

#include "foundation/Thread.h"
#include "foundation/WindowThread.h"
#include "toolkit/internal/GuiThread.h"

namespace {

PMInit* instance = nullptr;
int argc = 1;
char programName[] = "quendrix";
char* argv[] = {programName, nullptr};

}  // namespace

struct PMInit::Impl {
    std::unique_ptr<QApplication> app;
};

PMInit::PMInit() : impl(std::make_unique<Impl>())
{
    if (!QApplication::instance())
        impl->app = std::make_unique<QApplication>(argc, argv);
    // The desktop finds the program's entry (its name and icon) for its
    // windows by this name, on Wayland; on X11 by the program name above.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quendrix.Quendrix"));
    // Closing a window is the client's decision (WM_CLOSE), not Qt's.
    QApplication::setQuitOnLastWindowClosed(false);
    pmq::AttachToGuiThread();
    SetWindowThread();
    pmq::ResetShutdown();
    // Window threads need nothing of their own here: every call is carried
    // to the GUI thread.
    SetWindowThreadHooks(nullptr, nullptr);
    instance = this;
}

PMInit::~PMInit()
{
    pmq::BeginShutdown();
    ClearWindowThread();
    if (instance == this)
        instance = nullptr;
}

PMInit* PMInit::Instance() { return instance; }

void PMBeginShutdown() { pmq::BeginShutdown(); }
bool PMIsShuttingDown() { return pmq::ShuttingDown(); }
