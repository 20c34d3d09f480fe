// The driver's commands: clicks, texts, rows and windows.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/e2e/driver/DriverCommands.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <map>

#include "tests/e2e/driver/DriverProtocol.h"
#include "tests/e2e/driver/DriverWindows.h"
#include "toolkit/PMMenu.h"
#include "toolkit/PMMessageBox.h"
#include "toolkit/PMScreenshot.h"

namespace e2edriver {
namespace {

using Words = std::vector<std::string>;

// Both lists grow until "clearboxes"; reading them with "boxes" or "popups" does not empty them.
std::vector<PMMessageBoxRecord> boxesSeen;
std::vector<PMPopupRecord> popupsSeen;

std::string Ok(const std::string& value = std::string()) { return value.empty() ? "ok" : "ok " + Escape(value); }
std::string Err(const std::string& reason) { return "err " + Escape(reason); }

// The whole string has to be a number: "12x" and "" are not good. The result counts only when good
// is true.
int Number(const std::string& s, bool& good)
{
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    good = !s.empty() && !*end;
    return static_cast<int>(v);
}

// Runs after the current command has answered, in whatever loop runs then.
void Later(QWidget* target, std::function<void(QWidget*)> action)
{
    // The widget may be destroyed before the queued call runs. The QPointer is null by then and
    // the action is dropped.
    QPointer<QWidget> guard(target);
    QMetaObject::invokeMethod(
        qApp,
        [guard, action = std::move(action)] {
            if (guard)
                action(guard.data());
        },
        Qt::QueuedConnection);
}

// Resolves words[1] (window) and, when wanted, words[2] (control).
struct Target {
    QWidget* window = nullptr;
    QWidget* control = nullptr;
    std::string error;
};

// window can be set while control is null, so callers test the pointer they need and use error
// only when it is null.
Target Resolve(const Words& w, bool wantControl)
{
    Target t;
    if (w.size() < (wantControl ? 3u : 2u)) {
        t.error = "missing arguments";
        return t;
    }
    t.window = FindWindow(w[1]);
    if (!t.window) {
        t.error = "no window " + w[1];
        return t;
    }
    if (!wantControl)
        return t;
    bool good = false;
    int id = Number(w[2], good);
    if (!good) {
        t.error = "bad control id " + w[2];
        return t;
    }
    t.control = FindControl(t.window, static_cast<ULONG>(id));
    if (!t.control)
        t.error = "no control " + w[2] + " in " + w[1];
    return t;
}

// Turns to the control's notebook page first, as a user would.
bool Usable(QWidget* c, std::string& why)
{
    // A control on a notebook page that is not showing is not visible either, so turning the page
    // has to come before the checks.
    TurnToWidget(c);
    if (!c->isVisible()) {
        why = "control is hidden";
        return false;
    }
    if (!c->isEnabled()) {
        why = "control is disabled";
        return false;
    }
    return true;
}

// Moves what the toolkit has recorded so far to the end of the driver's own lists. It runs before
// those are read or cleared, so that no record is left behind.
void TakeBoxes()
{
    for (auto& r : PMTakeMessageBoxRecords())
        boxesSeen.push_back(std::move(r));
    for (auto& r : PMTakePopupRecords())
        popupsSeen.push_back(std::move(r));
}

QModelIndex RowItem(QWidget* control, const Words& w, size_t at, std::string& why)
{
    auto* tree = qobject_cast<QAbstractItemView*>(control);
    if (!tree || !tree->model() || w.size() < at + 2) {
        why = tree ? "missing column or text" : "not a container";
        return QModelIndex();
    }
    int row = FindRow(control, w[at], w[at + 1]);
    if (row < 0) {
        why = "no row with " + w[at] + " = " + w[at + 1];
        return QModelIndex();
    }
    return tree->model()->index(row, 0);
}

// QTest types ASCII only (it stops the program on anything else); other
// characters go as key events that carry their text, as an input method
// delivers them.
void TypeText(QWidget* target, const QString& text)
{
    // A character outside the basic plane takes two QChar units. Both go in one key event, and i
    // moves on by 2; sent apart, each half would be no character.
    for (int i = 0; i < text.size();) {
        int n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QString one = text.mid(i, n);
        if (n == 1 && one[0].unicode() < 0x80)
            QTest::keyClicks(target, one);
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, one, Qt::NoModifier);
        i += n;
    }
}

std::string Settext(const Target& t, const std::string& text)
{
    QWidget* c = t.control;
    std::string why;
    if (!Usable(c, why))
        return Err(why);
    TurnToWidget(c);
    QLineEdit* line = qobject_cast<QLineEdit*>(c);
    // An editable combo box is typed into through its own line edit. One that is not editable
    // matches none of the cases and ends as "not a text control".
    if (auto* combo = qobject_cast<QComboBox*>(c); combo && combo->isEditable())
        line = combo->lineEdit();
    if (line) {
        if (line->isReadOnly())
            return Err("entry is read-only");
        line->setFocus();
        // The text is typed and not set, so the entry's validator applies and textEdited is
        // emitted as for a user. "ok" means that the keys were sent, not that the entry took them
        // all.
        line->clear();
        TypeText(line, QString::fromStdString(text));
        return Ok();
    }
    if (auto* mle = qobject_cast<QPlainTextEdit*>(c)) {
        mle->setPlainText(QString::fromStdString(text));
        return Ok();
    }
    if (auto* spin = qobject_cast<QSpinBox*>(c)) {
        bool good = false;
        int v = Number(text, good);
        if (!good)
            return Err("not a number");
        // QSpinBox brings a value outside its range to the nearest limit, so "ok" does not prove
        // that this very number stands.
        spin->setValue(v);
        return Ok();
    }
    return Err("not a text control");
}

std::string Select(const Target& t, const std::string& item)
{
    std::string why;
    if (!Usable(t.control, why))
        return Err(why);
    TurnToWidget(t.control);
    if (auto* combo = qobject_cast<QComboBox*>(t.control)) {
        int i = combo->findText(QString::fromStdString(item), Qt::MatchFixedString);
        if (i < 0)
            return Err("no item " + item);
        combo->setCurrentIndex(i);
        return Ok();
    }
    if (auto* list = qobject_cast<QListWidget*>(t.control)) {
        auto found = list->findItems(QString::fromStdString(item), Qt::MatchFixedString);
        if (found.isEmpty())
            return Err("no item " + item);
        list->setCurrentItem(found.first());
        return Ok();
    }
    // A tab by its text, as a click on it would choose it.
    if (auto* tabs = qobject_cast<QTabBar*>(t.control)) {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i).toStdString() == item) {
                tabs->setCurrentIndex(i);
                return Ok();
            }
        return Err("no tab " + item);
    }
    return Err("not a list");
}

Qt::Key KeyNamed(const std::string& name)
{
    static const std::map<std::string, Qt::Key> keys = {
        {"Return", Qt::Key_Return},
        {"Enter", Qt::Key_Enter},
        {"Tab", Qt::Key_Tab},
        {"Up", Qt::Key_Up},
        {"Down", Qt::Key_Down},
        {"Escape", Qt::Key_Escape},
        {"F1", Qt::Key_F1},
        {"Space", Qt::Key_Space},
    };
    auto k = keys.find(name);
    return k == keys.end() ? Qt::Key_unknown : k->second;
}

std::string Bool(bool b) { return b ? "ok 1" : "ok 0"; }

std::string RowCommand(const std::string& cmd, const Target& t, const Words& w)
{
    std::string why;
    if (!Usable(t.control, why))
        return Err(why);
    QModelIndex item = RowItem(t.control, w, 3, why);
    if (!item.isValid())
        return Err(why);
    TurnToWidget(t.control);
    auto* tree = static_cast<QAbstractItemView*>(t.control);
    tree->scrollTo(item);
    tree->setCurrentIndex(item);
    if (cmd == "selectrow")
        return Ok();
    if (cmd == "menu") {
        if (w.size() < 6)
            return Err("missing menu item");
        bool good = false;
        int choice = Number(w[5], good);
        if (!good)
            return Err("bad menu item");
        // The menu key on the current row; the choice is posted as the
        // menu's WM_COMMAND, as a user's would be.
        PMSetPopupMenuAutoChoice(true, static_cast<ULONG>(choice));
        QContextMenuEvent ev(QContextMenuEvent::Keyboard, QPoint(1, 1), tree->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(tree, &ev);
        PMSetPopupMenuAutoChoice(false);
        TakeBoxes();
        return Ok();
    }
    QPoint at = tree->visualRect(item).center();
    if (cmd == "rclick") {
        // A right click on the row: the event reaches the view through its
        // viewport, in viewport coordinates.
        bool good = false;
        int choice = w.size() > 5 ? Number(w[5], good) : 0;
        PMSetPopupMenuAutoChoice(true, static_cast<ULONG>(good ? choice : 0));
        QContextMenuEvent ev(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &ev);
        PMSetPopupMenuAutoChoice(false);
        TakeBoxes();
        return Ok();
    }
    // dblclick: the row is opened the way a double click opens it, through
    // the view's activation. A synthetic double click does not reach the
    // view off screen, so the user's other gesture is used: Enter on the
    // selected row, which the view turns into the same activation.
    QPersistentModelIndex index = tree->currentIndex();
    Later(tree, [index](QWidget* view) {
        auto* treeView = static_cast<QAbstractItemView*>(view);
        if (!index.isValid())
            return;
        treeView->setCurrentIndex(index);
        treeView->setFocus();
        QTest::keyClick(treeView, Qt::Key_Return);
    });
    return Ok();
}

// A column past the view's right edge shows only when scrolled to, as a
// user would with the scroll bar.
std::string ScrollTo(const Target& t, const Words& w)
{
    auto* tree = qobject_cast<QAbstractItemView*>(t.control);
    if (!tree || !tree->model())
        return Err("not a container");
    if (w.size() < 4)
        return Err("missing column");
    QAbstractItemModel* model = tree->model();
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString().compare(QString::fromStdString(w[3]), Qt::CaseInsensitive)
            == 0) {
            if (model->rowCount() == 0)
                return Err("no rows");
            tree->scrollTo(model->index(0, c));
            return Ok();
        }
    return Err("no column " + w[3]);
}

std::string Run(const Words& w)
{
    const std::string& cmd = w[0];
    if (cmd == "ping")
        return Ok();
    if (cmd == "windows")
        return Ok(WindowList());
    if (cmd == "status") {
        bool good = false;
        int cell = w.size() > 1 ? Number(w[1], good) : 0;
        std::string text;
        if (!good || !StatusCellText(cell, text))
            return Err("no status cell");
        return Ok(text);
    }
    if (cmd == "boxes" || cmd == "popups") {
        TakeBoxes();
        std::string out;
        if (cmd == "boxes") {
            for (const auto& b : boxesSeen)
                out += (out.empty() ? "" : "\n") + b.caption + ": " + b.text;
        } else {
            for (const auto& p : popupsSeen) {
                out += (out.empty() ? "" : "\n") + std::to_string(p.menuId);
                for (ULONG id : p.checked)
                    out += " checked:" + std::to_string(id);
                if (!p.heading.empty())
                    out += " heading:" + p.heading;
            }
        }
        return Ok(out);
    }
    if (cmd == "clearboxes") {
        TakeBoxes();
        boxesSeen.clear();
        popupsSeen.clear();
        return Ok();
    }
    if (cmd == "answer") {
        bool good = false;
        int id = w.size() > 1 ? Number(w[1], good) : 0;
        if (!good)
            return Err("bad answer");
        PMSetMessageBoxAutoAnswer(true, static_cast<ULONG>(id));
        return Ok();
    }
    if (cmd == "exists" || cmd == "visible") {
        if (w.size() < 2)
            return Err("missing window");
        QWidget* win = FindWindow(w[1]);
        QWidget* c = win;
        if (win && w.size() > 2) {
            bool good = false;
            int id = Number(w[2], good);
            c = good ? FindControl(win, static_cast<ULONG>(id)) : nullptr;
        }
        return Bool(c && (cmd == "exists" || c->isVisible()));
    }
    if (cmd == "title" || cmd == "page" || cmd == "shot" || cmd == "close" || cmd == "quit") {
        Words args = w;
        if (cmd == "quit")
            args = {"close", "main"};
        Target t = Resolve(args, false);
        if (!t.window)
            return Err(t.error);
        if (cmd == "title")
            return Ok(t.window->window()->windowTitle().toStdString());
        if (cmd == "page") {
            TurnToWidget(t.window);
            return Ok();
        }
        if (cmd == "shot") {
            if (w.size() < 3)
                return Err("missing path");
            QWidget* top = t.window->window();
            return PMGrabWindow(HandleOfWidget(top), w[2].c_str()) ? Ok() : Err("grab failed");
        }
        Later(t.window->window(), [](QWidget* top) { top->close(); });
        return Ok();
    }

    Target t = Resolve(w, true);
    if (!t.control)
        return Err(t.error);
    QWidget* c = t.control;
    if (cmd == "text")
        return Ok(ControlText(c));
    if (cmd == "enabled")
        return Bool(c->isEnabled());
    if (cmd == "checked") {
        auto* b = qobject_cast<QAbstractButton*>(c);
        return b ? Bool(b->isChecked()) : Err("not a button");
    }
    if (cmd == "rows")
        return Ok(ContainerRows(c));
    if (cmd == "items")
        return Ok(ListItems(c));
    if (cmd == "settext")
        return Settext(t, w.size() > 3 ? w[3] : std::string());
    if (cmd == "select")
        return w.size() > 3 ? Select(t, w[3]) : Err("missing item");
    if (cmd == "scrollto")
        return ScrollTo(t, w);
    if (cmd == "selectrow" || cmd == "menu" || cmd == "rclick" || cmd == "dblclick")
        return RowCommand(cmd, t, w);

    std::string why;
    if (!Usable(c, why))
        return Err(why);
    TurnToWidget(c);
    if (cmd == "click" || cmd == "check") {
        auto* b = qobject_cast<QAbstractButton*>(c);
        if (!b)
            return Err("not a button");
        if (cmd == "check") {
            if (w.size() < 4)
                return Err("missing state");
            if (b->isChecked() == (w[3] == "1"))
                return Ok();
        }
        Later(b, [](QWidget* button) { static_cast<QAbstractButton*>(button)->click(); });
        return Ok();
    }
    if (cmd == "key") {
        Qt::Key key = w.size() > 3 ? KeyNamed(w[3]) : Qt::Key_unknown;
        if (key == Qt::Key_unknown)
            return Err("unknown key");
        Later(c, [key](QWidget* target) { QTest::keyClick(target, key); });
        return Ok();
    }
    return Err("unknown command " + cmd);
}

}  // namespace

void PrepareCommands()
{
    // Boxes are recorded and answered with their default button; the test
    // reads them with "boxes".
    PMSetMessageBoxAutoAnswer(true, 0);
}

std::string Execute(const std::vector<std::string>& words)
{
    // Run reads the first word without looking, so an empty list must be stopped here.
    if (words.empty())
        return Err("empty command");
    return Run(words);
}

}  // namespace e2edriver
