// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Private to the toolkit. The window of a PMDialog: modal, modeless, or a
// notebook page. Closing, Escape and F1 become messages for the dialog
// procedure; only WinDismissDlg ends it.

#include <QDialog>

namespace pmq {

class DialogWidget : public QDialog {
public:
    DialogWidget(QWidget* parent, bool page);

    void Dismiss(int result);
    bool IsPage() const { return page; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    bool page;
};

}  // namespace pmq
