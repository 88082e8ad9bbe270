#include "catalogs/item_list_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/process_values.h"
#include "core/text.h"
#include "core/typed_quantity.h"
#include "db/clinic_database.h"
#include "ui/list_grid.h"
#include "ui/named.h"
#include "ui/notice.h"

using namespace catalogs;

ItemListWindow::ItemListWindow(const ItemCatalog &catalog, QSize size, int gridHeight,
                               QWidget *parent)
    : QDialog(parent), catalog_(catalog) {
    resize(size);
    setWindowTitle(catalog_.table + QStringLiteral("管理"));
    高级表格1 = named(new ListGrid(this), QStringLiteral("高级表格1"));
    高级表格1->setGeometry(0, 0, 792, gridHeight);
    高级表格1->setColumns(itemListColumns());
    按钮添加 = named(new QPushButton(QStringLiteral("添加"), this), QStringLiteral("按钮添加"));
    按钮删除 = named(new QPushButton(QStringLiteral("删除"), this), QStringLiteral("按钮删除"));
    按钮添加->setGeometry(560, gridHeight + 14, 100, 32);
    按钮删除->setGeometry(680, gridHeight + 14, 100, 32);
    按钮添加->setAutoDefault(false);
    按钮删除->setAutoDefault(false);
    connect(按钮添加, &QPushButton::clicked, this, &ItemListWindow::onAddClicked);
    connect(按钮删除, &QPushButton::clicked, this, &ItemListWindow::onDeleteClicked);
    loadList();
}

void ItemListWindow::loadList() {
    ClinicDatabase db;
    db.open();
    ResultSet rows = db.query(itemListSql(catalog_));
    db.close();
    高级表格1->loadRows(std::move(rows), itemListCells());
    // Delete asks nothing, so no row is picked for the user: a press before
    // choosing one, or a second press after a delete, deletes nothing.
    高级表格1->setCursorRow(0);
    高级表格1->setGridColumnWidth(kItemAddedDate,
                                  itemDateColumnWidth(高级表格1->rowCountWithTitle()));
}

void ItemListWindow::onAddClicked() {
    openAddDialog();
}

void ItemListWindow::onDeleteClicked() {
    // The title row and an empty cell give 0, which names no item.
    const int row = 高级表格1->cursorRow();
    const qint64 id = leadingWholeNumber(高级表格1->text(row, kItemId));
    if (id > 0) {
        ClinicDatabase db;
        bool done = db.open();
        if (done && catalog_.table == treatmentItems().table) {
            done = db.execute(treatmentDeleteSql(id));
        } else if (done) {
            done = db.openTable(catalog_.table);
            if (done && db.locate(catalog_.idColumn + QStringLiteral(" = ") + QString::number(id)))
                done = db.deleteCurrent();
        }
        db.close();
        if (!done)
            showNotice(this, QStringLiteral("删除失败，请稍后再试"), NoticeIcon::Error,
                       NoticeTitle);
    }
    loadList();
}

ItemAddDialog::ItemAddDialog(const ItemCatalog &catalog, ItemListWindow *list, QWidget *parent)
    : QDialog(parent), catalog_(catalog), list_(list) {
    setFixedSize(440, 247);
    setWindowTitle(catalog_.heading);
    标签标题 = named(new QLabel(catalog_.heading, this), QStringLiteral("标签标题"));
    QFont headingFont = 标签标题->font();
    headingFont.setPointSize(14);
    headingFont.setBold(true);
    标签标题->setFont(headingFont);
    标签标题->setGeometry(20, 10, 400, 30);
    标签标题->setAlignment(Qt::AlignCenter);
    const QList<std::tuple<QLineEdit **, QString, QString>> boxes = {
        {&编辑框项目名称, QStringLiteral("编辑框项目名称"), QStringLiteral("项目名称")},
        {&编辑框单位, QStringLiteral("编辑框单位"), QStringLiteral("单    位")},
        {&编辑框单价, QStringLiteral("编辑框单价"), QStringLiteral("单    价")}};
    int y = 56;
    for (const auto &[member, name, caption] : boxes) {
        auto *label = new QLabel(caption, this);
        label->setGeometry(40, y, 80, 28);
        *member = named(new QLineEdit(this), name);
        (*member)->setGeometry(130, y, 260, 28);
        y += 40;
    }
    按钮添加 = named(new QPushButton(QStringLiteral("确定"), this), QStringLiteral("按钮添加"));
    按钮取消 = named(new QPushButton(QStringLiteral("取消"), this), QStringLiteral("按钮取消"));
    按钮添加->setGeometry(130, 190, 100, 32);
    按钮取消->setGeometry(290, 190, 100, 32);
    connect(按钮添加, &QPushButton::clicked, this, &ItemAddDialog::onAddClicked);
    connect(按钮取消, &QPushButton::clicked, this, &QDialog::reject);
}

void ItemAddDialog::onAddClicked() {
    ItemForm item{编辑框项目名称->text(), 编辑框单位->text(), 编辑框单价->text()};
    if (!itemFormComplete(item)) {
        showNotice(this, QStringLiteral("项目信息不完整，请检查"), NoticeIcon::Error, NoticeTitle);
        return;
    }
    // The price is charged on every line of the item: it must be an amount.
    const std::optional<QString> price = storedPriceText(item.price);
    if (!price) {
        showNotice(this, priceRefusedMessage(QStringLiteral("单价")), NoticeIcon::Error,
                   NoticeTitle);
        编辑框单价->setFocus();
        编辑框单价->selectAll();
        return;
    }
    item.price = *price;
    // Name, unit and price are copied into the item lines of visits, where
    // these two signs separate cells and lines.
    if (anyHoldsLineSeparator({item.name, item.unit, item.price})) {
        showNotice(this, QStringLiteral("项目信息中不能含有“☆”或“□”，请检查"), NoticeIcon::Error,
                   NoticeTitle);
        return;
    }
    ClinicDatabase db;
    if (!db.open() || !db.openTable(catalog_.table) ||
        !db.insertRow(catalog_.table, newItemFields(item, clinicProfile.userName))) {
        // Nothing was written; the boxes keep what was typed.
        showNotice(this, QStringLiteral("保存失败，请稍后再试"), NoticeIcon::Error, NoticeTitle);
        return;
    }
    db.close();
    showNotice(this, QStringLiteral("保存成功"), NoticeIcon::Question, NoticeTitle);
    编辑框单价->clear();
    编辑框单位->clear();
    编辑框项目名称->clear();
    if (list_) list_->loadList();
}
