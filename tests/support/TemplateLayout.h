// SPDX-License-Identifier: GPL-2.0-or-later
// What a test checks beside a screenshot: every control of the dialogs
// shown is where its template puts it (dialog units scaled by the dialog's
// font, as the toolkit scales them) and its text fits inside it.
#pragma once

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/PMTemplates.h"
#include "toolkit/internal/Geometry.h"
#include "toolkit/internal/HandleTable.h"

namespace testsupport {

namespace layout {

inline std::string Plain(const std::string& pmText)
{
    std::string text;
    for (char ch : pmText)
        if (ch != '~')
            text += ch;
    return text;
}

// The room the control leaves for its text, in pixels.
inline QSize TextRoom(const QWidget* w, pmq::Kind kind)
{
    const QStyle* style = w->style();
    switch (kind) {
    case pmq::Kind::CheckBox:
        return QSize(w->width() - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w)
                         - style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w),
            w->height());
    case pmq::Kind::RadioButton:
        return QSize(w->width() - style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w)
                         - style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w),
            w->height());
    case pmq::Kind::PushButton:
    case pmq::Kind::GroupBox: {
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
        return QSize(w->width() - 2 * frame, w->height());
    }
    default: return w->contentsRect().size();
    }
}

// Empty when the text fits; else what does not.
inline std::string TextFault(const QWidget* w, const pmq::WindowEntry& entry)
{
    const std::string text = Plain(entry.text);
    if (text.empty())
        return std::string();
    const QSize room = TextRoom(w, entry.kind);
    const QFontMetrics fm(w->font());
    const QString q = QString::fromStdString(text);
    const auto* label = qobject_cast<const QLabel*>(w);
    QSize need;
    if (label && label->wordWrap())
        need = fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, q).size();
    else if (text.find('\n') != std::string::npos)
        need = fm.boundingRect(QRect(0, 0, 100000, 100000), 0, q).size();
    else
        need = QSize(fm.horizontalAdvance(q), fm.height());
    if (need.width() <= room.width() && need.height() <= room.height())
        return std::string();
    std::ostringstream out;
    out << "the text \"" << text << "\" needs " << need.width() << "x" << need.height() << " pixels, the control has "
        << room.width() << "x" << room.height();
    return out.str();
}

inline bool ChecksText(pmq::Kind kind)
{
    return kind == pmq::Kind::Static || kind == pmq::Kind::PushButton || kind == pmq::Kind::CheckBox
           || kind == pmq::Kind::RadioButton || kind == pmq::Kind::GroupBox;
}

}  // namespace layout

// The dialog's controls against its template. Controls in `grown` are
// lists the window sizes to its page: only their bottom left corner is
// checked. Controls in `riding` sit on top of a grown list and move with
// its top and right edges: only their height is checked. A page may be
// moved up or down as a whole (kept at the top of a page of another
// height): one vertical shift for all is allowed.
inline ::testing::AssertionResult DialogMatchesTemplate(HWND dialog, const std::set<ULONG>& grown = {},
    const std::set<ULONG>& riding = {})
{
    const pmq::WindowEntry* entry = pmq::Entry(dialog);
    QWidget* dlg = pmq::Widget(dialog);
    if (!entry || !dlg)
        return ::testing::AssertionFailure() << "no such window";
    const PMDialogTemplate* tmpl = PMFindDialogTemplate(entry->id);
    if (!tmpl)
        return ::testing::AssertionFailure() << "no template " << entry->id;
    // The controls of each id, in the order they were made.
    std::map<ULONG, std::vector<QWidget*>> made;
    for (QObject* o : dlg->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        const pmq::WindowEntry* e = w ? pmq::Entry(pmq::HandleOf(w)) : nullptr;
        if (e && !w->isWindow())
            made[e->id].push_back(w);
    }
    std::set<QWidget*> used;
    std::ostringstream faults;
    bool shiftKnown = false;
    int shift = 0;
    const QFont font = dlg->font();
    for (const PMControlTemplate& c : tmpl->controls) {
        const QRect want = pmq::ToQtRect(dlg, pmq::DluToPixelsX(font, c.x), pmq::DluToPixelsY(font, c.y),
            pmq::DluToPixelsX(font, c.cx), pmq::DluToPixelsY(font, c.cy));
        // Labels share an id: the one with the template's text, else the
        // one of its size, else the next one.
        QWidget* w = nullptr;
        int best = -1;
        for (QWidget* candidate : made[c.id]) {
            if (used.count(candidate))
                continue;
            const pmq::WindowEntry* e = pmq::Entry(pmq::HandleOf(candidate));
            const int score = (e && c.text && e->text == c.text ? 2 : 0) + (candidate->size() == want.size() ? 1 : 0);
            if (score > best) {
                best = score;
                w = candidate;
            }
        }
        if (!w) {
            faults << "\n  control " << c.id << " is missing";
            continue;
        }
        used.insert(w);
        if (!w->isVisibleTo(dlg))
            continue;
        const QRect got = w->geometry();
        if (riding.count(c.id)) {
            if (got.height() != want.height())
                faults << "\n  control " << c.id << " is " << got.height() << " pixels high, its template makes it "
                       << want.height();
            continue;
        }
        const int dy = got.bottom() - want.bottom();
        if (!shiftKnown) {
            shiftKnown = true;
            shift = dy;
        }
        const bool placed = got.left() == want.left() && dy == shift;
        const bool sized = grown.count(c.id) || got.size() == want.size();
        if (!placed || !sized)
            faults << "\n  control " << c.id << " \"" << layout::Plain(c.text ? c.text : "") << "\" is at " << got.x()
                   << "," << got.y() << " " << got.width() << "x" << got.height() << ", its template puts it at "
                   << want.x() << "," << want.y() + shift << " " << want.width() << "x" << want.height();
        const pmq::WindowEntry* e = pmq::Entry(pmq::HandleOf(w));
        if (e && layout::ChecksText(e->kind)) {
            const std::string fault = layout::TextFault(w, *e);
            if (!fault.empty())
                faults << "\n  control " << c.id << ": " << fault;
        }
    }
    if (faults.str().empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "dialog " << entry->id << " (\"" << (tmpl->title ? tmpl->title : "")
                                         << "\"):" << faults.str();
}

// Every dialog with a template that is shown in the window (the window
// itself, the pages of its notebook), each checked as above; a window made
// without templates passes unless requireDialog.
inline ::testing::AssertionResult LayoutMatchesTemplates(HWND window, const std::set<ULONG>& grown = {},
    bool requireDialog = true, const std::set<ULONG>& riding = {})
{
    QWidget* top = pmq::Widget(window);
    if (!top)
        return ::testing::AssertionFailure() << "no such window";
    std::vector<QWidget*> all{top};
    for (QWidget* w : top->findChildren<QWidget*>())
        all.push_back(w);
    std::ostringstream faults;
    int checked = 0;
    for (QWidget* w : all) {
        const HWND h = pmq::HandleOf(w);
        const pmq::WindowEntry* e = h ? pmq::Entry(h) : nullptr;
        if (!e || e->kind != pmq::Kind::Dialog || !PMFindDialogTemplate(e->id) || !w->isVisible())
            continue;
        ++checked;
        ::testing::AssertionResult one = DialogMatchesTemplate(h, grown, riding);
        if (!one)
            faults << "\n" << one.message();
    }
    if (checked == 0 && requireDialog)
        return ::testing::AssertionFailure() << "no dialog with a template is shown";
    if (faults.str().empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << faults.str();
}

// The texts of every label, button and group box shown in the window fit
// their controls, templates or not.
inline ::testing::AssertionResult TextsFit(HWND window)
{
    QWidget* top = pmq::Widget(window);
    if (!top)
        return ::testing::AssertionFailure() << "no such window";
    std::ostringstream faults;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        const HWND h = pmq::HandleOf(w);
        const pmq::WindowEntry* e = h ? pmq::Entry(h) : nullptr;
        if (!e || !layout::ChecksText(e->kind) || !w->isVisible())
            continue;
        const std::string fault = layout::TextFault(w, *e);
        if (!fault.empty())
            faults << "\n  control " << e->id << ": " << fault;
    }
    if (faults.str().empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << faults.str();
}

}  // namespace testsupport
