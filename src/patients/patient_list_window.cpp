#include "patients/patient_list_window.h"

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
#include "followup/vitals_trend_dialog.h"
#include "patients/patient_add_dialog.h"
#include "patients/patient_edit_dialog.h"
#include "patients/patient_queries.h"
#include "report/list_report.h"
#include "ui/list_grid.h"
#include "ui/list_print.h"
#include "ui/named.h"
#include "ui/notice.h"
#include "ui/picture_button.h"
#include "ui/press_label.h"

namespace {

int screenWidth() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 1366;
}

}  // namespace

PatientListWindow::PatientListWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    // The caption follows the clinic's name when the clinic saves another.
    followClinicProfile(
        this, [this] { setWindowTitle(clinicProfile.clinicName + QStringLiteral("患者资料库")); });

    分组框1 = named(new QGroupBox(this), QStringLiteral("分组框1"));
    分组框3 = named(new QGroupBox(分组框1), QStringLiteral("分组框3"));
    buildToolRow(分组框3, {{&超级按钮添加, QStringLiteral("超级按钮添加"),
                            QStringLiteral(":/pictures/add.png"), QStringLiteral("添加")},
                           {&超级按钮修改, QStringLiteral("超级按钮修改"),
                            QStringLiteral(":/pictures/edit.png"), QStringLiteral("修改")},
                           {&超级按钮删除, QStringLiteral("超级按钮删除"),
                            QStringLiteral(":/pictures/delete.png"), QStringLiteral("删除")},
                           {&超级按钮打印, QStringLiteral("超级按钮打印"),
                            QStringLiteral(":/pictures/print.png"), QStringLiteral("打印")}});

    分组框2 = named(new QGroupBox(分组框1), QStringLiteral("分组框2"));
    标签查找 = named(new QLabel(QStringLiteral("输入姓名或拼音简码进行查找"), 分组框2),
                     QStringLiteral("标签查找"));
    编辑框姓名 = named(new QLineEdit(分组框2), QStringLiteral("编辑框姓名"));
    按钮查找 = named(new QPushButton(QStringLiteral("查找"), 分组框2), QStringLiteral("按钮查找"));
    标签查找->setGeometry(12, 22, 180, 24);
    编辑框姓名->setGeometry(196, 20, 180, 28);
    按钮查找->setGeometry(386, 19, 72, 30);
    分组框2->setGeometry(分组框3->geometry().right() + 12, 0, 472, 66);
    透明标签趋势 =
        named(new PressLabel(QStringLiteral("☆趋势☆"), 分组框1), QStringLiteral("透明标签趋势"));
    透明标签趋势->setGeometry(分组框2->geometry().right() + 16, 26, 70, 22);
    透明标签趋势->setToolTip(QStringLiteral("所选患者的血压、血糖趋势图"));

    高级表格1 = named(new ListGrid(this), QStringLiteral("高级表格1"));
    高级表格1->setColumns(patients::listColumns());
    高级表格1->tableModel()->setAlternateColours(true);

    connect(按钮查找, &QPushButton::clicked, this, &PatientListWindow::onSearchClicked);
    connect(编辑框姓名, &QLineEdit::returnPressed, this, &PatientListWindow::onSearchClicked);
    connect(超级按钮添加, &QToolButton::clicked, this, &PatientListWindow::onAddClicked);
    connect(超级按钮修改, &QToolButton::clicked, this, &PatientListWindow::onModifyClicked);
    connect(超级按钮删除, &QToolButton::clicked, this, &PatientListWindow::onDeleteClicked);
    connect(超级按钮打印, &QToolButton::clicked, this, &PatientListWindow::onPrintClicked);
    connect(透明标签趋势, &PressLabel::pressed, this, &PatientListWindow::onTrendPressed);

    // Created at the size of the desktop; resizing keeps the layout rules.
    const QScreen *screen = QGuiApplication::primaryScreen();
    resize(screen ? screen->availableGeometry().size() : QSize(1366, 728));
    setWindowState(Qt::WindowMaximized);
    分组框1->setGeometry(-5, 0, screenWidth() + 10, 70);
    高级表格1->setGeometry(0, 70, screenWidth() - 5, height() - taskbarHeight() - 70);
    loadList(patients::allPatientsSql());
}

void PatientListWindow::layOut(int width, int height) {
    分组框1->setGeometry(-5, 0, screenWidth() + 10, 70);
    高级表格1->setGeometry(0, 70, width - 5, std::max(0, height - taskbarHeight() - 70));
    高级表格1->setGridColumnWidth(patients::kAddedTime, std::max(1, width - 1005));
}

void PatientListWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layOut(width(), height());
}

void PatientListWindow::loadList(const QString &sql) {
    ClinicDatabase db;
    // Said once, whether the file or its table is missing, with the reason;
    // the list keeps what it showed (only its title row at first): an
    // unreadable file is no empty register.
    if (!db.open() || !db.openTable(patients::kTable)) {
        showNotice(this, QStringLiteral("数据库连接失败，请稍后再试！\n") + db.failureReason(),
                   NoticeIcon::Error, QStringLiteral("提示信息"));
        return;
    }
    db.close();
    // The first screen of patients shows at once, the rest follow.
    auto reader = std::make_unique<RowReader>(sql);
    reader->keepColumns(patients::listColumnNames());
    if (!reader->start()) {
        showNotice(this,
                   QStringLiteral("数据库连接失败，请稍后再试！\n") + reader->rows().failure(),
                   NoticeIcon::Error, QStringLiteral("提示信息"));
        return;
    }
    高级表格1->loadReader(std::move(reader), patients::listCells(clinicNow().date()));
}

void PatientListWindow::onSearchClicked() {
    loadList(patients::searchSql(编辑框姓名->text()));
}

void PatientListWindow::onAddClicked() {
    PatientAddDialog dialog(this, this);
    dialog.exec();
}

void PatientListWindow::onModifyClicked() {
    const int row = 高级表格1->cursorRow();
    if (row <= 0) return;
    selectedPatientId = 高级表格1->text(row, patients::kHid);
    PatientEditDialog dialog(this, this);
    dialog.exec();
}

void PatientListWindow::onDeleteClicked() {
    const int row = 高级表格1->cursorRow();
    if (row <= 0) return;
    selectedPatientId = 高级表格1->text(row, patients::kHid);
    ClinicDatabase db;
    db.open();
    db.openTable(patients::kTable);
    // The id comes from the list's hidden key column; as a whole number it
    // can only name a row, never change the condition.
    db.locate(QStringLiteral("HID = ") + QString::number(leadingWholeNumber(selectedPatientId)));
    const QString question = QStringLiteral("您确定要删除") +
                             高级表格1->text(row, patients::kName) +
                             QStringLiteral("的信息资料吗？");
    if (!askNotice(this, question, NoticeIcon::Question, NoticeTitle)) return;
    db.deleteCurrent();
    db.close();
    loadList(patients::allPatientsSql());
}

void PatientListWindow::onPrintClicked() {
    ListReport report;
    report.setLandscape(true);
    report.setHeading(clinicProfile.clinicName + QStringLiteral("患者信息表"));
    // 添加时间 prints narrower than on screen, and as its date only.
    printGrid(
        *高级表格1, report, {{patients::kAddedTime, 100}},
        [](int column, const QString &text) {
            if (column != patients::kAddedTime) return text;
            const QDate date = patients::storedDate(text);
            return date.isValid() ? dateText(date) : text;
        },
        this);
}

void PatientListWindow::onTrendPressed() {
    const int row = 高级表格1->cursorRow();
    if (row <= 0) return;
    VitalsTrendDialog::openFor(leadingWholeNumber(高级表格1->text(row, patients::kHid)), this);
}
