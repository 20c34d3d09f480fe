// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Private to the toolkit. The top-level window of a PMFrameWindow; its one
// child is the client. Closing it sends WM_CLOSE to the client.

#include <QWidget>

namespace pmq {

class FrameWidget : public QWidget {
public:
    FrameWidget();
    void SetClient(QWidget* c) { client = c; }
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QWidget* client = nullptr;
};

}  // namespace pmq
