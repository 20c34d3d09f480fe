// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Private to the toolkit. A window whose messages go to a window procedure:
// the client of a frame, or a custom control. Qt events become WM_PAINT,
// WM_SIZE, WM_CHAR, WM_HELP and WM_PRESPARAMCHANGED.

#include <QWidget>

#include "toolkit/PMTypes.h"

namespace pmq {

class ProcWidget : public QWidget {
public:
    explicit ProcWidget(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QSize lastSize;
};

// WM_CHAR parameters for a key, or false when the key has no PM meaning.
bool KeyToChar(const class QKeyEvent* e, MPARAM& mp1, MPARAM& mp2);

}  // namespace pmq
