// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Private to the toolkit. The notebook's tabs; each tab holds a page: the
// page dialog above its status line.

#include <QLabel>
#include <QPointer>
#include <QTabWidget>

namespace pmq {

class NotebookWidget : public QTabWidget {
public:
    explicit NotebookWidget(QWidget* parent);
    QSize PageArea() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
};

class PageHolder : public QWidget {
public:
    explicit PageHolder(QWidget* parent);
    QLabel* status;
    QPointer<QWidget> page;  // the page dialog may go before its notebook
    static int StatusHeight(const QWidget* w);

protected:
    void resizeEvent(QResizeEvent* e) override;
};

}  // namespace pmq
