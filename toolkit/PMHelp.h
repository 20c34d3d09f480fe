// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "toolkit/PMTypes.h"

// The help instance: a help window that shows the application's HTML panels
// (PMAddHelpPanels) by name. Show one with
//   WinSendMsg(hwndHelp, HM_DISPLAY_HELP, MPFROMP("Login"), MPFROMSHORT(HM_PANELNAME));
// which answers 0 when the panel exists. A link whose target is a panel's
// name opens that panel.
struct HELPINIT {
    ULONG cb = sizeof(HELPINIT);
    ULONG ulReturnCode = 0;
    const char* pszHelpWindowTitle = nullptr;
    const char* pszHelpLibraryName = nullptr;  // kept for the caller; panels come from resources
};

HWND WinCreateHelpInstance(HAB hab, HELPINIT* init);
BOOL WinDestroyHelpInstance(HWND hwndHelp);
BOOL WinAssociateHelpInstance(HWND hwndHelp, HWND hwndFrame);

// The name of the panel the help window shows, empty for none (for tests).
const char* PMCurrentHelpPanel(HWND hwndHelp);
