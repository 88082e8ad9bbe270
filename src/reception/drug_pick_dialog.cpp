/*
 * Searches 药品表 for drugs outside 中药饮片 by a keyword and writes the picked drug's YID into a field
 * of the calling page. The keyword constructor turns the keyword into a Layout holding querySql
 * and fixed widths. fill builds a grid without a header from that layout and loads rows through a
 * RowReader limited to drugPickColumnNames. When no row comes back it shows a not-found label
 * instead. A double-click and Enter both reach pick.
 */
#include "reception/drug_pick_dialog.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "core/text.h"
#include "db/clinic_database.h"
#include "db/row_reader.h"
#include "reception/signal_field.h"
#include "ui/named.h"

QStringList drugPickColumnNames() {
    return {QStringLiteral("YID"),  QStringLiteral("商品名"), QStringLiteral("规格"),
            QStringLiteral("单位"), QStringLiteral("用法"),   QStringLiteral("价格"),
            QStringLiteral("类别")};
}

// Cells follow the order of drugPickColumnNames, so column 0 holds YID, which pick reads; each
// column's index is looked up once here rather than per cell.
QVector<TableModel::CellFunction> drugPickCells(const ResultSet &rows) {
    QVector<TableModel::CellFunction> cells;
    for (const QString &name : drugPickColumnNames()) {
        const int column = rows.columnIndex(name);
        cells << [column](const ResultSet &r, int row) { return r.text(row, column); };
    }
    return cells;
}

QString DrugPickDialog::querySql(const QString &keyword) {
    return QStringLiteral("select * from 药品表 where 商品名 || 拼音简码 like ") +
           likePattern(keyword) + QStringLiteral("and 类别 <> '中药饮片'");
}

DrugPickDialog::DrugPickDialog(const QString &keyword, QLineEdit *drugIdField, QWidget *parent)
    : DrugPickDialog(Layout{querySql(keyword), {0, 160, 120, 50, 150, 60, 70}}, drugIdField,
                     parent) {}

DrugPickDialog::DrugPickDialog(const Layout &layout, QLineEdit *drugIdField, QWidget *parent)
    : QDialog(parent), drugIdField_(drugIdField) {
    setWindowTitle(QStringLiteral("双击或按↑↓键后回车选择药品"));
    setFixedSize(632, 306);
    高级表格1 = named(new ListGrid(this), QStringLiteral("高级表格1"));
    高级表格1->setGeometry(0, 0, 630, 275);
    高级表格1->horizontalHeader()->hide();
    高级表格1->tableModel()->setAlternateColours(true);
    高级表格1->installEventFilter(this);
    透明标签1 =
        named(new QLabel(QStringLiteral("抱歉！您要查询的药品未找到，请重新设定关键字！"), this),
              QStringLiteral("透明标签1"));
    透明标签1->setGeometry(0, 100, 632, 40);
    透明标签1->setAlignment(Qt::AlignCenter);
    QFont font = 透明标签1->font();
    font.setPointSize(font.pointSize() + 2);
    透明标签1->setFont(font);
    QPalette palette = 透明标签1->palette();
    palette.setColor(QPalette::WindowText, QColor(200, 0, 0));
    透明标签1->setPalette(palette);
    connect(高级表格1, &QAbstractItemView::doubleClicked, this, &DrugPickDialog::pick);
    fill(layout);
}

void DrugPickDialog::fill(const Layout &layout) {
    QList<ListGrid::Column> columns;
    for (int width : layout.widths) columns << ListGrid::Column{QString(), width};
    高级表格1->setColumns(columns);
    auto reader = std::make_unique<RowReader>(layout.sql);
    reader->keepColumns(drugPickColumnNames());
    reader->start();
    // Cells are built after start() and from the reader's own rows, so their indexes come from the
    // result the grid will read.
    QVector<TableModel::CellFunction> cells = drugPickCells(reader->rows());
    高级表格1->loadReader(std::move(reader), std::move(cells));
    const bool found = 高级表格1->tableModel()->dataRowCount() > 0;
    高级表格1->setVisible(found);
    透明标签1->setVisible(!found);
    // Focus goes to the grid so the arrow keys and Enter work at once.
    高级表格1->setFocus();
}

bool DrugPickDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == 高级表格1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            pick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DrugPickDialog::pick() {
    // A grid holding only its title row has nothing to pick, and row 0 is that title row.
    if (高级表格1->rowCountWithTitle() <= 1) return;
    const int row = 高级表格1->cursorRow();
    if (row < 1) return;
    const QString id = 高级表格1->text(row, 0);
    // The page loads the drug on every pick, the same drug again included.
    if (auto *field = qobject_cast<SignalField *>(drugIdField_))
        field->write(id);
    else if (drugIdField_)
        drugIdField_->setText(id);
    accept();
}
