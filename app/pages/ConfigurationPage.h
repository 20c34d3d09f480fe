#pragma once

#include "toolkit/PMCtrl.h"
#include "toolkit/PMDialog.h"

class CPageHost;

// The Configuration page (dialog 317): link speed, download and share
// directories, recurse, listen port, firewalled and max uploads. Every
// change takes effect in memory at once; the values reach the profile at
// program end.
class CConfigurationPage : public PMDialog {
public:
    explicit CConfigurationPage(CPageHost* mainWindow);
    ~CConfigurationPage() override = default;

    void OnInit() override;
    MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) override;

    // Places the controls as the template does, measured from the top of a
    // page pageHeight pixels high (the page has nothing to stretch, so its
    // free room goes below the controls).
    void KeepAtTop(int pageHeight);

    CPageHost* main;
    PMCtrl downloadDirectory;
    PMCtrl shareDirectory;
    PMCtrl recurse;
    PMCtrl listenPort;
    PMCtrl firewalled;
    PMCtrl maxUploads;

private:
    void Changed(USHORT id, USHORT code);
    bool initialised = false;
};
