#include "app/mainwindow/ProgramEntry.h"

#include <memory>

#include "app/settings/ProfilePath.h"
#include "app/settings/PrfProfileStore.h"
#include "app/mainwindow/QuendrixMainDlg.h"
#include "app/resources/ResourceIds.h"
#include "app/resources/Resources.h"
#include "app/settings/SecretKeyFile.h"
#include "foundation/CodePage.h"
#include "toolkit/PMHelp.h"
#include "toolkit/PMInit.h"
#include "toolkit/PMWin.h"

namespace {

HWND CreateHelp(HAB hab, CQuendrixMainDlg& main)
{
    Estring library = ExecutableDirectory() + "Quendrix.HLP";
    HELPINIT init;
    init.pszHelpWindowTitle = "Quendrix Help";
    init.pszHelpLibraryName = library.Text();
    HWND help = WinCreateHelpInstance(hab, &init);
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
    RegisterQuendrixResources();

    HWND help = NULLHANDLE;
    {
        Estring profilePath = ProfileFilePath();
        auto profile = std::make_unique<CPrfProfileStore>(profilePath.Text(), init.hab);
        std::unique_ptr<CProfileStore> store;
        if (profile->IsOpen())
            store = std::move(profile);
        CQuendrixMainDlg main(std::move(store), SecretKeyFilePath().Text());

        WinSendMsg(main.hwndFrame, WM_ACTIVATE, MPFROMSHORT(TRUE), 0);
        main.LoginPage().accountList.SetFocus();
        help = CreateHelp(init.hab, main);
        main.SetHelpInstance(help);

        main.RunMessageLoop();

        if (help)
            WinDestroyHelpInstance(help);
        main.SetHelpInstance(NULLHANDLE);
    }
    return 0;
}
