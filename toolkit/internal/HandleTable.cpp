// Window handles and the widgets they name.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/internal/HandleTable.h"

#include <QVariant>

#include <map>
#include <memory>
#include <mutex>

namespace pmq {
namespace {

const char* const HandleProperty = "pmHwnd";

std::mutex tableMutex;
std::map<HWND, std::unique_ptr<WindowEntry>> table;
HWND nextHandle = 0x1000;  // clear of HWND_DESKTOP and friends

}  // namespace

HWND Register(QWidget* widget, Kind kind, ULONG id, HWND owner, PFNWP proc, ULONG style)
{
    auto entry = std::make_unique<WindowEntry>();
    entry->widget = widget;
    entry->kind = kind;
    entry->id = id;
    entry->owner = owner;
    entry->proc = proc;
    entry->style = style;
    HWND hwnd;
    {
        std::lock_guard lock(tableMutex);
        hwnd = nextHandle++;
        entry->hwnd = hwnd;
        table[hwnd] = std::move(entry);
    }
    widget->setProperty(HandleProperty, QVariant::fromValue<qulonglong>(hwnd));
    QObject::connect(widget, &QObject::destroyed, [hwnd] { Unregister(hwnd); });
    return hwnd;
}

void Unregister(HWND hwnd)
{
    std::unique_ptr<WindowEntry> gone;
    std::lock_guard lock(tableMutex);
    auto it = table.find(hwnd);
    if (it == table.end())
        return;
    gone = std::move(it->second);
    table.erase(it);
}

WindowEntry* Entry(HWND hwnd)
{
    std::lock_guard lock(tableMutex);
    auto it = table.find(hwnd);
    return it == table.end() ? nullptr : it->second.get();
}

QWidget* Widget(HWND hwnd)
{
    WindowEntry* e = Entry(hwnd);
    return e ? e->widget.data() : nullptr;
}

HWND HandleOf(const QWidget* widget)
{
    if (!widget)
        return NULLHANDLE;
    QVariant v = widget->property(HandleProperty);
    return v.isValid() ? static_cast<HWND>(v.toULongLong()) : NULLHANDLE;
}

bool IsKnown(HWND hwnd)
{
    std::lock_guard lock(tableMutex);
    return table.count(hwnd) != 0;
}

HWND ChildById(HWND parent, ULONG id)
{
    QWidget* p = Widget(parent);
    if (!p)
        return NULLHANDLE;
    // Controls of a dialog page sit directly in the dialog; search depth-first
    // but stop at nested toolkit dialogs, whose controls are their own.
    const auto children = p->findChildren<QWidget*>();
    for (QWidget* w : children) {
        HWND h = HandleOf(w);
        if (!h)
            continue;
        WindowEntry* e = Entry(h);
        if (!e || e->id != id || e->kind == Kind::Menu)
            continue;
        // The nearest toolkit ancestor must be the parent itself.
        QWidget* up = w->parentWidget();
        while (up && !HandleOf(up))
            up = up->parentWidget();
        if (up == p)
            return h;
    }
    return NULLHANDLE;
}

}  // namespace pmq
