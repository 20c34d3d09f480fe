// Building a dialog from its template.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/internal/DialogBuilder.h"

#include <QButtonGroup>
#include <QLabel>

#include <cstring>

#include "toolkit/PMDialog.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/ControlFactory.h"
#include "toolkit/internal/DialogWidget.h"
#include "toolkit/internal/Geometry.h"
#include "toolkit/internal/HandleTable.h"
#include "toolkit/internal/Text.h"

namespace pmq {

// Creates the dialog and its controls without showing it. A page becomes a child of its holder and
// keeps a flexible size; any other dialog gets the owner's top-level window as parent, or none,
// and a fixed size.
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
        // Zero for both leaves the placing to Qt. Template y counts upwards from the bottom: with
        // a layout height of 1000, y at 100 and a height of 300 pixels, the top is at 600.
        if (tmpl.x || tmpl.y)
            dlg->move(DluToPixelsX(font, tmpl.x), LayoutHeight(nullptr) - DluToPixelsY(font, tmpl.y) - height);
    }

    // Carried from control to control, so neighbouring radio buttons find their group.
    QButtonGroup* radioGroup = nullptr;
    QLabel* label = nullptr;  // a label with a mnemonic, waiting for its field
    const char* labelText = nullptr;
    for (const PMControlTemplate& c : tmpl.controls) {
        ControlDesc desc{c.kind, c.id, c.text, c.style, c.limit, c.lower, c.upper};
        HWND child = CreateControl(desc, dlg, hwnd, radioGroup);
        QWidget* w = Widget(child);
        if (w)
            w->setGeometry(ToQtRect(dlg, DluToPixelsX(font, c.x), DluToPixelsY(font, c.y), DluToPixelsX(font, c.cx),
                DluToPixelsY(font, c.cy)));
        // As in PM, a label's mnemonic gives the focus to the field after it.
        if (c.kind == PMControlKind::Static && c.text && std::strchr(c.text, '~')) {
            // A second such label replaces one still waiting.
            label = qobject_cast<QLabel*>(w);
            labelText = c.text;
        } else if (label && w && c.kind != PMControlKind::Static && c.kind != PMControlKind::GroupBox) {
            // Plain labels and group boxes in between are skipped, so label, group box, entry
            // field pairs the label with the entry field.
            label->setBuddy(w);
            label->setText(Mnemonic(labelText));
            label = nullptr;
        }
    }
    return hwnd;
}

}  // namespace pmq
