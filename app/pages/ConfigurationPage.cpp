// The Configuration page: directories, port, limits and their checks.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/pages/ConfigurationPage.h"

#include "app/host/SessionHost.h"
#include "app/host/SettingsHost.h"
#include "app/host/WindowHost.h"
#include "app/session/SessionController.h"
#include "foundation/Paths.h"

#include "app/pages/ConfigurationRules.h"
#include "app/pages/PageShareWindow.h"
#include "library/ShareWatch.h"

#include "app/host/StatusCodes.h"
#include "app/resources/ResourceIds.h"
#include "app/settings/ProcessSettings.h"
#include "app/settings/QuendrixSettings.h"
#include "protocol/NapsterServer.h"
#include "toolkit/PMFolderDialog.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMTemplates.h"
#include "toolkit/PMWin.h"

CConfigurationPage::CConfigurationPage(CWindowHost& window, CSessionHost& session, CSettingsHost& settings)
    : PMDialog(DlgConfiguration, &window.Window()), windowHost(window), sessionHost(session), settingsHost(settings)
{
}

void CConfigurationPage::OnInit()
{
    downloadDirectory.Bind(this, IdDownloadDirectory);
    shareDirectory.Bind(this, IdShareDirectory);
    recurse.Bind(this, IdRecurse);
    listenPort.Bind(this, IdListenPort);
    firewalled.Bind(this, IdFirewalled);
    maxUploads.Bind(this, IdMaxUploads);
    searchResults.Bind(this, IdSearchResults);
    notes.Bind(this, IdConfigurationNotes);

    CProcessSettings& process = ProcessSettings();
    int code = sessionHost.Server().LinkSpeed();  // NOLINT(bugprone-signed-char-misuse): -1 is "unknown"
    if (code >= 0 && code <= static_cast<int>(IdLinkSpeedLast - IdLinkSpeedFirst))
        PMCtrl(this, IdLinkSpeedFirst + code).SetChecked(true);

    // The texts go in through the change notifications, so the download
    // directory has its trailing backslash in memory from here on; the
    // field shows it as the profile stores it.
    initialised = true;
    // Shown as a Linux user writes it; the program keeps its drive form.
    Estring shown = WithoutTrailingBackslash(process.DownloadDirectory());
    if (CompareNoCase(shown.Left(3), "C:\\") == 0)
        shown = DrivePathToPosix(shown.Text());
    downloadDirectory.SetText(shown);
    shareDirectory.SetText(settingsHost.Settings().shareDirectory);
    recurse.SetChecked(settingsHost.Settings().recurseSubdirs);
    listenPort.SetText(Estring::FromInt(process.ListenPort()));
    firewalled.SetChecked(process.Firewalled());
    maxUploads.SetLimits(0, 1000);
    maxUploads.SetValue(process.MaxUploads());
    searchResults.SetLimits(1, MostSearchResults);
    searchResults.SetValue(settingsHost.Settings().searchResults);
    const std::pair<ULONG, std::atomic<int32_t>*> limitControls[] = {
        {IdMaxDownloads, &process.maxDownloads},
        {IdMaxDownloadsPerUser, &process.maxDownloadsPerUser},
        {IdMaxUploadsPerUser, &process.maxUploadsPerUser},
        {IdRetryLimit, &process.retryLimit},
        {IdUploadRate, &process.uploadRateKBps},
        {IdDownloadRate, &process.downloadRateKBps},
    };
    limits.clear();
    for (const auto& [id, value] : limitControls) {
        limits.emplace_back(id, value);
        PMCtrl control(this, id);
        control.SetLimits(0, id == IdUploadRate || id == IdDownloadRate ? 1000000 : 10000);
        control.SetValue(value->load());
    }
    InitSocial();
    settingsHost.ApplyProcessSettings();
    downloadNote = DownloadDirectoryProblem(downloadDirectory.GetText());
    shareNote = ShareDirectoryProblems(shareDirectory.GetText());
    ShowNotes();
}

MRESULT CConfigurationPage::DialogProc(HWND, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_CONTROL:
        Changed(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        // In the profile at once: a kill right after a change loses nothing
        // (only what changed is written).
        if (initialised)
            settingsHost.SettingsChanged();
        return 0;
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == IdRescanShares)
            Rescan();
        else
            Browse(SHORT1FROMMP(mp1));
        return 0;  // Enter must not dismiss the page
    case WM_HELP: WinSendMsg(windowHost.Window().hwnd, WM_HELP, mp1, mp2); return 0;
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

void CConfigurationPage::Rescan()
{
    if (!sessionHost.Server().IsLoggedIn()) {
        windowHost.SetStatusCell(CellStatus, "The shares are looked at when you log in");
        return;
    }
    sessionHost.ShareWatch().Rescan();
    windowHost.SetStatusCell(CellStatus, "Looking at the shares again");
}

void CConfigurationPage::Browse(USHORT button)
{
    PMCtrl* field = nullptr;
    const char* caption = nullptr;
    switch (button) {
    case IdBrowseDownloadDir: field = &downloadDirectory, caption = "Download directory"; break;
    case IdBrowseShareDir: field = &shareDirectory, caption = "Share directory"; break;
    case IdBrowseChatLogDir: field = &chatLogDirectory, caption = "Chat log directory"; break;
    default: return;
    }
    Estring chosen = PMFolderDialog(hwnd, caption, field->GetText());
    // The field's own change handling checks and keeps it, as if typed.
    if (chosen.Length() > 0)
        field->SetText(chosen);
}

void CConfigurationPage::Changed(USHORT id, USHORT code)
{
    if (!initialised)
        return;
    CProcessSettings& process = ProcessSettings();
    int32_t port = 0;
    if (id >= IdLinkSpeedFirst && id <= IdLinkSpeedLast) {
        // While logged in the server hears of it at once, else at the next login.
        if (code == BN_CLICKED)
            sessionHost.Session().Live().ChangeLinkSpeed(static_cast<int8_t>(id - IdLinkSpeedFirst));
        return;
    }
    if (SocialChanged(id, code))
        return;
    switch (id) {
    case IdDownloadDirectory:
        if (code == EN_CHANGE) {
            process.SetDownloadDirectory(downloadDirectory.GetText().Text());
            downloadNote = DownloadDirectoryProblem(downloadDirectory.GetText());
        } else if (code == EN_KILLFOCUS) {
            // Typed to the end: a missing directory is made now.
            bool made = false;
            Estring problem;
            if (!MakeDownloadDirectory(downloadDirectory.GetText(), problem, &made))
                downloadNote = problem;
            else if (made)
                downloadNote = "Made the download directory " + UserPath(downloadDirectory.GetText()) + ".";
        }
        ShowNotes();
        break;
    case IdShareDirectory:
        if (code == EN_CHANGE) {
            settingsHost.Settings().shareDirectory = shareDirectory.GetText();
            shareNote = ShareDirectoryProblems(shareDirectory.GetText());
            ShowNotes();
            SharesChanged();
        }
        break;
    case IdRecurse:
        settingsHost.Settings().recurseSubdirs = recurse.IsChecked();
        SharesChanged();
        break;
    case IdListenPort:
        if (code == EN_CHANGE)
            ListenPortTyped();
        else if (code == EN_KILLFOCUS) {
            if (!ReadListenPort(listenPort.GetText(), port)) {
                listenPort.SetText(FromInt(process.ListenPort()));  // back to the port in use
                portNote = Estring();
                ShowNotes();
            }
            ListenPortDone();
        }
        break;
    case IdFirewalled:
        process.SetFirewalled(firewalled.IsChecked());
        settingsHost.ApplyProcessSettings();
        ListenPortDone();
        return;
    case IdMaxUploads:
        if (code == SPBN_CHANGE)
            process.SetMaxUploads(maxUploads.GetValue());
        break;
    case IdSearchResults:
        // The next search asks for it; the session needs nothing.
        if (code == SPBN_CHANGE && searchResults.GetValue() >= 1)
            settingsHost.Settings().searchResults = static_cast<int32_t>(searchResults.GetValue());
        return;
    case IdMaxDownloads:
    case IdMaxDownloadsPerUser:
    case IdMaxUploadsPerUser:
    case IdRetryLimit:
    case IdUploadRate:
    case IdDownloadRate:
        if (code == SPBN_CHANGE)
            for (auto& [control, value] : limits)
                if (control == id)
                    *value = static_cast<int32_t>(PMCtrl(this, id).GetValue());
        break;
    default: return;
    }
    settingsHost.ApplyProcessSettings();
}

void CConfigurationPage::ListenPortTyped()
{
    CProcessSettings& process = ProcessSettings();
    int32_t port = 0;
    // Text that is no valid port leaves the stored port untouched; only the note changes.
    if (!ReadListenPort(listenPort.GetText(), port)) {
        portNote = ListenPortProblem(listenPort.GetText(), process.ListenPort());
        ShowNotes();
        return;
    }
    process.SetListenPort(port);
    portNote = Estring();
    ShowNotes();
}

void CConfigurationPage::ShowNotes()
{
    Estring text;
    // Non-empty notes appear in this fixed order, one per line. With only a download and a port
    // note there is a single line break between them, and with none the field is cleared.
    for (const Estring* note : {&downloadNote, &shareNote, &portNote})
        if (note->Length() > 0)
            text += (text.Length() > 0 ? Estring("\n") : Estring()) + *note;
    notes.SetText(text);
}

void CConfigurationPage::SharesChanged()
{
    if (!shareUpdater) {
        shareWindow = std::make_unique<CPageShareWindow>(windowHost, hwnd);
        shareUpdater = std::make_unique<CShareUpdater>(sessionHost.Server(), *shareWindow);
    }
    shareUpdater->Change(settingsHost.Settings().shareDirectory, settingsHost.Settings().recurseSubdirs);
    // The watch takes the new directories as they are: the updater announces
    // what they hold, the watch what changes in them from now on.
    sessionHost.ShareWatch().Start(settingsHost.Settings().shareDirectory, settingsHost.Settings().recurseSubdirs,
        true);
}

Estring CConfigurationPage::NotesText() const { return notes.GetText(); }

void CConfigurationPage::KeepAtTop(int pageHeight)
{
    const PMDialogTemplate* tmpl = PMFindDialogTemplate(dialogId);
    if (!tmpl || !hwnd)
        return;
    // Negative on a small page: the bottom is cut rather than the top.
    int shift = pageHeight - DlgUnitsToPixelsY(tmpl->cy);
    // Window positions count from the bottom edge, so the spare height is added to each y. On a
    // page 400 pixels high with a template of 300, every control moves up by 100 and the gap stays
    // below. Positions come from the template, not from the current ones, so repeated calls do not
    // add up.
    for (const PMControlTemplate& c : tmpl->controls) {
        HWND child = WinWindowFromID(hwnd, c.id);
        if (child)
            WinSetWindowPos(child, NULLHANDLE, DlgUnitsToPixelsX(c.x), DlgUnitsToPixelsY(c.y) + shift, 0, 0, SWP_MOVE);
    }
}
