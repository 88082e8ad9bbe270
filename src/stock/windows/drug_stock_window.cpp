#include "stock/windows/drug_stock_window.h"

#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "report/list_report.h"
#include "stock/windows/drug_batches_dialog.h"
#include "stock/windows/stock_receive_dialog.h"
#include "stock/windows/stock_setting_dialog.h"
#include "stock/windows/stock_write_off_dialog.h"
#include "stock/windows/stocktake_dialog.h"
#include "ui/list_grid.h"
#include "ui/named.h"
#include "ui/notice.h"
#include "ui/picture_button.h"
#include "ui/report_preview.h"

using stock::StockFilter;

QStringList DrugStockWindow::listColumnNames() {
    return {QStringLiteral("YID"),      QStringLiteral("商品名"),   QStringLiteral("规格"),
            QStringLiteral("单位"),     QStringLiteral("类别"),     QStringLiteral("库存"),
            QStringLiteral("库存下限"), QStringLiteral("最近效期"), QStringLiteral("低于下限"),
            QStringLiteral("近效期"),   QStringLiteral("已过期")};
}

QVector<TableModel::CellFunction> DrugStockWindow::listCells(const ResultSet &rows) {
    const auto at = [&rows](const char16_t *name) {
        return rows.columnIndex(QString::fromUtf16(name));
    };
    const int id = at(u"YID"), name = at(u"商品名"), packing = at(u"规格"), unit = at(u"单位"),
              category = at(u"类别"), onHand = at(u"库存"), level = at(u"库存下限"),
              expiry = at(u"最近效期"), below = at(u"低于下限"), near = at(u"近效期"),
              expired = at(u"已过期");
    QVector<TableModel::CellFunction> cells(DrugStockWindow::kColumnCount);
    cells[DrugStockWindow::kNumber] = [](const ResultSet &, int row) {
        return QString::number(row + 1);
    };
    cells[DrugStockWindow::kName] = [name](const ResultSet &r, int row) {
        return r.text(row, name);
    };
    cells[DrugStockWindow::kPacking] = [packing](const ResultSet &r, int row) {
        return r.text(row, packing);
    };
    cells[DrugStockWindow::kUnit] = [unit, category](const ResultSet &r, int row) {
        return stock::stockUnit(r.text(row, category), r.text(row, unit));
    };
    cells[DrugStockWindow::kStock] = [onHand](const ResultSet &r, int row) {
        return stock::quantityText(r.integer(row, onHand));
    };
    cells[DrugStockWindow::kLevel] = [level](const ResultSet &r, int row) {
        return r.isNull(row, level)
                   ? QString()
                   : stock::quantityText(stock::tenthsOfStored(r.real(row, level)));
    };
    cells[DrugStockWindow::kExpiry] = [expiry](const ResultSet &r, int row) {
        return r.text(row, expiry);
    };
    cells[DrugStockWindow::kStatus] = [onHand, below, near, expired](const ResultSet &r, int row) {
        return stock::statusText(r.integer(row, onHand) < 0, r.integer(row, below) != 0,
                                 r.integer(row, near) != 0, r.integer(row, expired) != 0);
    };
    cells[DrugStockWindow::kDrugId] = [id](const ResultSet &r, int row) { return r.text(row, id); };
    return cells;
}

DrugStockWindow::DrugStockWindow(StockFilter filter, QWidget *parent)
    : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    followClinicProfile(
        this, [this] { setWindowTitle(clinicProfile.clinicName + QStringLiteral("药品库存")); });

    分组框1 = named(new QGroupBox(this), QStringLiteral("分组框1"));
    分组框3 = named(new QGroupBox(分组框1), QStringLiteral("分组框3"));
    buildToolRow(分组框3,
                 {{&超级按钮入库, QStringLiteral("超级按钮入库"),
                   QStringLiteral(":/pictures/stock_receive.png"), QStringLiteral("入库")},
                  {&超级按钮盘点, QStringLiteral("超级按钮盘点"),
                   QStringLiteral(":/pictures/stock_count.png"), QStringLiteral("盘点")},
                  {&超级按钮报损, QStringLiteral("超级按钮报损"),
                   QStringLiteral(":/pictures/stock_write_off.png"), QStringLiteral("报损")},
                  {&超级按钮批次, QStringLiteral("超级按钮批次"),
                   QStringLiteral(":/pictures/stock_batches.png"), QStringLiteral("批次")},
                  {&超级按钮设置, QStringLiteral("超级按钮设置"),
                   QStringLiteral(":/pictures/stock_setting.png"), QStringLiteral("设置")},
                  {&超级按钮打印机, QStringLiteral("超级按钮打印机"),
                   QStringLiteral(":/pictures/print.png"), QStringLiteral("打印")}});

    分组框2 = named(new QGroupBox(分组框1), QStringLiteral("分组框2"));
    标签查找 = named(new QLabel(QStringLiteral("输入商品名或拼音简码搜索"), 分组框2),
                     QStringLiteral("标签查找"));
    编辑框药品名称 = named(new QLineEdit(分组框2), QStringLiteral("编辑框药品名称"));
    按钮查找 = named(new QPushButton(QStringLiteral("查找"), 分组框2), QStringLiteral("按钮查找"));
    标签筛选 = named(new QLabel(QStringLiteral("筛选"), 分组框2), QStringLiteral("标签筛选"));
    组合框筛选 = named(new QComboBox(分组框2), QStringLiteral("组合框筛选"));
    组合框筛选->addItems(stock::stockFilterTexts());
    组合框筛选->setCurrentIndex(int(filter));
    标签查找->setGeometry(12, 22, 170, 24);
    编辑框药品名称->setGeometry(186, 20, 180, 28);
    按钮查找->setGeometry(376, 19, 72, 30);
    标签筛选->setGeometry(466, 22, 36, 24);
    组合框筛选->setGeometry(504, 20, 110, 28);
    分组框2->setGeometry(分组框3->geometry().right() + 12, 0, 630, 66);
    标签合计 = named(new QLabel(分组框1), QStringLiteral("标签合计"));
    标签合计->setGeometry(分组框2->geometry().right() + 16, 24, 420, 28);

    高级表格1 = named(new ListGrid(this), QStringLiteral("高级表格1"));
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    高级表格1->setColumns({{QStringLiteral("序号"), 60},
                           {QStringLiteral("药品名称"), 220},
                           {QStringLiteral("规格"), 160},
                           {QStringLiteral("单位"), 60},
                           {QStringLiteral("库存"), 90, right},
                           {QStringLiteral("库存下限"), 80, right},
                           {QStringLiteral("最近效期"), 110, Qt::AlignCenter},
                           {QStringLiteral("状态"), 180},
                           {QString(), 0}});
    高级表格1->tableModel()->setAlternateColours(true);
    高级表格1->tableModel()->setRowColours([this](int row) { return rowColour(row); });

    connect(按钮查找, &QPushButton::clicked, this, &DrugStockWindow::onSearchClicked);
    connect(编辑框药品名称, &QLineEdit::returnPressed, this, &DrugStockWindow::onSearchClicked);
    connect(组合框筛选, &QComboBox::currentIndexChanged, this, &DrugStockWindow::onFilterChosen);
    connect(超级按钮入库, &QToolButton::clicked, this, &DrugStockWindow::onReceiveClicked);
    connect(超级按钮盘点, &QToolButton::clicked, this, &DrugStockWindow::onCountClicked);
    connect(超级按钮报损, &QToolButton::clicked, this, &DrugStockWindow::onWriteOffClicked);
    connect(超级按钮批次, &QToolButton::clicked, this, &DrugStockWindow::onBatchesClicked);
    connect(超级按钮设置, &QToolButton::clicked, this, &DrugStockWindow::onSettingClicked);
    connect(超级按钮打印机, &QToolButton::clicked, this, &DrugStockWindow::onPrintClicked);
    connect(高级表格1->tableModel(), &TableModel::readingFinished, this,
            &DrugStockWindow::onListRead);
    connect(高级表格1, &QAbstractItemView::doubleClicked, this, &DrugStockWindow::onBatchesClicked);

    const QScreen *screen = QGuiApplication::primaryScreen();
    resize(screen ? screen->availableGeometry().size() : QSize(1366, 728));
    setWindowState(Qt::WindowMaximized);
    reload();
}

void DrugStockWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    分组框1->setGeometry(-5, 0, width() + 10, 70);
    高级表格1->setGeometry(0, 70, std::max(0, width() - 18), std::max(0, height() - 76));
    // The status takes what the other columns leave.
    int others = 0;
    for (int column = 0; column < kStatus; ++column) others += 高级表格1->gridColumnWidth(column);
    高级表格1->setGridColumnWidth(kStatus, std::max(180, width() - 18 - others - 24));
}

StockFilter DrugStockWindow::filter() const {
    return StockFilter(std::max(0, 组合框筛选->currentIndex()));
}

void DrugStockWindow::setFilter(StockFilter filter) {
    if (组合框筛选->currentIndex() == int(filter))
        reload();
    else
        组合框筛选->setCurrentIndex(int(filter));
}

void DrugStockWindow::reload() {
    // The list read anew stays on the drug the doctor was at, while it is
    // still listed: among the rows shown first, else among the rest.
    const qint64 kept = cursorDrugId();
    loadList(编辑框药品名称->text(), filter());
    if (kept <= 0) return;
    const QString id = QString::number(kept);
    const TableModel *model = 高级表格1->tableModel();
    for (int pass = 0; pass < 2; ++pass) {
        for (int row = 1; row <= model->dataRowCount(); ++row)
            if (model->text(row - 1, kDrugId) == id) {
                高级表格1->setCursorRow(row);
                return;
            }
        if (!model->isReading()) return;
        高级表格1->tableModel()->finishReading();
    }
}

void DrugStockWindow::loadList(const QString &searchText, StockFilter filter) {
    // The first drugs show at once, the rest follow; the count is said once
    // every drug is in (onListRead).
    标签合计->clear();
    auto reader =
        std::make_unique<RowReader>(stock::stockListSql(searchText, filter, clinicNow().date()));
    reader->keepColumns(listColumnNames());
    reader->start();
    QVector<TableModel::CellFunction> cells = listCells(reader->rows());
    // A list that could not be read is an error, never an empty stock: the
    // grid says so and keeps the drugs it showed, and their count stays.
    if (!高级表格1->loadReader(std::move(reader), std::move(cells)) &&
        !高级表格1->tableModel()->isReading())
        onListRead();
}

void DrugStockWindow::onListRead() {
    标签合计->setText(QStringLiteral("共 ") +
                      QString::number(高级表格1->tableModel()->dataRowCount()) +
                      QStringLiteral(" 种药品"));
}

QColor DrugStockWindow::rowColour(int row) const {
    // The status names the row's warnings, the worst first.
    const QString status = 高级表格1->tableModel()->text(row, kStatus);
    if (status.isEmpty()) return {};
    if (status.contains(QStringLiteral("已过期"))) return expiredColour();
    if (status.contains(QStringLiteral("低于下限"))) return belowLevelColour();
    if (status.contains(QStringLiteral("近效期"))) return nearExpiryColour();
    return {};
}

qint64 DrugStockWindow::cursorDrugId() const {
    const int row = 高级表格1->cursorRow();
    if (row < 1) return 0;
    return 高级表格1->text(row, kDrugId).toLongLong();
}

qint64 DrugStockWindow::chosenDrug() {
    const qint64 id = cursorDrugId();
    if (id <= 0)
        showNotice(this, QStringLiteral("请先在列表中选择一种药品！"), NoticeIcon::Exclamation,
                   NoticeTitle);
    return id;
}

void DrugStockWindow::onSearchClicked() {
    reload();
}

void DrugStockWindow::onFilterChosen() {
    reload();
}

void DrugStockWindow::onReceiveClicked() {
    StockReceiveDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted) reload();
}

void DrugStockWindow::onCountClicked() {
    const qint64 id = chosenDrug();
    if (id <= 0) return;
    StocktakeDialog dialog(id, this);
    if (!dialog.loaded()) return;
    if (dialog.exec() == QDialog::Accepted) reload();
}

void DrugStockWindow::onWriteOffClicked() {
    const qint64 id = chosenDrug();
    if (id <= 0) return;
    StockWriteOffDialog dialog(id, 0, this);
    if (!dialog.loaded()) return;
    if (dialog.exec() == QDialog::Accepted) reload();
}

void DrugStockWindow::onBatchesClicked() {
    const qint64 id = chosenDrug();
    if (id <= 0) return;
    DrugBatchesDialog dialog(id, this);
    if (!dialog.loaded()) return;
    dialog.exec();
    // A write-off or a count made from there changes the figures.
    if (dialog.changedStock()) reload();
}

void DrugStockWindow::onSettingClicked() {
    const qint64 id = chosenDrug();
    if (id <= 0) return;
    StockSettingDialog dialog(id, this);
    if (!dialog.loaded()) return;
    if (dialog.exec() == QDialog::Accepted) reload();
}

void DrugStockWindow::onPrintClicked() {
    ListReport report;
    report.setTitle(QStringLiteral("药品库存打印"));
    report.setLandscape(false);
    const StockFilter shown = filter();
    report.setHeading(clinicProfile.clinicName + QStringLiteral("药品库存表") +
                      (shown == StockFilter::All
                           ? QString()
                           : QStringLiteral("（") + stock::stockFilterText(shown) + u'）'));
    // The printed columns and the grid columns they come from.
    // Sized so that the page narrows them little and the longest status
    // ("已过期、低于下限") prints whole beside the widened number columns.
    const QList<std::tuple<QString, int, int>> columns = {
        {QStringLiteral("序号"), 45, kNumber},     {QStringLiteral("药品名称"), 170, kName},
        {QStringLiteral("规格"), 120, kPacking},   {QStringLiteral("单位"), 45, kUnit},
        {QStringLiteral("库存"), 70, kStock},      {QStringLiteral("库存下限"), 70, kLevel},
        {QStringLiteral("最近效期"), 95, kExpiry}, {QStringLiteral("状态"), 150, kStatus}};
    for (const auto &[name, width, column] : columns)
        report.addColumn(name, width,
                         column == kStock || column == kLevel ? Qt::AlignRight | Qt::AlignVCenter
                                                              : Qt::AlignLeft | Qt::AlignVCenter);
    const ListGrid *grid = 高级表格1;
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
