#include "toolkit/internal/DialogBuilder.h"

#include <QButtonGroup>

#include "toolkit/PMDialog.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/ControlFactory.h"
#include "toolkit/internal/DialogWidget.h"
#include "toolkit/internal/Geometry.h"
#include "toolkit/internal/HandleTable.h"

namespace pmq {

HWND BuildDialog(const PMDialogTemplate& tmpl, QWidget* pageParent, HWND owner)
{
    bool page = pageParent != nullptr;
    QWidget* parent = pageParent;
    if (!page) {
        QWidget* ownerWidget = Widget(owner);
        parent = ownerWidget ? ownerWidget->window() : nullptr;
    }
    auto* dlg = new DialogWidget(parent, page);
    HWND hwnd = Register(dlg, Kind::Dialog, tmpl.id, owner, &PMDialog::DlgProcMain, tmpl.style);
    WinSetWindowText(hwnd, tmpl.title);

    QFont font = dlg->font();
    int width = DluToPixelsX(font, tmpl.cx);
    int height = DluToPixelsY(font, tmpl.cy);
    dlg->resize(width, height);
    SetLayoutHeight(dlg, height);
    if (!page) {
        dlg->setFixedSize(width, height);
        if (tmpl.x || tmpl.y)
            dlg->move(DluToPixelsX(font, tmpl.x), LayoutHeight(nullptr) - DluToPixelsY(font, tmpl.y) - height);
    }

    QButtonGroup* radioGroup = nullptr;
    for (const PMControlTemplate& c : tmpl.controls) {
        ControlDesc desc{c.kind, c.id, c.text, c.style, c.limit, c.lower, c.upper};
        HWND child = CreateControl(desc, dlg, hwnd, radioGroup);
        if (QWidget* w = Widget(child))
            w->setGeometry(ToQtRect(dlg, DluToPixelsX(font, c.x), DluToPixelsY(font, c.y),
                                    DluToPixelsX(font, c.cx), DluToPixelsY(font, c.cy)));
    }
    return hwnd;
}

}  // namespace pmq
