// The help window and its panels.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMHelp.h"

#include <QKeyEvent>
#include <QTextBrowser>

#include <string>

#include "toolkit/PMMessages.h"
#include "toolkit/PMTemplates.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/GuiThread.h"
#include "toolkit/internal/HandleTable.h"
#include "toolkit/internal/Text.h"

using namespace pmq;

namespace {

class HelpWindow : public QTextBrowser {
public:
    HelpWindow()
    {
        setWindowFlags(Qt::Window);
        // The browser must not follow links itself, since their targets are panel names. The click
        // goes to ShowPanel instead, and a link to an unknown panel does nothing.
        setOpenLinks(false);
        resize(520, 420);
        connect(this, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { ShowPanel(url.toString().toUtf8().constData()); });
    }

    bool ShowPanel(const char* name)
    {
        // An unknown name leaves the window, its text and current as they were.
        const PMHelpPanel* panel = PMFindHelpPanel(name);
        if (!panel)
            return false;
        current = panel->name;
        setHtml(ToQ(panel->html));  // the application's own text, not the network's
        show();
        raise();
        activateWindow();
        return true;
    }

    std::string current;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape) {
            // Only hidden: the window and its handle stay valid, and the next HM_DISPLAY_HELP
            // shows it again.
            hide();
            return;
        }
        QTextBrowser::keyPressEvent(e);
    }
};

// Answers 0 when the panel is shown, and 1 for an unknown panel, another mode or a handle that is
// not a help window.
MRESULT HelpProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == HM_DISPLAY_HELP) {
        auto* help = WidgetAs<HelpWindow>(hwnd);
        // The mode is checked before mp1 is read, because only HM_PANELNAME makes mp1 a string.
        if (!help || SHORT1FROMMP(mp2) != HM_PANELNAME)
            return 1;
        return help->ShowPanel(static_cast<const char*>(PVOIDFROMMP(mp1))) ? 0 : 1;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

HWND WinCreateHelpInstance(HAB, HELPINIT* init)
{
    return CallOnGui<HWND>(NULLHANDLE, [&]() -> HWND {
        auto* help = new HelpWindow;
        HWND h = Register(help, Kind::Help, 0, NULLHANDLE, &HelpProc);
        // Both init and its title may be null; the title is then "Help". The window stays hidden
        // until a panel is shown.
        WinSetWindowText(h, init && init->pszHelpWindowTitle ? init->pszHelpWindowTitle : "Help");
        if (init)
            init->ulReturnCode = 0;
        return h;
    });
}

BOOL WinDestroyHelpInstance(HWND hwndHelp)
{
    if (!WidgetAs<HelpWindow>(hwndHelp) && OnGuiThread())
        return FALSE;
    return WinDestroyWindow(hwndHelp);
}

// Only checks that both handles are known; no link between the two windows is stored.
BOOL WinAssociateHelpInstance(HWND hwndHelp, HWND hwndFrame) { return IsKnown(hwndHelp) && IsKnown(hwndFrame); }

const char* PMCurrentHelpPanel(HWND hwndHelp)
{
    static thread_local std::string name;
    name.clear();
    RunOnGui([&] {
        if (auto* help = WidgetAs<HelpWindow>(hwndHelp))
            name = help->current;
    });
    return name.c_str();
}
