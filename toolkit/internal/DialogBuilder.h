// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Private to the toolkit. Builds a dialog window and its controls from a
// template; the dialog procedure is DlgProcMain.

#include <QWidget>

#include "toolkit/PMTemplates.h"

namespace pmq {

// parent: the page holder for a notebook page, else null (owner decides).
HWND BuildDialog(const PMDialogTemplate& tmpl, QWidget* pageParent, HWND owner);

}  // namespace pmq
