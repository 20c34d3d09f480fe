// Finding the program's windows and controls by name or id.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/e2e/driver/DriverWindows.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>

#include <cstdlib>

#include "toolkit/PMCustomCtrl.h"
#include "toolkit/PMStatusBar.h"
#include "toolkit/PMWin.h"
#include "toolkit/internal/HandleTable.h"

namespace e2edriver {
namespace {

using pmq::Entry;
using pmq::Kind;
using pmq::WindowEntry;

// Resolves the names used in driver commands to live Qt widgets and reads back what they show.
// Each search walks Qt's widget lists and looks up the toolkit's WindowEntry through EntryOf,
// whose kind and id decide the match; widgets without an entry are passed over. FindWindow gives
// the window that FindControl then searches, and the control found there can go to TurnToWidget,
// the text readers or FindRow. Nothing is cached, so each call sees the windows as they are at
// that moment. Lower folds only A to Z, so accented letters must match in their exact case.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool StartsWithNoCase(const std::string& text, const std::string& start)
{
    return Lower(text).rfind(Lower(start), 0) == 0;
}

// Null for a widget that the toolkit has no handle for, such as Qt's own inner widgets, so callers
// must test the result before reading kind or id.
WindowEntry* EntryOf(const QWidget* w)
{
    HWND h = pmq::HandleOf(w);
    return h ? Entry(h) : nullptr;
}

std::string Title(QWidget* w) { return w->windowTitle().toStdString(); }

// Visible windows first, so that a dialog shown now wins over a stale one.
QWidget* Best(QWidget* found, QWidget* candidate)
{
    // Among candidates of equal visibility the first one met stays; a later one replaces it only
    // when it is visible and the held one is hidden.
    if (!found)
        return candidate;
    if (!found->isVisible() && candidate->isVisible())
        return candidate;
    return found;
}

QWidget* FrameOfMain()
{
    QWidget* found = nullptr;
    for (QWidget* w : QApplication::allWidgets()) {
        WindowEntry* e = EntryOf(w);
        if (e && e->kind == Kind::Frame && e->id == 300)
            found = Best(found, w);
    }
    return found;
}

}  // namespace

HWND HandleOfWidget(const QWidget* widget) { return pmq::HandleOf(widget); }

QWidget* FindWindow(const std::string& name)
{
    if (name == "main")
        return FrameOfMain();
    QWidget* found = nullptr;
    std::string title;
    // Chat titles must match whole, so that "chat:bob" does not pick the window of a user called
    // bobby.
    bool exact = false;
    if (name.rfind("chat:", 0) == 0) {
        title = "Chatting with " + name.substr(5);
        exact = true;
    } else if (name.rfind("channel:", 0) == 0) {
        title = "Chatting on channel " + name.substr(8);
    } else if (name.rfind("title:", 0) == 0) {
        title = name.substr(6);
    } else {
        char* end = nullptr;
        unsigned long id = std::strtoul(name.c_str(), &end, 10);
        // strtoul stops at the first character that is not a digit, so "20x" is refused here. The
        // empty name needs its own test, because it also leaves end at the terminator and would
        // otherwise count as id 0.
        if (name.empty() || *end)
            return nullptr;
        for (QWidget* w : QApplication::allWidgets()) {
            WindowEntry* e = EntryOf(w);
            if (e && e->kind == Kind::Dialog && e->id == id)
                found = Best(found, w);
        }
        return found;
    }
    for (QWidget* w : QApplication::allWidgets()) {
        WindowEntry* e = EntryOf(w);
        if (!e || e->kind != Kind::Frame)
            continue;
        std::string t = Title(w);
        // A chat window opened by the other user's message is marked so in
        // its title until it is looked at.
        const std::string mark = "New message - ";
        if (exact && t.rfind(mark, 0) == 0)
            t = t.substr(mark.size());
        // A channel title may go on only after a colon: "channel:Jazz" finds "Chatting on channel
        // Jazz" and "Chatting on channel Jazz: 5 users" but not "Chatting on channel Jazzy". With
        // "title:" whatever follows the given start is accepted.
        bool match = exact
                         ? Lower(t) == Lower(title)
                         : StartsWithNoCase(t, title)
                               && (t.size() == title.size() || t[title.size()] == ':' || name.rfind("title:", 0) == 0);
        if (match)
            found = Best(found, w);
    }
    return found;
}

QWidget* FindControl(QWidget* window, ULONG id)
{
    if (!window)
        return nullptr;
    // findChildren goes down through all levels, so this also reaches controls inside a frame's
    // client and inside nested dialogs; the checks below sort those out.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        WindowEntry* e = EntryOf(w);
        if (!e || e->id != id)
            continue;
        // Windows and menus may carry the same id as a control, so they are not taken for one.
        if (e->kind == Kind::Dialog || e->kind == Kind::Frame || e->kind == Kind::Client || e->kind == Kind::Menu)
            continue;
        // Controls of a dialog nested in this window (a notebook page) are
        // that dialog's.
        bool nested = false;
        // The climb stops at the window searched, so a control of that window still counts when
        // the window is itself a dialog.
        for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
            WindowEntry* pe = EntryOf(p);
            if (pe && pe->kind == Kind::Dialog) {
                nested = true;
                break;
            }
        }
        if (!nested)
            return w;
    }
    return nullptr;
}

// Climbs from the widget to the top. For each ancestor it looks up the nearest enclosing
// QTabWidget; indexOf gives -1 unless that ancestor is the page itself, so one step per notebook
// does the turning. Nested notebooks are turned from the innermost outward.
void TurnToWidget(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
                int index = tabs->indexOf(w);
                if (index >= 0 && tabs->currentIndex() != index)
                    tabs->setCurrentIndex(index);
                // Only the nearest notebook can hold w as a page; outer ones get their turn when
                // the outer loop reaches their own pages.
                break;
            }
        }
    }
}

std::string ControlText(QWidget* control)
{
    // A combo box is read from Qt directly; other controls go through the toolkit's window text
    // call.
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText().toStdString();
    return PMQueryWindowText(pmq::HandleOf(control)).Text();
}

std::string ContainerRows(QWidget* control)
{
    auto* tree = qobject_cast<QAbstractItemView*>(control);
    if (!tree || !tree->model())
        return std::string();
    std::string out;
    QAbstractItemModel* model = tree->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        if (r > 0)
            out += '\n';
        for (int c = 0; c < model->columnCount(); ++c) {
            if (c > 0)
                out += '\t';
            QModelIndex cellIndex = model->index(r, c);
            std::string cell = cellIndex.data().toString().toStdString();
            if (cell.empty() && !cellIndex.data(Qt::DecorationRole).value<QIcon>().isNull())
                cell = "@";
            out += cell;
        }
    }
    return out;
}

std::string ListItems(QWidget* control)
{
    std::string out;
    auto add = [&](const QString& s) {
        if (!out.empty())
            out += '\n';
        out += s.toStdString();
    };
    if (auto* combo = qobject_cast<QComboBox*>(control))
        for (int i = 0; i < combo->count(); ++i)
            add(combo->itemText(i));
    if (auto* list = qobject_cast<QListWidget*>(control))
        for (int i = 0; i < list->count(); ++i)
            add(list->item(i)->text());
    if (auto* tabs = qobject_cast<QTabBar*>(control))
        for (int i = 0; i < tabs->count(); ++i)
            add(tabs->tabText(i));
    return out;
}

int FindRow(QWidget* control, const std::string& column, const std::string& text)
{
    auto* tree = qobject_cast<QAbstractItemView*>(control);
    if (!tree || !tree->model())
        return -1;
    QAbstractItemModel* model = tree->model();
    int col = -1;
    char* end = nullptr;
    long n = std::strtol(column.c_str(), &end, 10);
    if (!column.empty() && !*end) {
        col = static_cast<int>(n);
    } else {
        for (int c = 0; c < model->columnCount(); ++c)
            if (Lower(model->headerData(c, Qt::Horizontal).toString().toStdString()) == Lower(column))
                col = c;
    }
    if (col < 0 || col >= model->columnCount())
        return -1;
    for (int r = 0; r < model->rowCount(); ++r)
        if (Lower(model->index(r, col).data().toString().toStdString()) == Lower(text))
            return r;
    return -1;
}

bool StatusCellText(int cell, std::string& text)
{
    QWidget* frame = FrameOfMain();
    if (!frame)
        return false;
    for (QWidget* w : frame->findChildren<QWidget*>()) {
        WindowEntry* e = EntryOf(w);
        if (!e || e->kind != Kind::Custom)
            continue;
        // The window pointer holds the control object as a bare pointer, so it is first cast to
        // the base class; dynamic_cast then gives null for custom controls that are not status
        // bars.
        auto* ctrl = static_cast<PMCustomCtrl*>(WinQueryWindowPtr(e->hwnd, QWL_USER));
        auto* bar = dynamic_cast<PMStatusBar*>(ctrl);
        // A cell number out of range also moves on, so it ends in false with text left untouched.
        if (!bar || cell < 0 || cell >= bar->CellCount())
            continue;
        text = bar->CellText(cell).Text();
        return true;
    }
    return false;
}

std::string WindowList()
{
    std::string out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        WindowEntry* e = EntryOf(w);
        if (!e)
            continue;
        if (!out.empty())
            out += '\n';
        // Kinds beyond frame and dialog are listed as "other"; the title comes last because it may
        // contain blanks.
        const char* kind = e->kind == Kind::Frame ? "frame" : e->kind == Kind::Dialog ? "dialog" : "other";
        out += std::to_string(e->id) + " " + kind + " " + (w->isVisible() ? "1" : "0") + " " + Title(w);
    }
    return out;
}

}  // namespace e2edriver
