#pragma once

#include "foundation/SortedCollection.h"
#include "toolkit/PMWindow.h"

class PMNotebookCtrl;

// A dialog built from the dialog template of its id (PMTemplates.h): modal
// (Process), modeless (Load) or a notebook page (PMNotebookCtrl::AddPage).
// Its messages go to DialogProc, which passes what it does not handle to
// WinDefDlgProc: there WM_COMMAND ends the dialog with the command id, so a
// page answers every WM_COMMAND itself.
class PMDialog : public PMWindow {
public:
    PMDialog(ULONG dialogId, PMWindow* owner = nullptr);
    // Removes the DlgMap entry first, so the window's last messages get
    // default processing, then destroys the window.
    ~PMDialog() override;

    // Once, when the window and its controls exist; bind controls here.
    virtual void OnInit() {}
    virtual MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) = 0;

    // Creates the window when it does not exist yet (modeless, shown).
    void Load();
    // Load if needed, run modally, destroy the window; the dismiss value.
    ULONG Process();
    // Process blocks only the owner (none when there is no owner), not
    // every window of the program: for dialogs that may wait a long time.
    bool ownerModalOnly = false;
    void SetPageStatus(const char* text);
    void TurnToPage();

    static MRESULT DlgProcMain(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

    ULONG dialogId;
    PMWindow* owner;
    PMNotebookCtrl* notebook = nullptr;
    ULONG pageId = 0;

private:
    friend class PMNotebookCtrl;
    // parent: the window the dialog sits in as a page, or NULLHANDLE.
    void Create(HWND parent);
    void DestroyWindow();
};

// The dialog object of each dialog window, by handle.
struct DlgMapEntry {
    HWND handle;
    PMDialog* dialog;
};

class DlgMap : public TSortedCollection<DlgMapEntry> {
public:
    PMDialog* Find(HWND hwnd);
    bool Remove(HWND hwnd);

protected:
    const void* ItemKey(DlgMapEntry* item) const override { return &item->handle; }
    // Item key minus key: the entries are kept in descending order.
    int CompareKeys(const void* key, const void* itemKey) const override;
};

DlgMap& TheDlgMap();
