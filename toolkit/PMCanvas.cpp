// Drawing in a window: rectangles, text and lines.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/PMCanvas.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include "toolkit/PMMessages.h"
#include "toolkit/internal/HandleTable.h"
#include "toolkit/internal/PaintContext.h"
#include "toolkit/internal/Text.h"

using namespace pmq;

namespace {

// Draws on a window's widget through the painter found for it, turning coordinates that count from
// the bottom left into Qt's, which count from the top left. The constructor looks up both once,
// and drawing calls do nothing unless both were found. Sizes and font measures need no painter.
// Colours pass through SystemColor, which reads the widget's palette.
QColor SystemColor(const QWidget* w, LONG sysColor)
{
    QPalette pal = w ? w->palette() : QApplication::palette();
    switch (sysColor) {
    case SYSCLR_WINDOW: return pal.color(QPalette::Base);
    case SYSCLR_WINDOWTEXT: return pal.color(QPalette::WindowText);
    case SYSCLR_DIALOGBACKGROUND: return pal.color(QPalette::Window);
    case SYSCLR_BUTTONLIGHT: return pal.color(QPalette::Light);
    case SYSCLR_BUTTONDARK: return pal.color(QPalette::Dark);
    case SYSCLR_BUTTONMIDDLE: return pal.color(QPalette::Button);
    // Any other value is itself the colour, as 0xRRGGBB; fromRgb ignores the alpha bits.
    default: return QColor::fromRgb(static_cast<QRgb>(sysColor));
    }
}

}  // namespace

// Both pointers are borrowed; the canvas deletes neither.
struct PMCanvas::Impl {
    QPainter* painter = nullptr;
    QWidget* widget = nullptr;
};

PMCanvas::PMCanvas(HWND h) : hwnd(h), impl(std::make_unique<Impl>())
{
    impl->widget = Widget(h);
    impl->painter = CurrentPainter(h);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
PMCanvas::~PMCanvas() = default;

bool PMCanvas::IsValid() const { return impl->painter && impl->widget; }
int PMCanvas::Width() const { return impl->widget ? impl->widget->width() : 0; }
int PMCanvas::Height() const { return impl->widget ? impl->widget->height() : 0; }

void PMCanvas::FillRect(int x, int y, int width, int height, LONG sysColor)
{
    if (!IsValid())
        return;
    // Qt wants the top edge: in a window 100 high, y 10 and height 20 give 70.
    impl->painter->fillRect(QRect(x, Height() - y - height, width, height), SystemColor(impl->widget, sysColor));
}

void PMCanvas::DrawText(int x, int y, const char* text, LONG sysColor)
{
    if (!IsValid())
        return;
    impl->painter->setPen(SystemColor(impl->widget, sysColor));
    impl->painter->setFont(impl->widget->font());
    impl->painter->drawText(QPoint(x, Height() - y), ToQ(text));
}

void PMCanvas::DrawTextClipped(int x, int y, int width, const char* text, LONG sysColor)
{
    if (!IsValid())
        return;
    // Too long for its place: cut at the end with an ellipsis, so that the
    // reader sees there is more rather than a word cut in two.
    QFontMetrics metrics(impl->widget->font());
    QString shown = metrics.elidedText(ToQ(text), Qt::ElideRight, std::max(width, 0));
    impl->painter->save();
    impl->painter->setClipRect(QRect(x, 0, width, Height()));
    impl->painter->setPen(SystemColor(impl->widget, sysColor));
    impl->painter->setFont(impl->widget->font());
    impl->painter->drawText(QPoint(x, Height() - y), shown);
    impl->painter->restore();
}

void PMCanvas::Line(int x1, int y1, int x2, int y2, LONG sysColor)
{
    if (!IsValid())
        return;
    impl->painter->setPen(SystemColor(impl->widget, sysColor));
    // A line names pixel rows, so y 0 is the last row: 99 in a window 100 high.
    int h = Height() - 1;
    impl->painter->drawLine(x1, h - y1, x2, h - y2);
}

int PMCanvas::AverageCharWidth() const
{
    return QFontMetrics(impl->widget ? impl->widget->font() : QApplication::font()).averageCharWidth();
}

int PMCanvas::MaxBaselineExtent() const
{
    return QFontMetrics(impl->widget ? impl->widget->font() : QApplication::font()).height();
}

int PMCanvas::LowerCaseAscent() const
{
    return QFontMetrics(impl->widget ? impl->widget->font() : QApplication::font()).xHeight();
}
