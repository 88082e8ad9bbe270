/*
 * Runs the dialog that lists the names in 诊断名称 and adds or deletes them. Each change opens its own
 * ClinicDatabase, writes, and closes it. fillList then reloads the whole list from
 * diagnosisNamesSql, so the grid shows the table after every attempt.
 */
#include "reception/diagnosis_list_window.h"

#include <QLineEdit>
#include <QPushButton>

#include "core/process_values.h"
#include "core/text.h"
#include "db/clinic_database.h"
#include "reception/reception_queries.h"
#include "ui/list_grid.h"
#include "ui/named.h"
#include "ui/notice.h"

namespace {

const QString kTable = QStringLiteral("诊断名称");
const QString kWriteFailed = QStringLiteral("数据库连接失败，请稍后再试！");

}  // namespace

DiagnosisListWindow::DiagnosisListWindow(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("接诊页面初步诊断项目管理"));
    setFixedSize(712, 441);
    高级表格1 = named(new ListGrid(this), QStringLiteral("高级表格1"));
    高级表格1->setGeometry(1, 1, 704, 369);
    高级表格1->tableModel()->setAlternateColours(true);
    编辑框疾病名称 = named(new QLineEdit(this), QStringLiteral("编辑框疾病名称"));
    编辑框疾病名称->setGeometry(8, 378, 376, 24);
    按钮添加 = named(new QPushButton(QStringLiteral("添加"), this), QStringLiteral("按钮添加"));
    按钮添加->setGeometry(392, 378, 80, 24);
    按钮删除 = named(new QPushButton(QStringLiteral("删除"), this), QStringLiteral("按钮删除"));
    按钮删除->setGeometry(480, 378, 80, 24);
    // Buttons act when clicked, never as the dialog's default for Enter.
    按钮添加->setAutoDefault(false);
    按钮删除->setAutoDefault(false);

    高级表格1->setColumns(reception::diagnosisColumns(高级表格1->width()));
    fillList();

    connect(按钮添加, &QPushButton::clicked, this, &DiagnosisListWindow::onAddClicked);
    connect(按钮删除, &QPushButton::clicked, this, &DiagnosisListWindow::onDeleteClicked);
}

void DiagnosisListWindow::fillList() {
    ClinicDatabase db;
    db.open();
    高级表格1->loadRows(db.query(reception::diagnosisNamesSql()), reception::diagnosisCells());
    db.close();
}

void DiagnosisListWindow::onAddClicked() {
    const QString name = 编辑框疾病名称->text().trimmed();
    if (name.isEmpty()) return;
    ClinicDatabase db;
    // open must succeed before insertRow runs; either failing counts as not stored.
    const bool stored = db.open() && db.insertRow(kTable, {{QStringLiteral("疾病名称"), name}});
    db.close();
    if (!stored) {
        // The typed name stays in the box for another try.
        showNotice(this, kWriteFailed, NoticeIcon::Error, NoticeTitle);
        return;
    }
    编辑框疾病名称->clear();
    编辑框疾病名称->setFocus(Qt::OtherFocusReason);
    fillList();
}

void DiagnosisListWindow::onDeleteClicked() {
    // Row 0 of the grid is its title row, so data rows start at 1.
    const int row = 高级表格1->cursorRow();
    // Without a data row there is no name to delete and nothing to ask.
    if (row <= 0) return;
    if (!askNotice(this, QStringLiteral("您真的要删除此项目吗？"), NoticeIcon::Question,
                   NoticeTitle))
        return;
    // The row's key is the whole number at the start of its first column, used as ZDID.
    const qint64 id = leadingWholeNumber(高级表格1->text(row, 0));
    ClinicDatabase db;
    bool failed = !db.open() || !db.openTable(kTable);
    // A row that locate does not find is left as it is and raises no notice.
    if (!failed && db.locate(QStringLiteral("ZDID = ") + QString::number(id)))
        failed = !db.deleteCurrent();
    db.close();
    if (failed) showNotice(this, kWriteFailed, NoticeIcon::Error, NoticeTitle);
    // The list reloads even after a failure, showing what the table now holds.
    fillList();
}
