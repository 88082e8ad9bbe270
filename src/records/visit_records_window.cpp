#include "records/visit_records_window.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "core/process_values.h"
#include "core/run_environment.h"
#include "core/text.h"
#include "db/clinic_database.h"
#include "db/row_reader.h"
#include "records/advanced_query_dialog.h"
#include "records/medical_record.h"
#include "records/visit_queries.h"
#include "report/list_report.h"
#include "report/template_report.h"
#include "ui/list_grid.h"
#include "ui/named.h"
#include "ui/notice.h"
#include "ui/press_label.h"
#include "ui/report_preview.h"

namespace {

QDateEdit *dateBox(QWidget *parent, const QString &name) {
    auto *box = named(new QDateEdit(parent), name);
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    box->setCalendarPopup(true);
    return box;
}

}  // namespace

VisitRecordsWindow::VisitRecordsWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    // The caption follows the clinic's name when the clinic saves another.
    followClinicProfile(this, [this] {
        setWindowTitle(clinicProfile.clinicName + QStringLiteral("门诊记录查询"));
    });

    分组框1 = named(new QGroupBox(this), QStringLiteral("分组框1"));
    标签姓名 = named(new QLabel(QStringLiteral("姓名|拼音"), 分组框1), QStringLiteral("标签姓名"));
    编辑框1 = named(new QLineEdit(分组框1), QStringLiteral("编辑框1"));
    日期框1 = dateBox(分组框1, QStringLiteral("日期框1"));
    标签至 = named(new QLabel(QStringLiteral("至"), 分组框1), QStringLiteral("标签至"));
    日期框2 = dateBox(分组框1, QStringLiteral("日期框2"));
    按钮查询 = named(new QPushButton(QStringLiteral("查询"), 分组框1), QStringLiteral("按钮查询"));
    按钮高级查询 =
        named(new QPushButton(QStringLiteral("高级查询"), 分组框1), QStringLiteral("按钮高级查询"));
    透明标签删除 =
        named(new PressLabel(QStringLiteral("☆删除☆"), 分组框1), QStringLiteral("透明标签删除"));
    透明标签打印记录 = named(new PressLabel(QStringLiteral("☆打印记录☆"), 分组框1),
                             QStringLiteral("透明标签打印记录"));
    透明标签打印病历 = named(new PressLabel(QStringLiteral("☆打印病历☆"), 分组框1),
                             QStringLiteral("透明标签打印病历"));
    标签姓名->setGeometry(12, 24, 64, 22);
    编辑框1->setGeometry(78, 20, 130, 28);
    日期框1->setGeometry(220, 20, 120, 28);
    标签至->setGeometry(346, 24, 20, 22);
    日期框2->setGeometry(368, 20, 120, 28);
    按钮查询->setGeometry(500, 19, 72, 30);
    按钮高级查询->setGeometry(580, 19, 86, 30);
    透明标签删除->setGeometry(690, 24, 70, 22);
    透明标签打印记录->setGeometry(770, 24, 100, 22);
    透明标签打印病历->setGeometry(880, 24, 100, 22);

    高级表格1 = named(new ListGrid(this), QStringLiteral("高级表格1"));
    高级表格1->setColumns(records::visitColumns());
    高级表格1->tableModel()->setAlternateColours(true);

    connect(按钮查询, &QPushButton::clicked, this, &VisitRecordsWindow::onQueryClicked);
    connect(编辑框1, &QLineEdit::returnPressed, this, &VisitRecordsWindow::onQueryClicked);
    connect(按钮高级查询, &QPushButton::clicked, this, &VisitRecordsWindow::onAdvancedQueryClicked);
    connect(透明标签删除, &PressLabel::pressed, this, &VisitRecordsWindow::onDeletePressed);
    connect(透明标签打印记录, &PressLabel::pressed, this, &VisitRecordsWindow::onPrintListPressed);
    connect(透明标签打印病历, &PressLabel::pressed, this,
            &VisitRecordsWindow::onPrintRecordPressed);

    // The last three months up to and including today.
    const QDate today = clinicNow().date();
    日期框2->setDate(today);
    日期框1->setDate(today.addMonths(-3));

    const QScreen *screen = QGuiApplication::primaryScreen();
    resize(screen ? screen->availableGeometry().size() : QSize(1366, 728));
    setWindowState(Qt::WindowMaximized);
    layOut(width(), height());

    visitQueryMode = simpleVisitQuery;
    runQuery();
}

void VisitRecordsWindow::layOut(int width, int height) {
    分组框1->setGeometry(0, 0, width, 70);
    高级表格1->setGeometry(5, 75, std::max(0, width - 10), std::max(0, height - 80));
    高级表格1->setGridColumnWidth(records::kDiagnosis, std::max(1, width - 1180));
}

void VisitRecordsWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layOut(width(), height());
}

QString VisitRecordsWindow::querySql() const {
    if (visitQueryMode == advancedVisitQuery)
        return records::advancedQuerySql(advancedQueryClauses);
    return records::simpleQuerySql(编辑框1->text(), 日期框1->date(), 日期框2->date());
}

void VisitRecordsWindow::runQuery() {
    // A file that cannot be read is said so by the list, which keeps what it
    // showed.
    // The first screen shows at once; the rest of the visits follow while
    // the doctor reads it, and a new query stops them.
    QString sql = querySql();
    {
        // The key order only speeds the reading up: a file held elsewhere is
        // waited for once, by the reader, which then says so.
        ClinicDatabase db;
        DatabaseWaitLimit wait(200);
        if (db.open()) sql = records::keyOrderedSql(db, sql);
    }
    auto reader = std::make_unique<RowReader>(sql);
    reader->keepColumns(records::visitListColumnNames());
    reader->countAhead(true);
    reader->start();
    QVector<TableModel::CellFunction> cells = records::visitCells(reader->rows());
    高级表格1->loadReader(std::move(reader), std::move(cells));
}

qint64 VisitRecordsWindow::cursorVisitId() const {
    const int row = 高级表格1->cursorRow();
    if (row <= 0) return 0;
    return leadingWholeNumber(高级表格1->text(row, records::kVisitId));
}

void VisitRecordsWindow::onQueryClicked() {
    visitQueryMode = simpleVisitQuery;
    runQuery();
}

void VisitRecordsWindow::onAdvancedQueryClicked() {
    AdvancedQueryDialog dialog(this, this);
    dialog.exec();
}

void VisitRecordsWindow::onDeletePressed() {
    const int row = 高级表格1->cursorRow();
    const qint64 id = cursorVisitId();
    if (id <= 0) return;
    const QString question = QStringLiteral("您确定要删除") + 高级表格1->text(row, records::kName) +
                             QStringLiteral("的本次就诊吗？");
    if (!askNotice(this, question, NoticeIcon::Question, NoticeTitle)) return;
    if (records::softDeleteVisit(id) == records::WriteOutcome::Failed) {
        // The list stays as it was: the visit is still there.
        showNotice(this, QStringLiteral("删除失败，请稍后再试！"), NoticeIcon::Error, NoticeTitle);
        return;
    }
    // Gone meanwhile or deleted now: either way it leaves the list, and the
    // query is repeated in its mode (an advanced one with its clauses).
    runQuery();
}

void VisitRecordsWindow::onPrintListPressed() {
    ListReport report;
    report.setTitle(QStringLiteral("常用药品打印"));
    report.setLandscape(true);
    report.setHeading(clinicProfile.clinicName + QStringLiteral("门诊登记表"));
    const ListGrid &grid = *高级表格1;
    for (int c = 0; c < records::kVisitColumnCount; ++c) {
        // The address is left off the register; the diagnosis has a fixed
        // width on paper.
        int width = grid.gridColumnWidth(c);
        if (c == records::kAddress) width = 0;
        if (c == records::kDiagnosis) width = 200;
        report.addColumn(
            grid.columnTitle(c), width,
            c == records::kDoctor ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    }
    report.setFetchRecords([&grid](ListReport &r) {
        for (int row = 1; row < grid.rowCountWithTitle(); ++row) {
            r.appendRecord();
            for (int c = 0; c < records::kVisitColumnCount; ++c) {
                const QString text = grid.text(row, c);
                r.setField(grid.columnTitle(c),
                           c == records::kVisitTime ? records::shownDate(text) : text);
            }
            r.postRecord();
        }
    });
    showReport(report, this);
}

void VisitRecordsWindow::onPrintRecordPressed() {
    const qint64 id = cursorVisitId();
    if (id <= 0) return;
    ClinicDatabase db;
    db.open();
    const ResultSet rows = db.query(records::visitSql(id));
    db.close();
    // A record is printed only from the visit's own row: an unreadable file
    // or a visit gone meanwhile would otherwise give a blank form that looks
    // like a real one.
    if (!rows.ok()) {
        showNotice(this, QStringLiteral("数据库连接失败，请稍后再试！"), NoticeIcon::Error,
                   NoticeTitle);
        return;
    }
    if (rows.rowCount() == 0) {
        showNotice(this, QStringLiteral("该就诊记录已不存在，无法打印病历！"),
                   NoticeIcon::Exclamation, NoticeTitle);
        runQuery();
        return;
    }
    TemplateReport report;
    report.load(templatePath(QStringLiteral("mz.grf")));
    for (const auto &[name, value] :
         records::medicalRecordParameters(rows, 0, clinicProfile.clinicName))
        report.setParameter(name, value);
    showReport(report, this);
}
