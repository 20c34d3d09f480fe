// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/Estring.h"
#include "library/ShareUpdater.h"
#include "library/ShareWalkWindow.h"
#include "toolkit/PMCtrl.h"
#include "toolkit/PMDialog.h"

class CSessionHost;
class CSettingsHost;
class CWindowHost;

// The Configuration page (dialog 317): link speed, download and share
// directories, recurse, listen port, firewalled and max uploads. Every
// change takes effect in memory at once and is written to the profile at
// once.
class CConfigurationPage : public PMDialog {
public:
    CConfigurationPage(CWindowHost& window, CSessionHost& session, CSettingsHost& settings);
    ~CConfigurationPage() override = default;

    void OnInit() override;
    MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) override;

    // Places the controls as the template does, measured from the top of a
    // page pageHeight pixels high (the page has nothing to stretch, so its
    // free room goes below the controls).
    void KeepAtTop(int pageHeight);

    CWindowHost& windowHost;

    CSessionHost& sessionHost;

    CSettingsHost& settingsHost;
    PMCtrl downloadDirectory;
    PMCtrl shareDirectory;
    PMCtrl recurse;
    PMCtrl listenPort;
    PMCtrl firewalled;
    PMCtrl maxUploads;
    PMCtrl searchResults;
    // The transfer limits: the spin buttons beside the values they set.
    std::vector<std::pair<ULONG, std::atomic<int32_t>*>> limits;
    PMCtrl chatLogDirectory;
    PMCtrl email;
    // What is wrong with the values typed.
    PMCtrl notes;
    Estring NotesText() const;

private:
    void Changed(USHORT id, USHORT code);
    // A "Browse..." button: the folder chosen goes into its field.
    void Browse(USHORT button);
    // "Rescan": every share looked at again while logged in.
    void Rescan();
    // ConfigurationPageSocial.cpp: the switches of staying connected,
    // notifications and chat; true when the id was one of them.
    void InitSocial();
    bool SocialChanged(USHORT id, USHORT code);
    // A new port, speed or address is told to the server at once while
    // logged in (the listener moves with the port).
    void ListenPortDone();
    // A listen port is taken only when it is one; otherwise the note says
    // what is allowed and the port in use stays.
    void ListenPortTyped();
    void ShowNotes();
    // The share directories or recurse changed: while logged in, what left
    // them is unshared at once and what came is announced.
    void SharesChanged();
    Estring downloadNote, shareNote, portNote;
    bool initialised = false;
    // Made at the first change; the updater goes before its window.
    std::unique_ptr<CShareWalkWindow> shareWindow;
    std::unique_ptr<CShareUpdater> shareUpdater;
};
