// The share walk's view of the main window for the walks the pages start.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/pages/PageShareWindow.h"

#include "app/host/StatusCodes.h"
#include "app/host/WindowHost.h"
#include "toolkit/PMMessageBox.h"

uint8_t CPageShareWindow::Status() { return main.Status(); }

int32_t CPageShareWindow::SharedCount() { return main.SharedCount().load(); }

void CPageShareWindow::SetSharedCount(int32_t count) { main.SharedCount() = count; }

void CPageShareWindow::SetSharedCell(const Estring& text) { main.PostSharedCell(text); }

void CPageShareWindow::ShowMessageBox(const Estring& caption, const Estring& text, uint32_t flags)
{
    WinMessageBox(HWND_DESKTOP, owner, text.Text(), caption.Text(), 0, flags);
}
