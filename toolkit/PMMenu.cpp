// Menus and pop-up menus.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMMenu.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include <mutex>
#include <utility>

#include "toolkit/PMMessages.h"
#include "toolkit/PMTemplates.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/Geometry.h"
#include "toolkit/internal/GuiThread.h"
#include "toolkit/internal/HandleTable.h"
#include "toolkit/internal/Text.h"

using namespace pmq;

namespace {

// Builds Qt menus from templates, lets callers mark or grey items by id, and turns the user's
// choice into a WM_COMMAND posted to the owner. A menu is loaded, adjusted, then popped up once,
// and that pop-up also arranges its destruction. Each action carries its item id as data, which is
// how lookups and the posted command find it. In automatic mode a pop-up is recorded instead of
// shown. The mutex guards the mode, the preset choice and the records, since they are set and
// taken on the calling thread but used on the GUI thread.
std::mutex autoMutex;
bool automatic = false;
ULONG autoChoice = 0;
std::vector<PMPopupRecord> records;

// The heading's action carries this mark instead of an item id.
constexpr char HeadingMark[] = "heading";

bool IsHeading(const QAction* a) { return a->property(HeadingMark).toBool(); }

// Separators and headings are skipped because they carry no id: their empty data reads as 0 and
// would match a search for item 0. With duplicate ids the first action wins.
QAction* ItemOf(HWND menu, ULONG itemId)
{
    auto* m = WidgetAs<QMenu>(menu);
    if (!m)
        return nullptr;
    for (QAction* a : m->actions())
        if (!a->isSeparator() && !IsHeading(a) && a->data().toULongLong() == itemId)
            return a;
    return nullptr;
}

// A PM menu shows a mark on checked items only; a checkable Qt action
// shows an empty box when unchecked.
void SetCheckMark(QAction* a, bool checked)
{
    a->setCheckable(checked);
    a->setChecked(checked);
}

// Posts rather than sends, so the owner handles the command later from its queue and not inside
// the menu's signal or under autoMutex.
void PostCommand(HWND owner, ULONG itemId)
{
    WinPostMsg(owner, WM_COMMAND, MPFROMSHORT(itemId), MPFROM2SHORT(CMDSRC_MENU, TRUE));
}

}  // namespace

HWND WinLoadMenu(HWND owner, HMODULE, ULONG id)
{
    return CallOnGui<HWND>(NULLHANDLE, [&]() -> HWND {
        const PMMenuTemplate* t = PMFindMenuTemplate(id);
        QWidget* ownerWidget = Widget(owner);
        if (!t)
            return NULLHANDLE;
        // Parented to the owner's top-level window, so Qt deletes the menu with that window;
        // without an owner widget it has no parent.
        auto* menu = new QMenu(ownerWidget ? ownerWidget->window() : nullptr);
        for (const PMMenuItemTemplate& item : t->items) {
            if (item.style & MIS_SEPARATOR) {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(Mnemonic(item.text));
            a->setData(QVariant::fromValue<qulonglong>(item.id));
            SetCheckMark(a, (item.attribute & MIA_CHECKED) != 0);
            a->setEnabled((item.attribute & MIA_DISABLED) == 0);
        }
        // The template id is stored with the handle, and WinPopupMenu reads it back for its
        // record.
        return Register(menu, Kind::Menu, id, owner);
    });
}

BOOL WinCheckMenuItem(HWND menu, ULONG itemId, BOOL checked)
{
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        QAction* a = ItemOf(menu, itemId);
        if (!a)
            return FALSE;
        SetCheckMark(a, checked != FALSE);
        return TRUE;
    });
}

BOOL WinIsMenuItemChecked(HWND menu, ULONG itemId)
{
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        QAction* a = ItemOf(menu, itemId);
        return a && a->isChecked();
    });
}

BOOL WinEnableMenuItem(HWND menu, ULONG itemId, BOOL enabled)
{
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        QAction* a = ItemOf(menu, itemId);
        if (!a)
            return FALSE;
        a->setEnabled(enabled != FALSE);
        return TRUE;
    });
}

BOOL PMShowMenuItem(HWND menu, ULONG itemId, BOOL shown)
{
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        QAction* a = ItemOf(menu, itemId);
        if (!a)
            return FALSE;
        a->setVisible(shown != FALSE);
        return TRUE;
    });
}

BOOL WinPopupMenu(HWND parent, HWND owner, HWND menu, LONG x, LONG y, LONG, ULONG)
{
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        auto* m = WidgetAs<QMenu>(menu);
        WindowEntry* e = Entry(menu);
        if (!m || !e)
            return FALSE;
        {
            std::lock_guard lock(autoMutex);
            if (automatic) {
                PMPopupRecord r;
                r.menuId = e->id;
                r.owner = owner;
                for (QAction* a : m->actions()) {
                    if (IsHeading(a))
                        r.heading = FromQ(a->text().replace("&&", "&"));
                    if (a->isSeparator() || IsHeading(a) || !a->isVisible())
                        continue;
                    r.items.push_back(static_cast<ULONG>(a->data().toULongLong()));
                    if (a->isChecked())
                        r.checked.push_back(r.items.back());
                }
                records.push_back(std::move(r));
                if (autoChoice)
                    PostCommand(owner, autoChoice);
                WinDestroyWindow(menu);
                return TRUE;
            }
        }
        QPoint at(x, LayoutHeight(nullptr) - 1 - y);
        if (QWidget* p = (parent && parent != HWND_DESKTOP) ? Widget(parent) : nullptr)
            at = p->mapToGlobal(QPoint(x, LayoutHeight(p) - 1 - y));
        QObject::connect(m, &QMenu::triggered, m,
            [owner](QAction* a) { PostCommand(owner, static_cast<ULONG>(a->data().toULongLong())); });
        QObject::connect(m, &QMenu::aboutToHide, m, [menu] { PostToGui([menu] { WinDestroyWindow(menu); }); });
        m->popup(at);
        return TRUE;
    });
}

BOOL PMAddMenuHeading(HWND menu, const char* text)
{
    return CallOnGui<BOOL>(FALSE, [&]() -> BOOL {
        auto* m = WidgetAs<QMenu>(menu);
        if (!m || !text)
            return FALSE;
        // In an empty menu first is null: insertAction then appends the heading, and no separator
        // follows.
        QAction* first = m->actions().isEmpty() ? nullptr : m->actions().first();
        // An & in the text is a letter, not a mnemonic.
        auto* heading = new QAction(ToQ(text).replace("&", "&&"), m);
        heading->setProperty(HeadingMark, true);
        heading->setEnabled(false);
        m->insertAction(first, heading);
        if (first)
            m->insertSeparator(first);
        return TRUE;
    });
}

BOOL PMPopupMenuAtPointer(HWND owner, ULONG menuId, std::initializer_list<ULONG> checkedItems, const char* heading)
{
    HWND menu = WinLoadMenu(owner, NULLHANDLE, menuId);
    if (!menu)
        return FALSE;
    if (heading && *heading)
        PMAddMenuHeading(menu, heading);
    for (ULONG id : checkedItems)
        WinCheckMenuItem(menu, id, TRUE);
    return PMPopupLoadedMenuAtPointer(owner, menu);
}

BOOL PMPopupLoadedMenuAtPointer(HWND owner, HWND menu)
{
    POINTL p{};
    WinQueryPointerPos(HWND_DESKTOP, &p);
    return WinPopupMenu(HWND_DESKTOP, owner, menu, p.x, p.y, 0,
        PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 | PU_KEYBOARD);
}

void PMSetPopupMenuAutoChoice(bool on, ULONG itemId)
{
    std::lock_guard lock(autoMutex);
    automatic = on;
    autoChoice = itemId;
}

std::vector<PMPopupRecord> PMTakePopupRecords()
{
    std::lock_guard lock(autoMutex);
    // Leaves an empty list behind, so each record is handed out once.
    return std::exchange(records, {});
}
