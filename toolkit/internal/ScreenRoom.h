// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Private to the toolkit. Keeping top-level windows within reach on the
// screens there are.

#include <QRect>

class QWidget;

namespace pmq {

// The room that a window of the rectangle has inside its title bar and
// border on the screen that shows most of it (the primary one when none
// does); empty without a screen.
QRect RoomOnScreen(QWidget* top, const QRect& g);
// Moves (and if need be shrinks) a top-level window wholly onto that room,
// its title bar included: a position from another screen layout, or one
// worked out from the bottom edge for a window taller than the room above
// it, must not leave it out of reach.
void KeepOnScreen(QWidget* top);
// Shrinks a window to that room and leaves its place alone: a window the
// window manager places keeps its place, but a default size can exceed a
// small or strongly scaled screen.
void FitToScreen(QWidget* top);

}  // namespace pmq
