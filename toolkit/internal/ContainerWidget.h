#pragma once

// Private to the toolkit. The detail view of a container. Each row's item
// carries its record; Enter or a double click sends CN_ENTER, the context
// menu request CN_CONTEXTMENU and F1 CN_HELP to the owner.

#include <QTreeWidget>

#include "toolkit/PMTypes.h"

struct PMRecord;

namespace pmq {

class ContainerWidget : public QTreeWidget {
public:
    explicit ContainerWidget(QWidget* parent);

    static PMRecord* RecordOf(const QTreeWidgetItem* item);
    static void SetRecord(QTreeWidgetItem* item, PMRecord* record);

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Notify(unsigned code, MPARAM mp2);
};

}  // namespace pmq
