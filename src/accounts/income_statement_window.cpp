#include "accounts/income_statement_window.h"

#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>

#include "accounts/csv_export.h"
#include "accounts/income_charts.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "core/text.h"
#include "report/list_report.h"
#include "ui/list_grid.h"
#include "ui/named.h"
#include "ui/notice.h"
#include "ui/report_preview.h"

namespace {

QDateEdit *dateBox(QWidget *parent, const QString &name) {
    auto *box = named(new QDateEdit(parent), name);
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    box->setCalendarPopup(true);
    return box;
}

ListGrid *grid(QWidget *parent, const QString &name, const QList<ListGrid::Column> &columns) {
    auto *list = named(new ListGrid(parent), name);
    list->setColumns(columns);
    list->tableModel()->setAlternateColours(true);
    return list;
}

QChartView *chartView(QWidget *parent, const QString &name) {
    auto *view = named(new QChartView(parent), name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(260, 200);
    return view;
}

void fill(ListGrid *list, const QList<QStringList> &rows) {
    list->setRowCountWithTitle(int(rows.size()) + 1);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) list->setText(r + 1, c, rows[r][c]);
    list->setCursorRow(rows.isEmpty() ? 0 : 1);
}

// The cells of the shown columns, the title row first.
QList<QStringList> gridRows(const ListGrid &list, bool withTitles) {
    QList<QStringList> rows;
    for (int r = withTitles ? 0 : 1; r < list.rowCountWithTitle(); ++r) {
        QStringList row;
        for (int c = 0; c < list.gridColumnCount(); ++c)
            if (list.gridColumnWidth(c) > 0) row << list.text(r, c);
        rows << row;
    }
    return rows;
}

// Where the export starts: the user's documents folder, or the home folder
// where there is none.
QString documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

const QString kDebtorsHeading = QStringLiteral("欠费最多的患者");

IncomeStatementWindow::PathChooser &installedChooser() {
    static IncomeStatementWindow::PathChooser chooser;
    return chooser;
}

QString chooseExportPath(QWidget *parent, const QString &suggested) {
    if (installedChooser()) return installedChooser()(parent, suggested);
    QFileDialog dialog(parent, QStringLiteral("导出"), QFileInfo(suggested).absolutePath(),
                       QStringLiteral("CSV 文件 (*.csv)"));
    dialog.setObjectName(QStringLiteral("导出对话框"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(QFileInfo(suggested).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

}  // namespace

IncomeStatementWindow::IncomeStatementWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    followClinicProfile(
        this, [this] { setWindowTitle(clinicProfile.clinicName + QStringLiteral("收入统计")); });

    分组框1 = named(new QGroupBox(this), QStringLiteral("分组框1"));
    标签起 = named(new QLabel(QStringLiteral("统计日期"), 分组框1), QStringLiteral("标签起"));
    日期框起 = dateBox(分组框1, QStringLiteral("日期框起"));
    标签止 = named(new QLabel(QStringLiteral("至"), 分组框1), QStringLiteral("标签止"));
    日期框止 = dateBox(分组框1, QStringLiteral("日期框止"));
    按钮统计 = named(new QPushButton(QStringLiteral("统计"), 分组框1), QStringLiteral("按钮统计"));
    按钮打印 = named(new QPushButton(QStringLiteral("打印"), 分组框1), QStringLiteral("按钮打印"));
    按钮导出 = named(new QPushButton(QStringLiteral("导出"), 分组框1), QStringLiteral("按钮导出"));
    标签起->setGeometry(12, 24, 64, 22);
    日期框起->setGeometry(78, 20, 120, 28);
    标签止->setGeometry(204, 24, 20, 22);
    日期框止->setGeometry(226, 20, 120, 28);
    按钮统计->setGeometry(358, 19, 72, 30);
    按钮打印->setGeometry(440, 19, 72, 30);
    按钮导出->setGeometry(522, 19, 72, 30);

    选择夹1 = named(new QTabWidget(this), QStringLiteral("选择夹1"));

    收入页_ = new QWidget;
    收入明细 = grid(收入页_, QStringLiteral("收入明细"), accounts::incomeColumns());
    收入分栏_ = new QSplitter(Qt::Horizontal, 收入页_);
    收入分栏_->addWidget(收入明细);
    auto *charts = new QSplitter(Qt::Vertical, 收入分栏_);
    图表收入 = chartView(charts, QStringLiteral("图表收入"));
    图表构成 = chartView(charts, QStringLiteral("图表构成"));
    charts->addWidget(图表收入);
    charts->addWidget(图表构成);
    charts->setStretchFactor(0, 3);
    charts->setStretchFactor(1, 2);
    收入分栏_->addWidget(charts);
    // The grid keeps the width of its columns; the charts take the rest.
    收入分栏_->setStretchFactor(0, 0);
    收入分栏_->setStretchFactor(1, 1);
    auto *incomeLayout = new QHBoxLayout(收入页_);
    incomeLayout->setContentsMargins(2, 2, 2, 2);
    incomeLayout->addWidget(收入分栏_);
    选择夹1->addTab(收入页_, QStringLiteral("收入明细"));

    药品页_ = new QWidget;
    药品用量 = grid(药品页_, QStringLiteral("药品用量"), accounts::drugUsageColumns());
    auto *drugLayout = new QHBoxLayout(药品页_);
    drugLayout->setContentsMargins(2, 2, 2, 2);
    drugLayout->addWidget(药品用量);
    选择夹1->addTab(药品页_, QStringLiteral("药品用量"));

    账龄页_ = new QWidget;
    标签账龄 = named(new QLabel(账龄页_), QStringLiteral("标签账龄"));
    欠费账龄 = grid(账龄页_, QStringLiteral("欠费账龄"), accounts::ageingColumns());
    标签欠费患者 = named(
        new QLabel(QStringLiteral("欠费最多的患者（前%1位）").arg(accounts::kDebtorCount), 账龄页_),
        QStringLiteral("标签欠费患者"));
    欠费患者 = grid(账龄页_, QStringLiteral("欠费患者"), accounts::debtorColumns());
    auto *ageingLayout = new QGridLayout(账龄页_);
    ageingLayout->setContentsMargins(6, 6, 6, 6);
    ageingLayout->setHorizontalSpacing(16);
    ageingLayout->addWidget(标签账龄, 0, 0);
    ageingLayout->addWidget(欠费账龄, 1, 0);
    ageingLayout->addWidget(标签欠费患者, 0, 1);
    ageingLayout->addWidget(欠费患者, 1, 1);
    // Each list as wide as its columns; the bands need no more than their
    // five rows.
    for (ListGrid *list : {欠费账龄, 欠费患者}) {
        int listWidth = list->frameWidth() * 2 + 20;
        for (int c = 0; c < list->gridColumnCount(); ++c) listWidth += list->gridColumnWidth(c);
        list->setFixedWidth(listWidth);
    }
    欠费账龄->setMaximumHeight(欠费账龄->horizontalHeader()->sizeHint().height() + 5 * 22 +
                               欠费账龄->frameWidth() * 2 + 4);
    ageingLayout->setAlignment(欠费账龄, Qt::AlignTop);
    ageingLayout->setColumnStretch(2, 1);
    选择夹1->addTab(账龄页_, QStringLiteral("欠费账龄"));

    connect(按钮统计, &QPushButton::clicked, this, &IncomeStatementWindow::onStatementClicked);
    connect(按钮打印, &QPushButton::clicked, this, &IncomeStatementWindow::onPrintClicked);
    connect(按钮导出, &QPushButton::clicked, this, &IncomeStatementWindow::onExportClicked);

    // This month up to and including today.
    const QDate today = clinicNow().date();
    日期框起->setDate(QDate(today.year(), today.month(), 1));
    日期框止->setDate(today);

    const QScreen *screen = QGuiApplication::primaryScreen();
    resize(screen ? screen->availableGeometry().size() : QSize(1366, 728));
    setWindowState(Qt::WindowMaximized);
    layOut(width(), height());
    int gridWidth = 收入明细->frameWidth() * 2 + 24;
    for (int c = 0; c < 收入明细->gridColumnCount(); ++c) gridWidth += 收入明细->gridColumnWidth(c);
    收入分栏_->setSizes({gridWidth, std::max(300, width() - gridWidth)});

    runStatement();
}

void IncomeStatementWindow::setExportPathChooser(PathChooser chooser) {
    installedChooser() = std::move(chooser);
}

void IncomeStatementWindow::layOut(int width, int height) {
    分组框1->setGeometry(0, 0, width, 70);
    选择夹1->setGeometry(5, 75, std::max(0, width - 10), std::max(0, height - 80));
}

void IncomeStatementWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layOut(width(), height());
}

bool IncomeStatementWindow::runStatement() {
    const QDate first = 日期框起->date();
    const QDate last = 日期框止->date();
    if (first > last) {
        showNotice(this, QStringLiteral("起始日期不能晚于终止日期，请重新选择！"),
                   NoticeIcon::Exclamation, NoticeTitle);
        日期框起->setFocus();
        return false;
    }
    const QDate today = clinicNow().date();
    accounts::Accounts read;
    QString failure;
    if (!accounts::loadAccounts(first, last, today, &read, &failure)) {
        // No figure is shown that the file did not give: an empty page is
        // never mistaken for a day without income.
        clearPages();
        showNotice(this, QStringLiteral("数据库连接失败，请稍后再试！\n") + failure,
                   NoticeIcon::Error, NoticeTitle);
        return false;
    }
    shownFirst_ = first;
    shownLast_ = last;
    shownToday_ = today;
    shown_ = read;
    showAccounts();
    return true;
}

void IncomeStatementWindow::showAccounts() {
    QList<QStringList> income;
    for (const accounts::IncomeDay &day : shown_.statement.days)
        income << accounts::incomeCells(day);
    income << accounts::incomeCells(shown_.statement.total);
    fill(收入明细, income);

    QList<QStringList> drugs;
    for (const accounts::DrugUsage &drug : shown_.drugs) drugs << accounts::drugUsageCells(drug);
    fill(药品用量, drugs);

    QList<QStringList> bands;
    for (const accounts::AgeingBand &band : shown_.ageing.bands)
        bands << accounts::ageingCells(band);
    bands << accounts::ageingCells(shown_.ageing.total);
    fill(欠费账龄, bands);
    标签账龄->setText(QStringLiteral("欠费账龄（截至 ") + dateText(shownToday_) + u'）');
    QList<QStringList> debtors;
    for (const accounts::Debtor &debtor : shown_.ageing.debtors)
        debtors << accounts::debtorCells(debtor);
    fill(欠费患者, debtors);

    accounts::showIncomeBars(图表收入, shown_.statement, shownFirst_, shownLast_);
    accounts::showFeeShares(图表构成, shown_.statement);
}

void IncomeStatementWindow::clearPages() {
    shownFirst_ = shownLast_ = shownToday_ = QDate();
    shown_ = accounts::Accounts();
    for (ListGrid *list : {收入明细, 药品用量, 欠费账龄, 欠费患者}) list->setRowCountWithTitle(1);
    for (QChartView *view : {图表收入, 图表构成}) {
        QChart *old = view->chart();
        view->setChart(new QChart);
        delete old;
    }
}

void IncomeStatementWindow::onStatementClicked() {
    runStatement();
}

QString IncomeStatementWindow::rangeText() const {
    // Kept on one line when a long clinic name makes the heading take two.
    return dateText(shownFirst_) + QStringLiteral("\u00A0至\u00A0") + dateText(shownLast_);
}

QList<QStringList> IncomeStatementWindow::exportRows() const {
    if (选择夹1->currentWidget() == 药品页_) return gridRows(*药品用量, true);
    if (选择夹1->currentWidget() == 账龄页_) {
        // Both lists of the page, one below the other, each with its titles.
        QList<QStringList> rows = gridRows(*欠费账龄, true);
        rows << QStringList{};
        rows << gridRows(*欠费患者, true);
        return rows;
    }
    return gridRows(*收入明细, true);
}

QString IncomeStatementWindow::exportFileName() const {
    const QString range = dateText(shownFirst_) + u'_' + dateText(shownLast_);
    if (选择夹1->currentWidget() == 药品页_)
        return QStringLiteral("药品用量_") + range + QStringLiteral(".csv");
    if (选择夹1->currentWidget() == 账龄页_)
        return QStringLiteral("欠费账龄_") + dateText(shownToday_) + QStringLiteral(".csv");
    return QStringLiteral("收入统计_") + range + QStringLiteral(".csv");
}

void IncomeStatementWindow::fillPrint(ListReport &report) const {
    QString heading;
    QList<QStringList> rows;
    const ListGrid *shown = 收入明细;
    QList<ListGrid::Column> columns = accounts::incomeColumns();
    if (选择夹1->currentWidget() == 药品页_) {
        heading = QStringLiteral("药品用量表（") + rangeText() + u'）';
        shown = 药品用量;
        columns = accounts::drugUsageColumns();
        rows = gridRows(*药品用量, false);
    } else if (选择夹1->currentWidget() == 账龄页_) {
        // The bands, then the patients owing most under a line of their own.
        heading = QStringLiteral("欠费账龄表（截至 ") + dateText(shownToday_) + u'）';
        shown = 欠费账龄;
        columns = accounts::ageingColumns();
        rows = gridRows(*欠费账龄, false);
        rows << QStringList{kDebtorsHeading};
        rows << gridRows(*欠费患者, false);
    } else {
        heading = QStringLiteral("收入统计表（") + rangeText() + u'）';
        rows = gridRows(*收入明细, false);
    }
    // The title names the saved PDF too: plain spaces there.
    report.setTitle(QString(heading).replace(u'\u00A0', u' '));
    report.setLandscape(shown == 收入明细);
    report.setHeading(clinicProfile.clinicName + heading);
    QStringList names;
    for (int c = 0; c < columns.size(); ++c) {
        names << columns[c].title;
        report.addColumn(columns[c].title, shown->gridColumnWidth(c), columns[c].alignment);
    }
    report.setFetchRecords([rows, names](ListReport &r) {
        for (const QStringList &row : rows) {
            r.appendRecord();
            for (int c = 0; c < row.size() && c < names.size(); ++c) r.setField(names[c], row[c]);
            r.postRecord();
        }
    });
}

void IncomeStatementWindow::onPrintClicked() {
    if (!shownFirst_.isValid()) return;
    ListReport report;
    fillPrint(report);
    showReport(report, this);
}

void IncomeStatementWindow::onExportClicked() {
    if (!shownFirst_.isValid()) return;
    const QString path = chooseExportPath(this, QDir(documentsFolder()).filePath(exportFileName()));
    if (path.isEmpty()) return;
    QString failure;
    if (!accounts::writeCsvFile(path, exportRows(), &failure)) {
        showNotice(this,
                   QStringLiteral("导出失败，文件未能写入：") + QDir::toNativeSeparators(path) +
                       QStringLiteral("\n") + failure,
                   NoticeIcon::Error, NoticeTitle);
        return;
    }
    showNotice(this, QStringLiteral("导出成功：") + QDir::toNativeSeparators(path),
               NoticeIcon::Information, NoticeTitle);
}
