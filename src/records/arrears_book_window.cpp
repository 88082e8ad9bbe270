#include "records/arrears_book_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>

#include "core/process_values.h"
#include "core/run_environment.h"
#include "core/text.h"
#include "db/clinic_database.h"
#include "db/desk_changes.h"
#include "db/row_reader.h"
#include "records/arrears_queries.h"
#include "records/visit_queries.h"
#include "report/list_report.h"
#include "ui/list_grid.h"
#include "ui/named.h"
#include "ui/notice.h"
#include "ui/press_label.h"
#include "ui/report_preview.h"

namespace {

// Draws the 选择 column as check boxes and turns a click on one (or the space
// bar on the cursor row) into a toggle of that row.
class TickDelegate : public QStyledItemDelegate {
  public:
    TickDelegate(std::function<bool(int)> ticked, std::function<void(int)> toggle, QObject *parent)
        : QStyledItemDelegate(parent), ticked_(std::move(ticked)), toggle_(std::move(toggle)) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        QStyleOptionButton box;
        box.state = QStyle::State_Enabled |
                    (ticked_(index.row() + 1) ? QStyle::State_On : QStyle::State_Off);
        const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        QRect indicator(0, 0, style->pixelMetric(QStyle::PM_IndicatorWidth, &box, option.widget),
                        style->pixelMetric(QStyle::PM_IndicatorHeight, &box, option.widget));
        indicator.moveCenter(option.rect.center());
        box.rect = indicator;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override {
        if (index.column() != 0) return false;
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton ||
                !option.rect.contains(mouse->position().toPoint()))
                return false;
            toggle_(index.row() + 1);
            return true;
        }
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
            toggle_(index.row() + 1);
            return true;
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

  private:
    std::function<bool(int)> ticked_;
    std::function<void(int)> toggle_;
};

const QColor hintColour(128, 128, 128);

}  // namespace

ArrearsBookWindow::ArrearsBookWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    // The caption follows the clinic's name when the clinic saves another.
    followClinicProfile(
        this, [this] { setWindowTitle(clinicProfile.clinicName + QStringLiteral("电子记账簿")); });

    分组框1 = named(new QGroupBox(this), QStringLiteral("分组框1"));
    编辑框姓名 = named(new QLineEdit(分组框1), QStringLiteral("编辑框姓名"));
    日期框1 = named(new QDateEdit(分组框1), QStringLiteral("日期框1"));
    auto *dash = new QLabel(QStringLiteral("--"), 分组框1);
    日期框2 = named(new QDateEdit(分组框1), QStringLiteral("日期框2"));
    for (QDateEdit *box : {日期框1, 日期框2}) {
        box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        box->setCalendarPopup(true);
    }
    按钮查找 = named(new QPushButton(QStringLiteral("查找"), 分组框1), QStringLiteral("按钮查找"));
    选择框1 = named(new QCheckBox(QStringLiteral("全选"), 分组框1), QStringLiteral("选择框1"));
    编辑框金额 = named(new QLineEdit(分组框1), QStringLiteral("编辑框金额"));
    编辑框金额->setReadOnly(true);
    按钮确定 =
        named(new QPushButton(QStringLiteral("确定还款"), 分组框1), QStringLiteral("按钮确定"));
    透明标签2 = named(new PressLabel(QStringLiteral("☆打印欠费记录☆"), 分组框1),
                      QStringLiteral("透明标签2"));
    编辑框姓名->setGeometry(12, 20, 130, 28);
    日期框1->setGeometry(152, 20, 120, 28);
    dash->setGeometry(276, 24, 16, 22);
    日期框2->setGeometry(294, 20, 120, 28);
    按钮查找->setGeometry(424, 19, 72, 30);
    选择框1->setGeometry(512, 22, 60, 24);
    编辑框金额->setGeometry(578, 20, 90, 28);
    按钮确定->setGeometry(676, 19, 86, 30);
    透明标签2->setGeometry(780, 24, 130, 22);

    高级表格1 = named(new ListGrid(this), QStringLiteral("高级表格1"));
    高级表格1->setColumns(records::arrearsColumns());
    高级表格1->tableModel()->setAlternateColours(true);
    高级表格1->setItemDelegateForColumn(
        records::kTick, new TickDelegate([this](int row) { return isTicked(row); },
                                         [this](int row) { toggleTick(row); }, 高级表格1));

    // New rows (a new list, or the rest of one still reading) bring their
    // ticks, unticked; those of a list replaced go with it.
    connect(高级表格1->tableModel(), &QAbstractItemModel::modelReset, this, [this] {
        ticks_.clear();
        onRowsRead();
    });
    connect(高级表格1->tableModel(), &QAbstractItemModel::rowsInserted, this,
            &ArrearsBookWindow::onRowsRead);
    connect(按钮查找, &QPushButton::clicked, this, &ArrearsBookWindow::onSearchClicked);
    connect(选择框1, &QCheckBox::clicked, this, &ArrearsBookWindow::onSelectAllClicked);
    connect(按钮确定, &QPushButton::clicked, this, &ArrearsBookWindow::onSettleClicked);
    connect(透明标签2, &PressLabel::pressed, this, &ArrearsBookWindow::onPrintPressed);
    编辑框姓名->installEventFilter(this);
    // Another desk of a shared server saved or settled: the book shows it.
    connect(&DeskChanges::instance(), &DeskChanges::visitsChanged, this,
            &ArrearsBookWindow::onOtherDeskChanged);
    connect(&DeskChanges::instance(), &DeskChanges::settlementsChanged, this,
            &ArrearsBookWindow::onOtherDeskChanged);

    showHint(true);
    日期框1->setDate(QDate(2019, 1, 1));
    日期框2->setDate(clinicNow().date());
    编辑框金额->setText(QStringLiteral("0.00"));

    const QScreen *screen = QGuiApplication::primaryScreen();
    resize(screen ? screen->availableGeometry().size() : QSize(1366, 728));
    setWindowState(Qt::WindowMaximized);
    layOut(width(), height());
    loadList(records::openingArrearsSql());
    // The hint stays in sight until the doctor goes to the name box.
    高级表格1->setFocus();
}

void ArrearsBookWindow::layOut(int width, int height) {
    分组框1->setGeometry(0, 0, width, 70);
    const int gridWidth = std::max(0, width - 10);
    高级表格1->setGeometry(5, 75, gridWidth, std::max(0, height - 80));
    高级表格1->setGridColumnWidth(records::kArrearsDiagnosis, std::max(1, gridWidth - 1030));
}

void ArrearsBookWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layOut(width(), height());
}

void ArrearsBookWindow::showHint(bool hint) {
    QPalette colours = 编辑框姓名->palette();
    colours.setColor(QPalette::Text, hint ? hintColour : QColor(Qt::black));
    编辑框姓名->setPalette(colours);
    if (hint) 编辑框姓名->setText(records::kNameHint);
}

bool ArrearsBookWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == 编辑框姓名) {
        if (event->type() == QEvent::FocusIn && 编辑框姓名->text() == records::kNameHint) {
            编辑框姓名->clear();
            showHint(false);
        } else if (event->type() == QEvent::FocusOut && 编辑框姓名->text().isEmpty()) {
            showHint(true);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ArrearsBookWindow::loadList(const QString &sql) {
    // A file that cannot be read is said so by the list, which keeps what it
    // showed, and the ticks that go with it.
    listSql_ = sql;
    reticking_.clear();
    auto reader = std::make_unique<RowReader>(sql);
    reader->keepColumns(records::arrearsListColumnNames());
    reader->start();
    QVector<TableModel::CellFunction> cells = records::arrearsCells(reader->rows());
    高级表格1->loadReader(std::move(reader), std::move(cells));
}

void ArrearsBookWindow::onRowsRead() {
    // Rows read later come unticked, unless the doctor had ticked their
    // visit before the list was read again.
    const int first = int(ticks_.size());
    ticks_.resize(高级表格1->tableModel()->dataRowCount(), false);
    if (reticking_.isEmpty()) return;
    for (int row = first + 1; row <= ticks_.size(); ++row)
        if (reticking_.contains(leadingWholeNumber(高级表格1->text(row, records::kArrearsVisitId))))
            ticks_[row - 1] = true;
    recalcSum();
}

void ArrearsBookWindow::onOtherDeskChanged() {
    if (listSql_.isEmpty()) return;
    QSet<qint64> ticked;
    for (int row = 1; row <= ticks_.size(); ++row)
        if (ticks_[row - 1])
            ticked.insert(leadingWholeNumber(高级表格1->text(row, records::kArrearsVisitId)));
    loadList(listSql_);
    reticking_ = ticked;
    // The first rows came with the new list, before the ticks were known.
    ticks_.clear();
    onRowsRead();
    // A visit ticked here and settled elsewhere is gone, and so is its sum.
    recalcSum();
}

bool ArrearsBookWindow::isTicked(int row) const {
    return row >= 1 && row <= ticks_.size() && ticks_[row - 1];
}

void ArrearsBookWindow::toggleTick(int row) {
    if (row < 1 || row > ticks_.size()) return;
    ticks_[row - 1] = !ticks_[row - 1];
    const QModelIndex cell = 高级表格1->model()->index(row - 1, records::kTick);
    高级表格1->update(cell);
    recalcSum();
}

void ArrearsBookWindow::recalcSum() {
    QStringList owed;
    for (int row = 1; row <= ticks_.size(); ++row)
        if (ticks_[row - 1]) owed << 高级表格1->text(row, records::kArrearsOwed);
    编辑框金额->setText(records::owedSum(owed));
}

void ArrearsBookWindow::onSearchClicked() {
    loadList(records::arrearsSearchSql(编辑框姓名->text(), 日期框1->date(), 日期框2->date()));
    recalcSum();
}

void ArrearsBookWindow::onSelectAllClicked() {
    // Every debt of the search, read to the end, not only those shown yet.
    高级表格1->rowCountWithTitle();
    ticks_.fill(选择框1->isChecked());
    高级表格1->viewport()->update();
    recalcSum();
}

void ArrearsBookWindow::onSettleClicked() {
    if (!askNotice(this, QStringLiteral("您确定要还款并删除欠费信息吗？"), NoticeIcon::Exclamation,
                   NoticeTitle))
        return;
    QList<records::ShownDebt> debts;
    const ListGrid &grid = *高级表格1;
    for (int row = 1; row <= ticks_.size(); ++row) {
        if (!ticks_[row - 1]) continue;
        records::ShownDebt debt;
        debt.visitId = leadingWholeNumber(grid.text(row, records::kArrearsVisitId));
        debt.patientId = grid.text(row, records::kArrearsPatientId);
        debt.name = grid.text(row, records::kArrearsName);
        debt.total = grid.text(row, records::kArrearsTotal);
        debt.owed = grid.text(row, records::kArrearsOwed);
        debts << debt;
    }
    QString why;
    switch (records::settleVisits(debts, &why)) {
        case records::SettleOutcome::Done:
            break;
        case records::SettleOutcome::ListChanged:
            // What the doctor ticked is not what the file holds now: nothing
            // was recorded, and the book shows the debts as they stand, to be
            // ticked again.
            showNotice(this,
                       QStringLiteral("欠费列表已发生变化（") + why +
                           QStringLiteral("），本次还款未作任何更改。\n列表已重新读取，"
                                          "请核对后重新勾选。"),
                       NoticeIcon::Exclamation, NoticeTitle);
            loadList(listSql_);
            recalcSum();
            return;
        case records::SettleOutcome::Failed:
            // Nothing was settled: the list and its ticks stay for another
            // try.
            showNotice(this, QStringLiteral("还款失败，欠费信息未作更改，请稍后再试！"),
                       NoticeIcon::Error, NoticeTitle);
            return;
    }
    // Every remaining debt, whatever the search was; the sum box keeps the
    // figure just settled.
    loadList(records::allArrearsSql());
}

void ArrearsBookWindow::onPrintPressed() {
    ListReport report;
    report.setTitle(QStringLiteral("常用药品打印"));
    report.setLandscape(true);
    report.setHeading(clinicProfile.clinicName + QStringLiteral("欠费记录表"));
    const ListGrid &grid = *高级表格1;
    // The 选择 column is not printed.
    for (int c = records::kArrearsNumber; c <= records::kArrearsDiagnosis; ++c)
        report.addColumn(grid.columnTitle(c),
                         c == records::kArrearsDiagnosis ? 250 : grid.gridColumnWidth(c));
    report.setFetchRecords([&grid](ListReport &r) {
        for (int row = 1; row < grid.rowCountWithTitle(); ++row) {
            r.appendRecord();
            for (int c = records::kArrearsNumber; c <= records::kArrearsDiagnosis; ++c) {
                const QString text = grid.text(row, c);
                r.setField(grid.columnTitle(c),
                           c == records::kArrearsVisitTime ? records::shownDate(text) : text);
            }
            r.postRecord();
        }
    });
    showReport(report, this);
}
