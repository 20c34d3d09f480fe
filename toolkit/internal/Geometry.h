// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Private to the toolkit. PM places a window from the bottom left corner of
// its parent (of the screen for top-level windows); Qt from the top left.

#include <QFont>
#include <QRect>
#include <QWidget>

namespace pmq {

// The height the parent's children are placed against. A parent that keeps
// its children at the bottom records it, because Qt may deliver a hidden
// widget's resize late.
int LayoutHeight(const QWidget* parent);

// Called by such a parent when it is resized: its toolkit children keep
// their distance from the bottom edge, as PM windows do.
void KeepChildrenAtBottom(QWidget* parent);
void SetLayoutHeight(QWidget* parent, int height);

QRect ToQtRect(const QWidget* parent, int x, int y, int cx, int cy);
// x, y of the widget's bottom left corner in PM terms.
void ToPmPos(const QWidget* widget, int& x, int& y);

// Dialog units: a quarter of the average character width across, an eighth
// of the character height down.
int DluToPixelsX(const QFont& font, int dlu);
int DluToPixelsY(const QFont& font, int dlu);

}  // namespace pmq
