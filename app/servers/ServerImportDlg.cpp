// The Import Servers dialog: a server list from a file or pasted text.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/servers/ServerImportDlg.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/resources/ResourceIds.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMWin.h"

bool ReadServerListFile(const Estring& path, long maxBytes, Estring& text, Estring& error)
{
    std::FILE* file = std::fopen(path.Text(), "rb");
    if (!file) {
        // strerror_r: strerror is not safe beside other threads.
        const int why = errno;
        char reason[256];
        error = Estring("Unable to read ") + path + ": " + strerror_r(why, reason, sizeof reason);
        return false;
    }
    std::string all;
    char buffer[8192];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        all.append(buffer, got);
        if (static_cast<long>(all.size()) > maxBytes) {
            std::fclose(file);
            error = Estring("Unable to read ") + path + ": it is too large for a list of servers";
            return false;
        }
    }
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = Estring("Unable to read ") + path;
        return false;
    }
    // A NUL would end the text early: such a file is no list anyway.
    for (char& c : all)
        if (c == '\0')
            c = '\n';
    text = all.c_str();
    return true;
}

CServerImportDlg::CServerImportDlg(PMWindow* ownerWindow) : PMDialog(DlgServerImport, ownerWindow) {}

void CServerImportDlg::OnInit()
{
    fileEntry.Bind(this, IdImportFile);
    pasted.Bind(this, IdImportText);
}

bool CServerImportDlg::TakeEntries()
{
    text = Estring();
    Estring path = fileEntry.GetText().Trim();
    if (path.Length() > 0) {
        Estring error;
        if (!ReadServerListFile(path, MaxFileBytes, text, error)) {
            WinMessageBox(HWND_DESKTOP, hwnd, error.Text(), "Import Servers", 0, MB_OK | MB_ERROR);
            return false;
        }
        text += "\n";
    }
    text += pasted.GetText();
    return true;
}

MRESULT CServerImportDlg::DialogProc(HWND, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_OK && !TakeEntries())
        return MRFROMLONG(1);
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
