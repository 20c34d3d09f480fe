// The program from start to end: command line, profile, main window and message loop.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/mainwindow/ProgramEntry.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/mainwindow/CommandLine.h"
#include "app/settings/ProcessSettings.h"
#include "protocol/StateFiles.h"

#include "app/mainwindow/QuendrixMainDlg.h"
#include "app/resources/ResourceIds.h"
#include "app/resources/Resources.h"
#include "app/settings/PrfProfileStore.h"
#include "app/settings/ProfileLock.h"
#include "app/settings/ProfilePath.h"
#include "app/settings/ProfileRepair.h"
#include "app/settings/SecretKeyFile.h"
#include "foundation/CodePage.h"
#include "toolkit/PMHelp.h"
#include "toolkit/PMInit.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMSignals.h"
#include "toolkit/PMWin.h"

namespace {

HWND CreateHelp(HAB hab, CQuendrixMainDlg& main)
{
    Estring library = ExecutableDirectory() + "Quendrix.HLP";
    HELPINIT init;
    init.pszHelpWindowTitle = "Quendrix Help";
    init.pszHelpLibraryName = library.Text();
    HWND help = WinCreateHelpInstance(hab, &init);
    // Failure can show in the handle or in ulReturnCode, so both are tested.
    if (help == NULLHANDLE || init.ulReturnCode != 0)
        return NULLHANDLE;  // the program runs without help
    WinAssociateHelpInstance(help, main.hwndFrame);
    return help;
}

}  // namespace

int RunQuendrix()
{
    // Before any other thread, the window system's own included: every
    // thread reads the tables afterwards, and the locale is set here.
    BuildCodePageTables();
    PMInit init;
    // A TERM, INT or HUP quits as closing the window does: settings saved.
    PMQuitOnTerminationSignals();
    RegisterQuendrixResources();

    // The trace and the upload log go to the state directory, unless they
    // are in the current directory already (setups from before it).
    SetStateDirectory(StateDirectory().Text());

    Estring movedFrom;
    if (!std::getenv(ConfigDirectoryVariable)
        && MoveProfileToConfigDirectory(ExecutableDirectory().Text(), ConfigDirectory().Text(), movedFrom))
        std::fprintf(stderr, "Quendrix: moved the profile %s to %s\n", movedFrom.Text(), ConfigDirectory().Text());
    bool moved = movedFrom.Length() > 0;

    HWND help = NULLHANDLE;
    {
        Estring profilePath = ProfileFilePath();
        // One copy per profile; a directory that cannot hold the lock file
        // (read-only) runs as before.
        CProfileLock lock;
        Estring profileDir = ProfileDirectoryOf(profilePath.Text());
        if (!lock.Take(profileDir.Text()) && lock.Why() == CProfileLock::Failure::HeldByAnother) {
            Estring text = Estring("Quendrix is already running with the settings in ") + profileDir;
            if (lock.HolderPid() > 0)
                text = text + " (process " + Estring::FromInt64(lock.HolderPid()) + ")";
            text = text + ". Use its window, or start this copy with --config-dir DIR for a profile of its own.";
            std::fprintf(stderr, "quendrix: %s\n", text.Text());
            WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text.Text(), "Quendrix is already running", 0, MB_OK | MB_ERROR);
            return 1;
        }
        // A damaged profile is kept aside before anything can write it.
        CProfileRepair repair = RepairProfile(profilePath.Text());
        std::unique_ptr<CProfileStore> store;
        if (!repair.keepInMemory) {
            auto profile = std::make_unique<CPrfProfileStore>(profilePath.Text(), init.hab);
            if (profile->IsOpen())
                store = std::move(profile);
            else if (repair.note.Length() == 0)
                repair.note = "The settings file " + profilePath
                              + " can be neither opened nor made: changes made now are not kept.";
        }
        CQuendrixMainDlg main(std::move(store), SecretKeyFilePath().Text());

        WinSendMsg(main.hwndFrame, WM_ACTIVATE, MPFROMSHORT(TRUE), 0);
        main.LoginPage().accountList.SetFocus();
        if (moved) {
            Estring text = Estring("Your settings and accounts were moved from ") + movedFrom + " to "
                           + ProfileFilePath() + ", where Quendrix keeps them from now on.";
            WinMessageBox(HWND_DESKTOP, main.hwndFrame, text.Text(), "Profile moved", 0, MB_OK | MB_INFORMATION);
        }
        if (repair.note.Length() > 0) {
            main.Server().ServerLog().Add(repair.note);
            WinMessageBox(HWND_DESKTOP, main.hwndFrame, repair.note.Text(), "Settings file", 0, MB_OK | MB_WARNING);
        }
        help = CreateHelp(init.hab, main);
        main.SetHelpInstance(help);

        main.RunMessageLoop();
        if (int number = PMTerminationSignal())
            std::fprintf(stderr, "Quendrix: quitting on signal %d\n", number);

        if (help)
            WinDestroyHelpInstance(help);
        main.SetHelpInstance(NULLHANDLE);
    }
    return 0;
}

int RunQuendrix(int argc, char** argv)
{
    char cwd[4096];
    std::string workingDir = getcwd(cwd, sizeof cwd) ? cwd : ".";
    CCommandLine line = ParseCommandLine(argc, argv, workingDir);
    switch (line.action) {
    case CCommandLine::Action::Help: std::fputs(CommandLineUsage(argc > 0 ? argv[0] : "").c_str(), stdout); return 0;
    case CCommandLine::Action::Version: std::fputs(CommandLineVersion().c_str(), stdout); return 0;
    case CCommandLine::Action::Error:
        std::fprintf(stderr, "quendrix: %s\nTry \"quendrix --help\" for the options.\n", line.error.c_str());
        return CommandLineErrorExit;
    case CCommandLine::Action::Run: break;
    }
    if (!line.configDir.empty())                                     // before any other thread is started
        setenv(ConfigDirectoryVariable, line.configDir.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    if (!line.server.empty())
        ProcessSettings().SetServerOverride(line.server.c_str());
    return RunQuendrix();
}
