// Making the Qt widget for each control of a template.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/internal/ControlFactory.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>

#include "toolkit/PMWin.h"
#include "toolkit/internal/ContainerWidget.h"
#include "toolkit/internal/Geometry.h"
#include "toolkit/internal/HandleTable.h"
#include "toolkit/internal/ProcWidget.h"
#include "toolkit/internal/Text.h"

namespace pmq {
namespace {

// Packs the control's id and the notification code into mp1 and passes its handle in mp2. The
// entry is looked up on each call, so a handle that has none sends nothing.
void Control(HWND hwnd, USHORT code)
{
    WindowEntry* e = Entry(hwnd);
    if (e)
        WinSendMsg(e->owner, WM_CONTROL, MPFROM2SHORT(e->id, code), MPFROMHWND(hwnd));
}

class KeyForwarder : public QObject {
public:
    explicit KeyForwarder(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Up:
        case Qt::Key_Down: break;
        default: return false;
        }
        WindowEntry* e = Entry(HandleOf(qobject_cast<QWidget*>(watched)));
        MPARAM mp1, mp2;
        if (!e || !KeyToChar(key, mp1, mp2))
            return false;
        return WinSendMsg(e->owner, WM_CHAR, mp1, mp2) != 0;
    }
};

// An entry field tells its owner when it gains and loses the focus.
class FocusNotifier : public QObject {
public:
    FocusNotifier(QObject* parent, HWND field) : QObject(parent), hwnd(field) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            Control(hwnd, EN_SETFOCUS);
        else if (event->type() == QEvent::FocusOut)
            Control(hwnd, EN_KILLFOCUS);
        // Only listens: the field still needs the event for its cursor and selection.
        return false;
    }

private:
    HWND hwnd;
};

QWidget* MakeWidget(const ControlDesc& s, QWidget* parent)
{
    switch (s.kind) {
    case PMControlKind::Static: {
        auto* w = new QLabel(parent);
        w->setTextFormat(Qt::PlainText);  // labels may show network text
        Qt::Alignment h = (s.style & DT_RIGHT)    ? Qt::AlignRight
                          : (s.style & DT_CENTER) ? Qt::AlignHCenter
                                                  : Qt::AlignLeft;
        w->setAlignment(h | ((s.style & DT_WORDBREAK) ? Qt::AlignTop : Qt::AlignVCenter));
        w->setWordWrap((s.style & DT_WORDBREAK) != 0);
        return w;
    }
    case PMControlKind::GroupBox: return new QGroupBox(parent);
    case PMControlKind::PushButton: {
        auto* w = new QPushButton(parent);
        w->setAutoDefault(false);
        w->setDefault((s.style & BS_DEFAULT) != 0);
        return w;
    }
    case PMControlKind::CheckBox: return new QCheckBox(parent);
    case PMControlKind::RadioButton: return new QRadioButton(parent);
    case PMControlKind::EntryField: {
        auto* w = new QLineEdit(parent);
        w->setMaxLength(s.limit > 0 ? s.limit : 32);
        w->setReadOnly((s.style & ES_READONLY) != 0);
        if (s.style & ES_UNREADABLE)
            w->setEchoMode(QLineEdit::Password);
        if (s.style & ES_RIGHT)
            w->setAlignment(Qt::AlignRight);
        return w;
    }
    case PMControlKind::MLE: {
        auto* w = new QPlainTextEdit(parent);
        w->setReadOnly((s.style & MLS_READONLY) != 0);
        w->setTabChangesFocus(true);
        w->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        return w;
    }
    case PMControlKind::ListBox: return new QListWidget(parent);
    case PMControlKind::DropDownList: return new QComboBox(parent);
    case PMControlKind::ComboBox: {
        auto* w = new QComboBox(parent);
        w->setEditable(true);
        w->setInsertPolicy(QComboBox::NoInsert);
        if (s.limit > 0)
            w->lineEdit()->setMaxLength(s.limit);
        return w;
    }
    case PMControlKind::SpinButton: {
        auto* w = new QSpinBox(parent);
        w->setRange(s.lower, s.upper);
        return w;
    }
    case PMControlKind::Container: return new ContainerWidget(parent);
    case PMControlKind::TabBar: {
        auto* w = new QTabBar(parent);
        w->setTabsClosable(true);
        w->setExpanding(false);
        w->setElideMode(Qt::ElideRight);
        w->setUsesScrollButtons(true);
        w->setDrawBase(false);
        return w;
    }
    }
    return nullptr;
}

Kind KindOf(PMControlKind k)
{
    switch (k) {
    case PMControlKind::Static: return Kind::Static;
    case PMControlKind::GroupBox: return Kind::GroupBox;
    case PMControlKind::PushButton: return Kind::PushButton;
    case PMControlKind::CheckBox: return Kind::CheckBox;
    case PMControlKind::RadioButton: return Kind::RadioButton;
    case PMControlKind::EntryField: return Kind::EntryField;
    case PMControlKind::MLE: return Kind::MLE;
    case PMControlKind::ListBox: return Kind::ListBox;
    case PMControlKind::DropDownList:
    case PMControlKind::ComboBox: return Kind::ComboBox;
    case PMControlKind::SpinButton: return Kind::SpinButton;
    case PMControlKind::Container: return Kind::Container;
    case PMControlKind::TabBar: return Kind::TabBar;
    }
    return Kind::Static;
}

void Wire(HWND hwnd, QWidget* w, const ControlDesc& s)
{
    switch (s.kind) {
    case PMControlKind::PushButton:
        QObject::connect(static_cast<QPushButton*>(w), &QPushButton::clicked, w,
            [hwnd, help = (s.style & BS_HELP) != 0] {
                WindowEntry* e = Entry(hwnd);
                if (!e)
                    return;
                WinSendMsg(e->owner, help ? WM_HELP : WM_COMMAND, MPFROMSHORT(e->id),
                    MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
            });
        break;
    case PMControlKind::CheckBox:
    case PMControlKind::RadioButton:
        QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, w,
            [hwnd] { Control(hwnd, BN_CLICKED); });
        break;
    case PMControlKind::EntryField:
        QObject::connect(static_cast<QLineEdit*>(w), &QLineEdit::textChanged, w, [hwnd] { Control(hwnd, EN_CHANGE); });
        // Enter or leaving the field: the typed value is complete.
        QObject::connect(static_cast<QLineEdit*>(w), &QLineEdit::editingFinished, w,
            [hwnd] { Control(hwnd, EN_KILLFOCUS); });
        ForwardKeysToOwner(w);
        w->installEventFilter(new FocusNotifier(w, hwnd));
        break;
    case PMControlKind::MLE:
        QObject::connect(static_cast<QPlainTextEdit*>(w), &QPlainTextEdit::textChanged, w,
            [hwnd] { Control(hwnd, MLN_CHANGE); });
        break;
    case PMControlKind::ListBox: {
        auto* l = static_cast<QListWidget*>(w);
        QObject::connect(l, &QListWidget::currentRowChanged, w, [hwnd] { Control(hwnd, LN_SELECT); });
        QObject::connect(l, &QListWidget::itemActivated, w, [hwnd] { Control(hwnd, LN_ENTER); });
        break;
    }
    case PMControlKind::DropDownList:
    case PMControlKind::ComboBox: {
        auto* c = static_cast<QComboBox*>(w);
        QObject::connect(c, &QComboBox::currentIndexChanged, w, [hwnd] { Control(hwnd, CBN_LBSELECT); });
        if (c->isEditable())
            QObject::connect(c, &QComboBox::editTextChanged, w, [hwnd] { Control(hwnd, CBN_EFCHANGE); });
        break;
    }
    case PMControlKind::SpinButton:
        QObject::connect(static_cast<QSpinBox*>(w), &QSpinBox::valueChanged, w, [hwnd] { Control(hwnd, SPBN_CHANGE); });
        break;
    case PMControlKind::TabBar: {
        auto* t = static_cast<QTabBar*>(w);
        QObject::connect(t, &QTabBar::currentChanged, w, [hwnd] { Control(hwnd, TBN_SELECT); });
        QObject::connect(t, &QTabBar::tabCloseRequested, w, [hwnd](int index) {
            if (WindowEntry* e = Entry(hwnd))
                WinSendMsg(e->owner, WM_CONTROL, MPFROM2SHORT(e->id, TBN_CLOSE), MPFROMLONG(index));
        });
        break;
    }
    default: break;
    }
}

}  // namespace

void ForwardKeysToOwner(QWidget* control) { control->installEventFilter(new KeyForwarder(control)); }

HWND CreateControl(const ControlDesc& desc, QWidget* parent, HWND owner, QButtonGroup*& radioGroup)
{
    QWidget* w = MakeWidget(desc, parent);
    if (!w)
        return NULLHANDLE;
    HWND hwnd = Register(w, KindOf(desc.kind), desc.id, owner, nullptr, desc.style);
    if (desc.kind == PMControlKind::RadioButton) {
        if (!radioGroup || (desc.style & WS_GROUP)) {
            radioGroup = new QButtonGroup(parent);
            radioGroup->setExclusive(true);
        }
        radioGroup->addButton(static_cast<QRadioButton*>(w));
    } else {
        radioGroup = nullptr;
    }
    // Lists, spin buttons and containers take no text from their template.
    if (desc.kind != PMControlKind::ListBox && desc.kind != PMControlKind::DropDownList
        && desc.kind != PMControlKind::ComboBox && desc.kind != PMControlKind::SpinButton
        && desc.kind != PMControlKind::Container && desc.kind != PMControlKind::TabBar)
        WinSetWindowText(hwnd, desc.text);
    if (desc.kind == PMControlKind::GroupBox)
        w->lower();
    if (desc.style & WS_DISABLED)
        w->setEnabled(false);
    Wire(hwnd, w, desc);
    return hwnd;
}

}  // namespace pmq

namespace pmq {

HWND CreateControlAt(const ControlDesc& desc, HWND parent, int x, int y, int cx, int cy)
{
    QWidget* p = Widget(parent);
    if (!p)
        return NULLHANDLE;
    // Starts empty on each call, so a radio button made here gets a group of its own.
    QButtonGroup* group = nullptr;
    HWND h = CreateControl(desc, p, parent, group);
    if (QWidget* w = Widget(h)) {
        w->setGeometry(ToQtRect(p, x, y, cx, cy));
        // Qt leaves a child hidden when it is added to a parent already on screen.
        w->show();
    }
    return h;
}

}  // namespace pmq
