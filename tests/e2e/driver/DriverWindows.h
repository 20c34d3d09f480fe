// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Finding the program's windows and controls the way a user names them, on
// the GUI thread only.
//
// Window names: "main" (the main window), a dialog id ("200" the Login
// page, "1060" the Account Edit dialog), "chat:<nick>", "channel:<name>",
// or "title:<start of a title>".

#include <QWidget>

#include <string>

#include "toolkit/PMTypes.h"

namespace e2edriver {

QWidget* FindWindow(const std::string& name);
// The control with the id inside the window, not inside a dialog nested in
// it; a frame's controls sit in its client.
QWidget* FindControl(QWidget* window, ULONG id);
HWND HandleOfWidget(const QWidget* widget);

// Turns every notebook above the widget to the page that holds it, as a
// user would before using it.
void TurnToWidget(QWidget* widget);

// What a user reads in the control: an entry's or MLE's text, a list's
// chosen item, a button's or label's text (with its "~"), a spin value.
std::string ControlText(QWidget* control);
// A container's rows, one per line, cells separated by tabs; an icon in an
// otherwise empty cell reads "@".
std::string ContainerRows(QWidget* control);
// A list's items, one per line.
std::string ListItems(QWidget* control);
// The row whose cell in column (an index or a column title) equals text,
// ignoring letter case; -1 when none.
int FindRow(QWidget* control, const std::string& column, const std::string& text);

// Cell of the main window's status bar; false when there is none.
bool StatusCellText(int cell, std::string& text);

// Top-level windows: "<id> <kind> <visible> <title>" per line.
std::string WindowList();

}  // namespace e2edriver
