/*
 * Builds a dialog window from its template and ties it to its object through a map from handle to
 * object. Create builds the window and sends WM_INITDLG with the object as parameter; DlgProcMain
 * then enters it in the map, sets hwnd and calls OnInit. Later messages find the object through
 * the map and go to DialogProc, or to default processing once the entry is removed. Load keeps the
 * window open, while Process destroys it after the modal run.
 */
#include "toolkit/PMDialog.h"

#include "toolkit/PMNotebookCtrl.h"
#include "toolkit/PMTemplates.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/DialogBuilder.h"
#include "toolkit/internal/DialogWidget.h"
#include "toolkit/internal/Fatal.h"
#include "toolkit/internal/GuiThread.h"
#include "toolkit/internal/HandleTable.h"

using namespace pmq;

PMDialog::PMDialog(ULONG id, PMWindow* ownerWindow) : dialogId(id), owner(ownerWindow) {}

PMDialog::~PMDialog() { DestroyWindow(); }

void PMDialog::DestroyWindow()
{
    RunOnGui([&] {
        if (!hwnd)
            return;
        TheDlgMap().Remove(hwnd);
        WinDestroyWindow(hwnd);
        hwnd = NULLHANDLE;
    });
}

void PMDialog::Create(HWND parent)
{
    const PMDialogTemplate* tmpl = PMFindDialogTemplate(dialogId);
    Require(tmpl != nullptr, "hwnd != NULL", "PMDialog");
    HWND ownerHwnd = owner ? owner->hwnd : NULLHANDLE;
    // A page's parent takes precedence over the owner; without either, the dialog has no owner
    // window.
    HWND h = BuildDialog(*tmpl, parent ? Widget(parent) : nullptr, parent ? parent : ownerHwnd);
    Require(h != NULLHANDLE, "hwnd != NULL", "PMDialog");
    // WM_INITDLG carries the object as creation parameter; DlgProcMain maps it.
    WinSendMsg(h, WM_INITDLG, MPFROMHWND(NULLHANDLE), MPFROMP(this));
}

void PMDialog::Load()
{
    RunOnGui([&] {
        // A dialog that already has a window is left as it is, not shown again.
        if (hwnd)
            return;
        Create(NULLHANDLE);
        if (QWidget* w = Widget(hwnd))
            w->show();
    });
}

ULONG PMDialog::Process()
{
    return CallOnGui<ULONG>(DID_ERROR, [&]() -> ULONG {
        if (!hwnd)
            Create(NULLHANDLE);
        auto* d = dynamic_cast<DialogWidget*>(Widget(hwnd));
        if (!d)
            return DID_ERROR;
        // The modality must be chosen before exec shows the dialog.
        if (ownerModalOnly)
            d->setWindowModality(Qt::WindowModal);
        else
            d->setModal(true);
        ULONG result = static_cast<ULONG>(d->exec());
        DestroyWindow();
        return result;
    });
}

void PMDialog::SetPageStatus(const char* text)
{
    if (notebook)
        notebook->SetStatusText(pageId, text);
}

void PMDialog::TurnToPage()
{
    if (notebook)
        notebook->TurnToPage(pageId);
}

MRESULT PMDialog::DlgProcMain(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_INITDLG) {
        auto* dialog = static_cast<PMDialog*>(PVOIDFROMMP(mp2));
        if (dialog) {
            // Entered before OnInit runs, so messages caused by binding and filling the controls
            // already reach DialogProc. WM_INITDLG itself gets there after OnInit.
            TheDlgMap().Insert(new DlgMapEntry{hwnd, dialog});
            dialog->hwnd = hwnd;
            dialog->OnInit();
        }
    }
    if (PMDialog* dialog = TheDlgMap().Find(hwnd))
        return dialog->DialogProc(hwnd, msg, mp1, mp2);
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
