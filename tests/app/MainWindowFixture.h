// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// A main window on a fresh profile in a temporary directory, which is also
// the current directory (the trace and the upload log go there), and the
// helpers its tests share.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "ProfileTestDir.h"
#include "app/mainwindow/QuendrixMainDlg.h"
#include "protocol/NapsterMessage.h"
#include "tests/support/GuiEvents.h"

namespace apptest {

QWidget* WidgetOf(HWND hwnd);
// The control of a page or dialog, as a widget.
QWidget* ControlWidget(const PMWindow& page, ULONG id);
// Clicks a button or check box as the user would.
void Click(const PMWindow& page, ULONG id);

// Waits shortened so that a test fails in seconds, not minutes.
CNapsterSettings QuickSessionSettings();

}  // namespace apptest

class MainWindowTest : public ProfileTestDir {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string ProfilePath() const { return Path("Quendrix.ini"); }
    // Opens the window on the profile at ProfilePath().
    CQuendrixMainDlg& Open(const CNapsterSettings& session = apptest::QuickSessionSettings());
    // Destroys the window as at program end: the settings are saved.
    void Close();

    // Hands the message over as the reader thread does: from another thread,
    // waiting for the main window to handle it.
    void Deliver(uint16_t type, const char* payload);

    std::unique_ptr<CQuendrixMainDlg> main;

private:
    std::string oldDirectory;
};
