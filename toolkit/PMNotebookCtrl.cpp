// The notebook control and its pages.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMNotebookCtrl.h"

#include "toolkit/PMDialog.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/Fatal.h"
#include "toolkit/internal/Geometry.h"
#include "toolkit/internal/GuiThread.h"
#include "toolkit/internal/HandleTable.h"
#include "toolkit/internal/NotebookWidget.h"
#include "toolkit/internal/Text.h"

using namespace pmq;

namespace {

// Builds tabbed pages out of dialogs and names each page by a handle from the handle table.
// AddPage registers a PageHolder and returns its handle as the page id; the calls that take a page
// id turn it back into the holder through HolderOf. The dynamic_cast there gives null for a handle
// of some other kind of widget, so such an id is ignored. Widgets are touched only inside RunOnGui
// or CallOnGui, and results come back in captured locals.
PageHolder* HolderOf(ULONG pageId) { return dynamic_cast<PageHolder*>(Widget(pageId)); }

}  // namespace

PMNotebookCtrl::~PMNotebookCtrl()
{
    if (hwnd)
        WinDestroyWindow(hwnd);
}

void PMNotebookCtrl::Create(PMWindow* parentWindow, ULONG controlId, int x, int y, int width, int height)
{
    parent = parentWindow;
    id = controlId;
    bool ran = RunOnGui([&] {
        QWidget* p = parent ? Widget(parent->hwnd) : nullptr;
        // Nothing is registered without a parent widget, so hwnd keeps its earlier value for the
        // check below.
        if (!p)
            return;
        auto* nb = new NotebookWidget(p);
        hwnd = Register(nb, Kind::Notebook, id, parent->hwnd);
        // PM counts y upward from the parent's bottom edge and Qt downward from the top, so the
        // conversion needs the parent widget too.
        nb->setGeometry(ToQtRect(p, x, y, width, height));
        nb->show();
    });
    if (ran)
        Require(hwnd != NULLHANDLE, "hwnd != NULL", "PMNotebookCtrl");
}

ULONG PMNotebookCtrl::AddPage(PMDialog* dialog, const char* tabText)
{
    return CallOnGui<ULONG>(0, [&]() -> ULONG {
        auto* nb = WidgetAs<NotebookWidget>(hwnd);
        if (!nb || !dialog)
            return 0;
        auto* holder = new PageHolder(nb);
        HWND pageId = Register(holder, Kind::Static, 0, hwnd);
        Require(pageId != 0, "PageId != 0", "PMNotebookCtrl");
        // Keeps the raw text with its "~" for TopPageText; the tab itself gets the text converted
        // by Mnemonic.
        Entry(pageId)->text = tabText ? tabText : "";
        // The holder is taller than the page area by the status line: an area of 300 by 200 with a
        // status height of 18 gives 300 by 218.
        holder->resize(nb->PageArea().width(), nb->PageArea().height() + PageHolder::StatusHeight(nb));
        // The dialog is created under the page's handle, so the page must be registered and sized
        // by now. The lookup of dialog->hwnd below works only after this call.
        dialog->Create(pageId);
        holder->page = Widget(dialog->hwnd);
        Require(holder->page != nullptr, "rc != NULL", "PMNotebookCtrl");
        // Both links are set after Create, so code that runs while the dialog is being created
        // does not see them yet.
        dialog->notebook = this;
        dialog->pageId = pageId;
        nb->addTab(holder, Mnemonic(tabText));
        holder->page->show();
        return pageId;
    });
}

void PMNotebookCtrl::SetStatusText(ULONG pageId, const char* text)
{
    RunOnGui([&] {
        if (PageHolder* h = HolderOf(pageId))
            h->status->setText(ToQ(text));
    });
}

Estring PMNotebookCtrl::StatusText(ULONG pageId) const
{
    std::string text;
    RunOnGui([&] {
        if (PageHolder* h = HolderOf(pageId))
            text = FromQ(h->status->text());
    });
    return Estring(text.c_str());
}

void PMNotebookCtrl::TurnToPage(ULONG pageId)
{
    RunOnGui([&] {
        auto* nb = WidgetAs<NotebookWidget>(hwnd);
        PageHolder* h = HolderOf(pageId);
        if (nb && h)
            nb->setCurrentWidget(h);
    });
}

ULONG PMNotebookCtrl::TopPageId() const
{
    return CallOnGui<ULONG>(0, [&]() -> ULONG {
        auto* nb = WidgetAs<NotebookWidget>(hwnd);
        return nb ? HandleOf(nb->currentWidget()) : 0;
    });
}

Estring PMNotebookCtrl::TopPageText() const
{
    std::string text;
    RunOnGui([&] {
        auto* nb = WidgetAs<NotebookWidget>(hwnd);
        if (!nb)
            return;
        if (WindowEntry* e = Entry(HandleOf(nb->currentWidget())))
            text = CutBytes(e->text, 100);
    });
    return Estring(text.c_str());
}

void PMNotebookCtrl::PageSize(int& width, int& height) const
{
    // Set first, so the caller gets 0 by 0 when the notebook is not found.
    width = height = 0;
    RunOnGui([&] {
        if (auto* nb = WidgetAs<NotebookWidget>(hwnd)) {
            QSize s = nb->PageArea();
            width = s.width();
            height = s.height();
        }
    });
}

int PMNotebookCtrl::PageCount() const
{
    return CallOnGui<int>(0, [&] {
        auto* nb = WidgetAs<NotebookWidget>(hwnd);
        return nb ? nb->count() : 0;
    });
}
