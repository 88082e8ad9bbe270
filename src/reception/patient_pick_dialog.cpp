#include "reception/patient_pick_dialog.h"

#include <QHeaderView>
#include <QLabel>

#include "core/process_values.h"
#include "db/row_reader.h"
#include "reception/reception_queries.h"
#include "reception/signal_field.h"
#include "ui/list_grid.h"
#include "ui/named.h"

PatientPickDialog::PatientPickDialog(const QString &searchText, SignalField *pickedId,
                                     QWidget *parent)
    : QDialog(parent), pickedId_(pickedId) {
    setWindowTitle(QStringLiteral("双击添加到本次接诊"));
    setFixedSize(483, 247);

    高级表格1 = named(new ListGrid(this), QStringLiteral("高级表格1"));
    高级表格1->setGeometry(0, 0, 480, 220);
    高级表格1->horizontalHeader()->hide();  // a result list without a title row
    高级表格1->tableModel()->setAlternateColours(true);
    透明标签1 = named(new QLabel(QStringLiteral("未查询到您要寻找的患者"), this),
                      QStringLiteral("透明标签1"));
    透明标签1->setGeometry(20, 90, 440, 30);
    透明标签1->setAlignment(Qt::AlignCenter);
    透明标签1->hide();

    // The first patients show at once and the rest are read while the
    // doctor looks; of each only the shown columns are kept.
    const QStringList shown = {QStringLiteral("HID"), QStringLiteral("姓名"),
                               QStringLiteral("性别"), QStringLiteral("生日"),
                               QStringLiteral("住址")};
    std::unique_ptr<RowReader> reader =
        reception::listReader(reception::patientSearchSql(searchText), shown);
    // Nine rows tell the width of the address.
    const int firstRows = reader->rows().ok() ? reader->readSome(9) : 0;
    if (firstRows == 0) {
        高级表格1->hide();
        透明标签1->show();
    } else {
        QVector<TableModel::CellFunction> cells;
        for (const QString &name : shown)
            cells << [column = reader->rows().columnIndex(name)](const ResultSet &r, int row) {
                return r.text(row, column);
            };
        // A narrower address leaves room for the scroll bar of a longer list.
        高级表格1->setColumns({{QStringLiteral("HID"), 40},
                               {QStringLiteral("姓名"), 80},
                               {QStringLiteral("性别"), 60},
                               {QStringLiteral("生日"), 90},
                               {QStringLiteral("住址"), firstRows >= 9 ? 190 : 205}});
        高级表格1->loadReader(std::move(reader), std::move(cells));
    }
    connect(高级表格1, &QAbstractItemView::doubleClicked, this, &PatientPickDialog::onPicked);
}

void PatientPickDialog::onPicked() {
    const int row = 高级表格1->cursorRow();
    if (row <= 0) return;
    // Set before writing: loading the picked patient's name must not run the
    // name lookup, which would unbind it again among namesakes.
    patientLoadGuard = true;
    pickedId_->write(高级表格1->text(row, 0));
    accept();
}
