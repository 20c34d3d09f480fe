// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Private to the toolkit. Every toolkit window has a handle and an entry:
// its widget, window procedure, window data, id and owner. Entries are made
// and read on the GUI thread; IsKnown may be asked from any thread.

#include <QPointer>
#include <QWidget>

#include <string>

#include "toolkit/PMTypes.h"

namespace pmq {

enum class Kind {
    Frame,
    Client,
    Dialog,
    Static,
    GroupBox,
    PushButton,
    CheckBox,
    RadioButton,
    EntryField,
    MLE,
    ListBox,
    ComboBox,
    SpinButton,
    Container,
    TabBar,
    Notebook,
    Custom,
    Menu,
    Help,
};

struct WindowEntry {
    HWND hwnd = NULLHANDLE;
    QPointer<QWidget> widget;
    Kind kind = Kind::Static;
    PFNWP proc = nullptr;  // null: default processing only
    void* user = nullptr;  // QWL_USER
    ULONG id = 0;
    HWND owner = NULLHANDLE;
    ULONG style = 0;
    std::string text;  // the PM text of labels and buttons, "~" included
};

// Makes a handle for the widget; the entry goes when the widget is destroyed.
HWND Register(QWidget* widget, Kind kind, ULONG id, HWND owner, PFNWP proc = nullptr, ULONG style = 0);
void Unregister(HWND hwnd);

WindowEntry* Entry(HWND hwnd);
QWidget* Widget(HWND hwnd);
HWND HandleOf(const QWidget* widget);
bool IsKnown(HWND hwnd);

// The direct child of parent (a toolkit window) with that id.
HWND ChildById(HWND parent, ULONG id);

template <typename W>
W* WidgetAs(HWND hwnd)
{
    return dynamic_cast<W*>(Widget(hwnd));
}

}  // namespace pmq
