// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"
#include "toolkit/PMCtrl.h"
#include "toolkit/PMDialog.h"
#include "toolkit/PMMLECtrl.h"

// The Import Servers dialog (1220), modal: a file to read a server list
// from, or pasted text, or both. OK ends it once the file could be read;
// Text() then holds what to import.
class CServerImportDlg : public PMDialog {
public:
    explicit CServerImportDlg(PMWindow* owner);
    ~CServerImportDlg() override = default;

    void OnInit() override;
    MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) override;

    // After OK: the file's text, then the pasted text.
    const Estring& Text() const { return text; }

    // Larger files are no server lists.
    static constexpr long MaxFileBytes = 1 << 20;

    PMCtrl fileEntry;
    PMMLECtrl pasted;

private:
    bool TakeEntries();

    Estring text;
};

// Reads a whole text file of at most maxBytes; false with the reason in error.
bool ReadServerListFile(const Estring& path, long maxBytes, Estring& text, Estring& error);
