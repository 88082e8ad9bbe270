#include "catalogs/template_list_window.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include "core/prescription_text.h"
#include "db/clinic_database.h"
#include "ui/list_grid.h"
#include "ui/named.h"
#include "ui/notice.h"

using namespace catalogs;

TemplateListWindow::TemplateListWindow(const TemplateCatalog &catalog, qint64 &selectedId,
                                       QWidget *parent)
    : QDialog(parent), catalog_(catalog), selectedId_(selectedId) {
    setWindowTitle(QString());
    resize(835, 600);
    树型框1 = named(new QTreeWidget(this), QStringLiteral("树型框1"));
    树型框1->setGeometry(0, 0, 176, 528);
    树型框1->setHeaderHidden(true);
    树型框1->setRootIsDecorated(false);
    高级表格1 = named(new ListGrid(this), QStringLiteral("高级表格1"));
    高级表格1->setGeometry(176, 0, 650, 528);
    高级表格1->setColumns(catalog_.columns);
    高级表格1->tableModel()->setAlternateColours(true);
    高级表格1->setRowCountWithTitle(1);
    分组框1 = named(new QGroupBox(this), QStringLiteral("分组框1"));
    分组框1->setGeometry(0, 528, 824, 42);
    按钮删除 =
        named(new QPushButton(QStringLiteral("删除处方"), 分组框1), QStringLiteral("按钮删除"));
    按钮删除->setGeometry(688, 8, 128, 32);
    按钮删除->setAutoDefault(false);

    connect(树型框1, &QTreeWidget::itemSelectionChanged, this,
            &TemplateListWindow::onTemplateSelected);
    connect(按钮删除, &QPushButton::clicked, this, &TemplateListWindow::onDeleteClicked);
    fillTree();
}

void TemplateListWindow::fillTree() {
    树型框1->clear();
    ClinicDatabase db;
    db.open();
    ResultSet rows = db.query(templateTreeSql(catalog_));
    db.close();
    QList<QTreeWidgetItem *> items;
    while (rows.next()) {
        auto *item = new QTreeWidgetItem(QStringList{rows.text(QStringLiteral("处方名称"))});
        item->setData(0, Qt::UserRole, rows.integer(catalog_.idColumn));
        items << item;
    }
    树型框1->addTopLevelItems(items);
}

void TemplateListWindow::onTemplateSelected() {
    const QTreeWidgetItem *item = 树型框1->currentItem();
    if (!item || !item->isSelected()) return;
    selectedId_ = item->data(0, Qt::UserRole).toLongLong();
    showLines();
}

void TemplateListWindow::showLines() {
    高级表格1->setRowCountWithTitle(1);
    ClinicDatabase db;
    db.open();
    ResultSet rows = db.query(templateByIdSql(catalog_, selectedId_));
    db.close();
    if (!rows.next()) return;
    const QList<QStringList> lines = PrescriptionText::split(rows.text(QStringLiteral("处方组成")));
    高级表格1->setRowCountWithTitle(int(lines.size()) + 1);
    for (int i = 0; i < lines.size(); ++i) {
        // A line written short shows the cells it has.
        const int cells = std::min(int(lines[i].size()), catalog_.shownCells);
        for (int c = 0; c < cells; ++c) 高级表格1->setText(i + 1, c, lines[i][c]);
    }
}

void TemplateListWindow::onDeleteClicked() {
    // Only a template selected in this window is deleted: before any
    // selection, or once the selected one is gone, the button does nothing.
    const QTreeWidgetItem *item = 树型框1->currentItem();
    if (!item || !item->isSelected()) return;
    // The remembered id is shared with the other window of this kind (the one
    // reception keeps open), which may have moved it to another template.
    selectedId_ = item->data(0, Qt::UserRole).toLongLong();
    ClinicDatabase db;
    bool failed = !db.open() || !db.openTable(catalog_.table);
    if (!failed && db.locate(templateKeyCondition(catalog_, selectedId_)))
        failed = !db.deleteCurrent();
    db.close();
    if (failed) {
        showNotice(this, QStringLiteral("删除失败，请稍后再试！"), NoticeIcon::Error,
                   QStringLiteral("温馨提示"));
        return;
    }
    showLines();
    fillTree();
}
