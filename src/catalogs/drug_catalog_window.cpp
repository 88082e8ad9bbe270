#include "catalogs/drug_catalog_window.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "catalogs/catalog_queries.h"
#include "catalogs/drug_edit_dialog.h"
#include "catalogs/notice_dialog.h"
#include "core/process_values.h"
#include "core/text.h"
#include "db/clinic_database.h"
#include "db/row_reader.h"
#include "report/list_report.h"
#include "ui/list_grid.h"
#include "ui/named.h"
#include "ui/notice.h"
#include "ui/picture_button.h"
#include "ui/report_preview.h"

using namespace catalogs;

namespace {
const QString kTitle = QStringLiteral("温馨提示");
}  // namespace

DrugCatalogWindow::DrugCatalogWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    // The caption it has always had, until the clinic saves a name of its own.
    followClinicProfile(this, [this] {
        setWindowTitle(clinicProfile.clinicName == startupProfile().clinicName
                           ? QStringLiteral("南岭村卫生所药品管理")
                           : clinicProfile.clinicName + QStringLiteral("药品管理"));
    });

    分组框1 = named(new QGroupBox(this), QStringLiteral("分组框1"));
    分组框3 = named(new QGroupBox(分组框1), QStringLiteral("分组框3"));
    buildToolRow(分组框3, {{&超级按钮添加, QStringLiteral("超级按钮添加"),
                            QStringLiteral(":/pictures/add.png"), QStringLiteral("添加")},
                           {&超级按钮修改, QStringLiteral("超级按钮修改"),
                            QStringLiteral(":/pictures/edit.png"), QStringLiteral("修改")},
                           {&超级按钮删除, QStringLiteral("超级按钮删除"),
                            QStringLiteral(":/pictures/delete.png"), QStringLiteral("删除")},
                           {&超级按钮打印机, QStringLiteral("超级按钮打印机"),
                            QStringLiteral(":/pictures/print.png"), QStringLiteral("打印")}});

    分组框2 = named(new QGroupBox(分组框1), QStringLiteral("分组框2"));
    标签查找 = named(new QLabel(QStringLiteral("输入商品名或拼音简码搜索"), 分组框2),
                     QStringLiteral("标签查找"));
    编辑框药品名称 = named(new QLineEdit(分组框2), QStringLiteral("编辑框药品名称"));
    按钮查找 = named(new QPushButton(QStringLiteral("查找"), 分组框2), QStringLiteral("按钮查找"));
    标签查找->setGeometry(12, 22, 170, 24);
    编辑框药品名称->setGeometry(186, 20, 180, 28);
    按钮查找->setGeometry(376, 19, 72, 30);
    分组框2->setGeometry(分组框3->geometry().right() + 12, 0, 462, 66);

    高级表格2 = named(new ListGrid(this), QStringLiteral("高级表格2"));
    高级表格2->setColumns(drugListColumns());
    高级表格2->tableModel()->setAlternateColours(true);

    connect(按钮查找, &QPushButton::clicked, this, &DrugCatalogWindow::onSearchClicked);
    connect(编辑框药品名称, &QLineEdit::returnPressed, this, &DrugCatalogWindow::onSearchClicked);
    connect(超级按钮添加, &QToolButton::clicked, this, &DrugCatalogWindow::onAddClicked);
    connect(超级按钮修改, &QToolButton::clicked, this, &DrugCatalogWindow::onModifyClicked);
    connect(超级按钮删除, &QToolButton::clicked, this, &DrugCatalogWindow::onDeleteClicked);
    connect(超级按钮打印机, &QToolButton::clicked, this, &DrugCatalogWindow::onPrintClicked);
    connect(高级表格2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &DrugCatalogWindow::onCursorMoved);

    const QScreen *screen = QGuiApplication::primaryScreen();
    resize(screen ? screen->availableGeometry().size() : QSize(1366, 728));
    setWindowState(Qt::WindowMaximized);
    loadList(编辑框药品名称->text());
}

void DrugCatalogWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    分组框1->setGeometry(-5, 0, width() + 10, 70);
    高级表格2->setGeometry(0, 70, std::max(0, width() - 18), std::max(0, height() - 76));
    高级表格2->setGridColumnWidth(kDrugAddedTime, std::max(1, width() - 1028));
}

bool DrugCatalogWindow::hasDataRows() const {
    // The rows shown tell it: a catalog still reading has its first ones.
    return 高级表格2->tableModel()->dataRowCount() > 0;
}

void DrugCatalogWindow::onCursorMoved() {
    const int row = 高级表格2->cursorRow();
    if (hasDataRows() && row > 0) selectedDrugId = 高级表格2->text(row, kDrugId);
}

void DrugCatalogWindow::reload() {
    loadList(编辑框药品名称->text());
}

void DrugCatalogWindow::loadList(const QString &searchText) {
    ClinicDatabase db;
    // An unreadable file is no empty catalog: the list keeps what it showed
    // and the doctor reads why.
    if (!db.open()) {
        showNotice(this, QStringLiteral("数据库打开失败，请稍后再试！\n") + db.failureReason(),
                   NoticeIcon::None, kTitle);
        return;
    }
    db.close();
    // The catalog's cells are read by position: every column is kept.
    auto reader = std::make_unique<RowReader>(drugSearchSql(searchText));
    reader->start();
    高级表格2->loadReader(std::move(reader), drugListCells());
    onCursorMoved();
}

void DrugCatalogWindow::onSearchClicked() {
    reload();
}

void DrugCatalogWindow::onAddClicked() {
    drugDialogMode = kDrugAdd;
    DrugEditDialog dialog(this, this);
    dialog.exec();
}

void DrugCatalogWindow::onModifyClicked() {
    if (!hasDataRows()) return;
    // The hand-over value is shared by every drug list: another list opened
    // meanwhile (from reception) may have set it to its own row. The dialog
    // must edit the drug under this list's cursor.
    onCursorMoved();
    drugDialogMode = kDrugModify;
    DrugEditDialog dialog(this, this);
    dialog.exec();
}

void DrugCatalogWindow::onDeleteClicked() {
    const int row = 高级表格2->cursorRow();
    if (!hasDataRows() || row <= 0) return;
    const qint64 id = leadingWholeNumber(高级表格2->text(row, kDrugId));
    if (id <= 0) return;

    ClinicDatabase db;
    if (!db.open()) {
        showNotice(this, QStringLiteral("数据库打开失败，请稍后再试！"), NoticeIcon::None, kTitle);
        return;
    }
    if (!db.openTable(kDrugTable)) {
        showNotice(this, QStringLiteral("读取数据库失败，请稍后再试！"), NoticeIcon::None, kTitle);
        return;
    }
    if (!db.locate(drugKeyCondition(QString::number(id)))) {
        NoticeDialog::showNotice(NoticeKind::drugNotFound, this);
        return;
    }
    const QString question =
        QStringLiteral("您确定要删除") + 高级表格2->text(row, kDrugName) + QStringLiteral("？");
    if (!askNotice(this, question, NoticeIcon::Exclamation, kTitle)) return;
    if (!db.deleteCurrent()) {
        // The file was locked or went away meanwhile: the drug is still there.
        db.close();
        showNotice(this, QStringLiteral("删除失败，请稍后再试！"), NoticeIcon::Error, kTitle);
        return;
    }
    db.close();
    showNotice(this, QStringLiteral("删除成功！"), NoticeIcon::None, kTitle);
    reload();
}

void DrugCatalogWindow::onPrintClicked() {
    ListReport report;
    report.setTitle(QStringLiteral("常用药品打印"));
    report.setLandscape(false);
    report.setHeading(clinicProfile.clinicName + QStringLiteral("药品信息表"));
    // The printed columns and the grid columns they come from.
    const QList<std::tuple<QString, int, int>> columns = {
        {QStringLiteral("序号"), 100, kDrugNumber},
        {QStringLiteral("药品名称"), 250, kDrugName},
        {QStringLiteral("规格"), 180, kDrugSpec},
        {QStringLiteral("出库量"), 100, kDrugDispensed},
        {QStringLiteral("单位"), 100, kDrugUnit},
        {QStringLiteral("单价"), 100, kDrugPrice},
        {QStringLiteral("类别"), 100, kDrugCategory}};
    for (const auto &[name, width, column] : columns)
        report.addColumn(
            name, width,
            column == kDrugCategory ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    const ListGrid *grid = 高级表格2;
    report.setFetchRecords([grid, columns](ListReport &r) {
        for (int row = 1; row < grid->rowCountWithTitle(); ++row) {
            r.appendRecord();
            for (const auto &[name, width, column] : columns)
                r.setField(name, grid->text(row, column));
            r.postRecord();
        }
    });
    showReport(report, this);
}
