#include "followup/chronic_follow_up_window.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>

#include "core/process_values.h"
#include "core/run_environment.h"
#include "core/text.h"
#include "followup/vitals_trend_dialog.h"
#include "report/list_report.h"
#include "ui/list_grid.h"
#include "ui/list_print.h"
#include "ui/named.h"
#include "ui/notice.h"

using namespace followup;

namespace {

const QColor kOverdueColour(255, 196, 196);
const QColor kDueSoonColour(255, 226, 160);
const QColor kReferColour(170, 0, 0);

ChronicFollowUpWindow::PathChooser &installedChooser() {
    static ChronicFollowUpWindow::PathChooser chooser;
    return chooser;
}

QString chooseExportPath(QWidget *parent, const QString &suggested) {
    if (installedChooser()) return installedChooser()(parent, suggested);
    return QFileDialog::getSaveFileName(parent, QStringLiteral("导出CSV"), suggested,
                                        QStringLiteral("CSV 文件 (*.csv)"));
}

// Overdue rows red, rows due within two weeks amber, and the 处理 of a
// referral in dark red bold; the other rows keep the list's alternate
// colours.
class RowStateDelegate : public QStyledItemDelegate {
  public:
    RowStateDelegate(const QVector<FollowUpRow> &rows, QObject *parent)
        : QStyledItemDelegate(parent), rows_(rows) {}

  protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.row() < 0 || index.row() >= rows_.size()) return;
        const FollowUpRow &row = rows_[index.row()];
        if (row.step.due == Due::Overdue)
            option->backgroundBrush = kOverdueColour;
        else if (row.step.due == Due::Soon)
            option->backgroundBrush = kDueSoonColour;
        if (row.step.refer && index.column() == kAction) {
            option->palette.setColor(QPalette::Text, kReferColour);
            option->font.setBold(true);
        }
    }

  private:
    const QVector<FollowUpRow> &rows_;
};

QLabel *caption(QWidget *parent, const QString &text, int x, int width) {
    auto *label = new QLabel(text, parent);
    label->setGeometry(x, 24, width, 22);
    return label;
}

}  // namespace

void ChronicFollowUpWindow::setExportPathChooser(PathChooser chooser) {
    installedChooser() = std::move(chooser);
}

ChronicFollowUpWindow::ChronicFollowUpWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    followClinicProfile(
        this, [this] { setWindowTitle(clinicProfile.clinicName + QStringLiteral("慢病随访")); });

    分组框1 = named(new QGroupBox(this), QStringLiteral("分组框1"));
    caption(分组框1, QStringLiteral("病种"), 12, 36);
    组合框病种 = named(new QComboBox(分组框1), QStringLiteral("组合框病种"));
    组合框病种->addItems(diseaseChoiceTexts());
    组合框病种->setGeometry(50, 20, 90, 28);
    caption(分组框1, QStringLiteral("状态"), 152, 36);
    组合框状态 = named(new QComboBox(分组框1), QStringLiteral("组合框状态"));
    组合框状态->addItems(statusChoiceTexts());
    组合框状态->setGeometry(190, 20, 110, 28);
    caption(分组框1, QStringLiteral("姓名|拼音"), 316, 66);
    编辑框查找 = named(new QLineEdit(分组框1), QStringLiteral("编辑框查找"));
    编辑框查找->setGeometry(384, 20, 130, 28);
    按钮查询 = named(new QPushButton(QStringLiteral("查询"), 分组框1), QStringLiteral("按钮查询"));
    按钮查询->setGeometry(526, 19, 72, 30);
    按钮打印 = named(new QPushButton(QStringLiteral("打印"), 分组框1), QStringLiteral("按钮打印"));
    按钮打印->setGeometry(608, 19, 72, 30);
    按钮导出 = named(new QPushButton(QStringLiteral("导出"), 分组框1), QStringLiteral("按钮导出"));
    按钮导出->setGeometry(690, 19, 72, 30);

    标签高血压 = named(new QLabel(this), QStringLiteral("标签高血压"));
    标签糖尿病 = named(new QLabel(this), QStringLiteral("标签糖尿病"));

    随访列表 = named(new ListGrid(this), QStringLiteral("随访列表"));
    随访列表->setColumns(listColumns());
    随访列表->tableModel()->setAlternateColours(true);
    随访列表->setItemDelegate(new RowStateDelegate(shown_, 随访列表));

    connect(按钮查询, &QPushButton::clicked, this, &ChronicFollowUpWindow::onQueryClicked);
    connect(编辑框查找, &QLineEdit::returnPressed, this, &ChronicFollowUpWindow::onQueryClicked);
    // A choice in either box narrows the rows already read.
    connect(组合框病种, &QComboBox::currentIndexChanged, this, &ChronicFollowUpWindow::showRows);
    connect(组合框状态, &QComboBox::currentIndexChanged, this, &ChronicFollowUpWindow::showRows);
    connect(按钮打印, &QPushButton::clicked, this, &ChronicFollowUpWindow::onPrintClicked);
    connect(按钮导出, &QPushButton::clicked, this, &ChronicFollowUpWindow::onExportClicked);
    connect(随访列表, &QAbstractItemView::doubleClicked, this,
            &ChronicFollowUpWindow::onRowDoubleClicked);

    const QScreen *screen = QGuiApplication::primaryScreen();
    resize(screen ? screen->availableGeometry().size() : QSize(1366, 728));
    setWindowState(Qt::WindowMaximized);
    layOut(width(), height());
    runQuery();
}

void ChronicFollowUpWindow::layOut(int width, int height) {
    分组框1->setGeometry(0, 0, width, 64);
    标签高血压->setGeometry(10, 68, std::max(0, width - 20), 22);
    标签糖尿病->setGeometry(10, 90, std::max(0, width - 20), 22);
    随访列表->setGeometry(5, 116, std::max(0, width - 10), std::max(0, height - 121));
}

void ChronicFollowUpWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layOut(width(), height());
}

Filter ChronicFollowUpWindow::filter() const {
    Filter f;
    f.disease = DiseaseChoice(std::max(0, 组合框病种->currentIndex()));
    f.status = StatusChoice(std::max(0, 组合框状态->currentIndex()));
    f.search = 编辑框查找->text();
    return f;
}

void ChronicFollowUpWindow::runQuery() {
    list_ = loadFollowUps(编辑框查找->text());
    if (!list_.ok) {
        // An unreadable file is said, never shown as a clinic without
        // chronic patients.
        showNotice(this, QStringLiteral("数据库连接失败，请稍后再试！"), NoticeIcon::Error,
                   NoticeTitle);
        标签高血压->clear();
        标签糖尿病->clear();
    } else {
        const int year = clinicNow().date().year();
        const QDate today = clinicNow().date();
        标签高血压->setText(figuresText(Disease::Hypertension, year, list_.hypertension, today) +
                            QStringLiteral("；") + lastYearText(year - 1, list_.hypertension));
        标签糖尿病->setText(figuresText(Disease::Diabetes, year, list_.diabetes, today) +
                            QStringLiteral("；") + lastYearText(year - 1, list_.diabetes));
    }
    loadedSearch_ = 编辑框查找->text();
    showRows();
}

void ChronicFollowUpWindow::showRows() {
    Filter f = filter();
    shown_.clear();
    for (const FollowUpRow &row : list_.rows)
        if (passes(row, f)) shown_.push_back(row);

    // Filled with the model's signals held back, then shown at once: a
    // signal per cell would cost more than working the list out.
    TableModel *model = 随访列表->tableModel();
    随访列表->setRowCountWithTitle(1);
    随访列表->setRowCountWithTitle(int(shown_.size()) + 1);
    {
        const QSignalBlocker hold(model);
        for (int r = 0; r < shown_.size(); ++r)
            for (int c = 0; c < kColumnCount; ++c) model->setText(r, c, cellText(shown_[r], c));
    }
    随访列表->viewport()->update();
    随访列表->setCursorRow(shown_.isEmpty() ? 0 : 1);
}

void ChronicFollowUpWindow::onQueryClicked() {
    runQuery();
}

void ChronicFollowUpWindow::onPrintClicked() {
    Filter f = filter();
    f.search = loadedSearch_;
    ListReport report;
    report.setLandscape(true);
    report.setHeading(printHeading(clinicProfile.clinicName, f));
    printGrid(*随访列表, report, {}, {}, this);
}

void ChronicFollowUpWindow::onExportClicked() {
    const QString suggested = QDir::home().filePath(
        QStringLiteral("慢病随访_") + dateText(clinicNow().date()) + QStringLiteral(".csv"));
    QString path = chooseExportPath(this, suggested);
    if (path.isEmpty()) return;
    if (!path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) path += QStringLiteral(".csv");

    // The columns the doctor sees, as the grid shows them.
    QList<int> columns;
    QStringList titles;
    for (int c = 0; c < 随访列表->gridColumnCount(); ++c) {
        if (随访列表->gridColumnWidth(c) == 0) continue;
        columns << c;
        titles << 随访列表->columnTitle(c);
    }
    QList<QStringList> rows;
    rows.reserve(shown_.size());
    for (int row = 1; row < 随访列表->rowCountWithTitle(); ++row) {
        QStringList cells;
        for (int c : columns) cells << 随访列表->text(row, c);
        rows << cells;
    }
    QString failure;
    if (!writeCsvFile(path, csvText(titles, rows), &failure)) {
        showNotice(this,
                   QStringLiteral("导出失败，文件无法写入：") + QDir::toNativeSeparators(path) +
                       QStringLiteral("\n") + failure,
                   NoticeIcon::Error, NoticeTitle);
        return;
    }
    showNotice(this,
               QStringLiteral("已导出 ") + QString::number(rows.size()) + QStringLiteral(" 行到 ") +
                   QDir::toNativeSeparators(path),
               NoticeIcon::Information, NoticeTitle);
}

void ChronicFollowUpWindow::onRowDoubleClicked() {
    const int row = 随访列表->cursorRow();
    if (row <= 0 || row > shown_.size()) return;
    VitalsTrendDialog::openFor(shown_[row - 1].hid, this);
}
