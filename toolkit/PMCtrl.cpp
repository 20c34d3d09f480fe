// The base of controls: list items and texts.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMCtrl.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>

#include "toolkit/PMWin.h"
#include "toolkit/internal/Fatal.h"
#include "toolkit/internal/GuiThread.h"
#include "toolkit/internal/HandleTable.h"
#include "toolkit/internal/Text.h"

using namespace pmq;

namespace {

// A tab's text is a search's words or a nick: '&' is shown, not a mnemonic.
QString TabText(const char* text) { return ToQ(text).replace('&', "&&"); }

}  // namespace

// Looks the control up by id below the parent's window and keeps its handle in hwnd, which the
// other methods turn into a widget on each call. The parent must already have its window, so a
// dialog's controls are bound from OnInit on.
void PMCtrl::Bind(PMWindow* parentWindow, ULONG controlId)
{
    parent = parentWindow;
    id = controlId;
    Require(parent && parent->hwnd != NULLHANDLE, "Parent->hwnd != NULL", "PMCtrl");
    hwnd = WinWindowFromID(parent->hwnd, id);
    // A missing child is fatal except on another thread during shutdown, where hwnd just stays
    // null.
    if (hwnd == NULLHANDLE && !(ShuttingDown() && !OnGuiThread()))
        Fatal("hwnd != NULLHANDLE", "PMCtrl");
}

int PMCtrl::InsertItem(const char* text, ULONG itemHandle)
{
    return CallOnGui<int>(-1, [&] {
        QWidget* w = Widget(hwnd);
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            QSignalBlocker quiet(c);  // the first item would count as a selection
            c->addItem(ToQ(text), QVariant::fromValue<qulonglong>(itemHandle));
            if (c->count() == 1 && !c->isEditable())
                c->setCurrentIndex(-1);
            return c->count() - 1;
        }
        if (auto* l = qobject_cast<QListWidget*>(w)) {
            auto* item = new QListWidgetItem(ToQ(text), l);
            item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(itemHandle));
            return l->count() - 1;
        }
        if (auto* t = qobject_cast<QTabBar*>(w)) {
            int index = t->addTab(TabText(text));
            t->setTabData(index, QVariant::fromValue<qulonglong>(itemHandle));
            return index;
        }
        return -1;
    });
}

void PMCtrl::SelectItem(int index)
{
    RunOnGui([&] {
        QWidget* w = Widget(hwnd);
        if (auto* c = qobject_cast<QComboBox*>(w))
            c->setCurrentIndex(index < c->count() ? index : -1);
        else if (auto* l = qobject_cast<QListWidget*>(w))
            l->setCurrentRow(index < l->count() ? index : -1);
        else if (auto* t = qobject_cast<QTabBar*>(w); t && index >= 0 && index < t->count())
            t->setCurrentIndex(index);
    });
}

void PMCtrl::DeleteAllItems()
{
    RunOnGui([&] {
        QWidget* w = Widget(hwnd);
        if (auto* c = qobject_cast<QComboBox*>(w))
            c->clear();
        else if (auto* l = qobject_cast<QListWidget*>(w))
            l->clear();
        else if (auto* t = qobject_cast<QTabBar*>(w))
            while (t->count() > 0)
                t->removeTab(t->count() - 1);
    });
}

void PMCtrl::DeleteItem(int index)
{
    RunOnGui([&] {
        QWidget* w = Widget(hwnd);
        if (auto* c = qobject_cast<QComboBox*>(w))
            c->removeItem(index);
        else if (auto* l = qobject_cast<QListWidget*>(w))
            delete l->takeItem(index);
        else if (auto* t = qobject_cast<QTabBar*>(w))
            t->removeTab(index);
    });
}

void PMCtrl::SetItemText(int index, const char* text)
{
    RunOnGui([&] {
        QWidget* w = Widget(hwnd);
        if (auto* c = qobject_cast<QComboBox*>(w))
            c->setItemText(index, ToQ(text));
        else if (auto* l = qobject_cast<QListWidget*>(w); l && l->item(index))
            l->item(index)->setText(ToQ(text));
        else if (auto* t = qobject_cast<QTabBar*>(w))
            t->setTabText(index, TabText(text));
    });
}

int PMCtrl::SelectedItem() const
{
    return CallOnGui<int>(-1, [&] {
        QWidget* w = Widget(hwnd);
        if (auto* c = qobject_cast<QComboBox*>(w))
            return c->currentIndex();
        if (auto* l = qobject_cast<QListWidget*>(w))
            return l->currentItem() && l->currentItem()->isSelected() ? l->currentRow() : -1;
        if (auto* t = qobject_cast<QTabBar*>(w))
            return t->currentIndex();
        return -1;
    });
}

int PMCtrl::ItemCount() const
{
    return CallOnGui<int>(0, [&] {
        QWidget* w = Widget(hwnd);
        if (auto* c = qobject_cast<QComboBox*>(w))
            return c->count();
        if (auto* l = qobject_cast<QListWidget*>(w))
            return l->count();
        if (auto* t = qobject_cast<QTabBar*>(w))
            return t->count();
        return 0;
    });
}

ULONG PMCtrl::ItemHandle(int index) const
{
    return CallOnGui<ULONG>(0, [&]() -> ULONG {
        QWidget* w = Widget(hwnd);
        if (auto* c = qobject_cast<QComboBox*>(w))
            return static_cast<ULONG>(c->itemData(index).toULongLong());
        if (auto* l = qobject_cast<QListWidget*>(w); l && l->item(index))
            return static_cast<ULONG>(l->item(index)->data(Qt::UserRole).toULongLong());
        if (auto* t = qobject_cast<QTabBar*>(w))
            return static_cast<ULONG>(t->tabData(index).toULongLong());
        return 0;
    });
}

Estring PMCtrl::ItemText(int index) const
{
    std::string text;
    RunOnGui([&] {
        QWidget* w = Widget(hwnd);
        if (auto* c = qobject_cast<QComboBox*>(w))
            text = FromQ(c->itemText(index));
        else if (auto* l = qobject_cast<QListWidget*>(w); l && l->item(index))
            text = FromQ(l->item(index)->text());
        else if (auto* t = qobject_cast<QTabBar*>(w))
            text = FromQ(t->tabText(index).replace("&&", "&"));
    });
    return Estring(text.c_str());
}

bool PMCtrl::IsChecked() const
{
    return CallOnGui<bool>(false, [&] {
        auto* b = qobject_cast<QAbstractButton*>(Widget(hwnd));
        return b && b->isChecked();
    });
}

void PMCtrl::SetChecked(bool checked)
{
    RunOnGui([&] {
        if (auto* b = qobject_cast<QAbstractButton*>(Widget(hwnd)))
            b->setChecked(checked);
    });
}

// Qt clamps the value to the current range: with limits 0 and 10, 15 is stored as 10. Call
// SetLimits first when both change.
void PMCtrl::SetValue(LONG value)
{
    RunOnGui([&] {
        if (auto* s = qobject_cast<QSpinBox*>(Widget(hwnd)))
            s->setValue(value);
    });
}

// A control that is not a spin button also gives 0.
LONG PMCtrl::GetValue() const
{
    return CallOnGui<LONG>(0, [&]() -> LONG {
        auto* s = qobject_cast<QSpinBox*>(Widget(hwnd));
        return s ? s->value() : 0;
    });
}

// A current value outside the new range is moved to the nearest limit.
void PMCtrl::SetLimits(LONG lower, LONG upper)
{
    RunOnGui([&] {
        if (auto* s = qobject_cast<QSpinBox*>(Widget(hwnd)))
            s->setRange(lower, upper);
    });
}

void PMCtrl::SetTextLimit(int characters)
{
    RunOnGui([&] {
        QWidget* w = Widget(hwnd);
        // Text already longer than the limit is cut to it.
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setMaxLength(characters);
        else if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit())
            c->lineEdit()->setMaxLength(characters);
    });
}
