// The shared list grid: the program's row numbering (title row 0), hidden key
// columns, the cursor row, the row colours, and lists loaded from a query.
#include "ui/list_grid.h"

#include <QTest>

#include "clinic_test.h"
#include "db/clinic_database.h"

using namespace Qt::StringLiterals;

namespace {

const QColor firstRowColour(231, 248, 250);
const QColor secondRowColour(244, 245, 251);

void setPatientColumns(ListGrid &grid) {
    grid.setColumns({{u"序号"_s, 50, Qt::AlignCenter},
                     {u"ID"_s, 0},
                     {u"姓名"_s, 80},
                     {u"年龄"_s, 60, Qt::AlignRight | Qt::AlignVCenter}});
}

// The grid's texts, title row included, row by row.
QList<QStringList> gridTexts(const ListGrid &grid) {
    QList<QStringList> rows;
    for (int r = 0; r < grid.rowCountWithTitle(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.gridColumnCount(); ++c) cells << grid.text(r, c);
        rows << cells;
    }
    return rows;
}

// Patients 张三 30, 李四 8, 王五 (no age), listed as the patient list would.
ResultSet threePatients(const QString &path) {
    ClinicDatabase db(path);
    if (!db.open()) return {};
    db.insertRow(u"患者资料库"_s, {{u"姓名"_s, u"张三"_s}, {u"年龄"_s, u"30"_s}});
    db.insertRow(u"患者资料库"_s, {{u"姓名"_s, u"李四"_s}, {u"年龄"_s, u"8"_s}});
    db.insertRow(u"患者资料库"_s, {{u"姓名"_s, u"王五"_s}});
    return db.query(u"select HID, 姓名, 年龄 from 患者资料库 order by HID"_s);
}

QVector<TableModel::CellFunction> patientCells() {
    return {
        [](const ResultSet &rows, int row) { return QString::number(rows.rowCount() - row); },
        [](const ResultSet &rows, int row) { return rows.text(row, 0); },
        [](const ResultSet &rows, int row) { return rows.text(row, 1); },
        [](const ResultSet &rows, int row) {
            const QString age = rows.text(row, 2);
            return age.isEmpty() ? QString() : age + u"岁"_s;
        },
    };
}

const QList<QStringList> loadedPatients = {
    {u"序号"_s, u"ID"_s, u"姓名"_s, u"年龄"_s},
    {u"3"_s, u"1"_s, u"张三"_s, u"30岁"_s},
    {u"2"_s, u"2"_s, u"李四"_s, u"8岁"_s},
    {u"1"_s, u"3"_s, u"王五"_s, QString()},
};

}  // namespace

class ListGridTest : public QObject {
    Q_OBJECT
  private slots:
    void emptyListHasOnlyTheTitleRow();
    void widthZeroHidesAColumn();
    void ownRowsGrowShrinkAndShift();
    void dataRowsAlternateTheirColours();
    void loadedRowsShowTheQuery();
    void writingACellOfALoadedListKeepsTheOthers();
    void insertingAndRemovingRowsOfALoadedList();
    void cellsAreWorkedOutOnlyWhenRead();
    void failedQueryKeepsTheListAndSaysWhy();
};

void ListGridTest::emptyListHasOnlyTheTitleRow() {
    ListGrid grid;
    QCOMPARE(grid.rowCountWithTitle(), 1);
    QCOMPARE(grid.cursorRow(), 0);
    setPatientColumns(grid);
    QCOMPARE(grid.rowCountWithTitle(), 1);
    QCOMPARE(grid.gridColumnCount(), 4);
    QCOMPARE(gridTexts(grid), QList<QStringList>{loadedPatients.first()});
    QCOMPARE(grid.model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), u"姓名"_s);
    QCOMPARE(grid.cursorRow(), 0);
    grid.setCursorRow(1);  // no such row
    QCOMPARE(grid.cursorRow(), 0);
    // Clearing a list sets its row count to 1; less than that is still 1.
    grid.setRowCountWithTitle(0);
    QCOMPARE(grid.rowCountWithTitle(), 1);
}

void ListGridTest::widthZeroHidesAColumn() {
    ListGrid grid;
    setPatientColumns(grid);
    QCOMPARE(grid.gridColumnWidth(0), 50);
    QCOMPARE(grid.gridColumnWidth(1), 0);
    QVERIFY(grid.isColumnHidden(1));
    QVERIFY(!grid.isColumnHidden(2));
    QCOMPARE(grid.model()->data(grid.model()->index(0, 3), Qt::TextAlignmentRole), QVariant());
    grid.setRowCountWithTitle(2);
    QCOMPARE(grid.model()->data(grid.model()->index(0, 3), Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignRight | Qt::AlignVCenter));

    grid.setGridColumnWidth(2, 0);
    QVERIFY(grid.isColumnHidden(2));
    QCOMPARE(grid.gridColumnWidth(2), 0);
    grid.setGridColumnWidth(1, 70);
    QVERIFY(!grid.isColumnHidden(1));
    QCOMPARE(grid.gridColumnWidth(1), 70);
    // A hidden column keeps its texts: the key is still there to be read.
    grid.setText(1, 2, u"张三"_s);
    QCOMPARE(grid.text(1, 2), u"张三"_s);
}

void ListGridTest::ownRowsGrowShrinkAndShift() {
    ListGrid grid;
    setPatientColumns(grid);
    grid.setRowCountWithTitle(3);
    QCOMPARE(grid.rowCountWithTitle(), 3);
    QCOMPARE(grid.model()->rowCount(), 2);
    grid.setText(1, 2, u"张三"_s);
    grid.setText(2, 2, u"李四"_s);
    grid.setText(0, 2, u"不是标题"_s);  // the title row is not a data row
    QCOMPARE(grid.text(0, 2), u"姓名"_s);

    grid.tableModel()->insertDataRow(1);  // before grid row 2
    QCOMPARE(grid.rowCountWithTitle(), 4);
    QCOMPARE(grid.text(1, 2), u"张三"_s);
    QCOMPARE(grid.text(2, 2), QString());
    QCOMPARE(grid.text(3, 2), u"李四"_s);

    grid.tableModel()->removeDataRow(0);
    QCOMPARE(grid.rowCountWithTitle(), 3);
    QCOMPARE(grid.text(1, 2), QString());
    QCOMPARE(grid.text(2, 2), u"李四"_s);

    // Growing keeps the rows there are; shrinking drops those at the end.
    grid.setRowCountWithTitle(5);
    QCOMPARE(grid.text(2, 2), u"李四"_s);
    QCOMPARE(grid.text(4, 2), QString());
    grid.setRowCountWithTitle(2);
    QCOMPARE(grid.rowCountWithTitle(), 2);
    QCOMPARE(grid.text(2, 2), QString());
    grid.setRowCountWithTitle(1);
    QCOMPARE(gridTexts(grid), QList<QStringList>{loadedPatients.first()});
}

void ListGridTest::dataRowsAlternateTheirColours() {
    TestRunDirectory run;
    ListGrid grid;
    setPatientColumns(grid);
    grid.tableModel()->setAlternateColours(true);
    grid.loadRows(threePatients(run.databasePath()), patientCells());
    const QAbstractItemModel *model = grid.model();
    const QList<QColor> expected = {firstRowColour, secondRowColour, firstRowColour};
    for (int r = 0; r < 3; ++r)
        QCOMPARE(model->data(model->index(r, 2), Qt::BackgroundRole).value<QColor>(), expected[r]);

    // What the user sees: paint the grid and look at the empty age cell of
    // grid row 3 and at the name cells' right ends. Row 1 carries the cursor,
    // so it shows the selection instead.
    grid.resize(400, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setCursorRow(0);
    const QImage image = grid.viewport()->grab().toImage();
    for (int r = 0; r < 3; ++r) {
        const QRect nameCell = grid.visualRect(model->index(r, 2));
        QVERIFY(nameCell.isValid());
        const QPoint nameEnd(nameCell.right() - 4, nameCell.center().y());
        QCOMPARE(QColor(image.pixel(nameEnd)), expected[r]);
    }
    const QRect emptyAge = grid.visualRect(model->index(2, 3));
    QCOMPARE(QColor(image.pixel(emptyAge.center())), expected[2]);

    grid.tableModel()->setAlternateColours(false);
    QCOMPARE(model->data(model->index(0, 2), Qt::BackgroundRole), QVariant());
}

void ListGridTest::loadedRowsShowTheQuery() {
    TestRunDirectory run;
    ListGrid grid;
    setPatientColumns(grid);
    grid.setRowCountWithTitle(6);  // what was listed before goes
    grid.loadRows(threePatients(run.databasePath()), patientCells());
    QCOMPARE(grid.rowCountWithTitle(), 4);
    QCOMPARE(gridTexts(grid), loadedPatients);
    QCOMPARE(grid.model()->data(grid.model()->index(1, 2), Qt::DisplayRole).toString(), u"李四"_s);
    // The cursor goes to the first data row.
    QCOMPARE(grid.cursorRow(), 1);
    grid.setCursorRow(3);
    QCOMPARE(grid.cursorRow(), 3);
    // The cursor never sits in the hidden key column.
    QVERIFY(!grid.isColumnHidden(grid.currentIndex().column()));
    grid.setCursorRow(0);
    QCOMPARE(grid.cursorRow(), 0);
}

void ListGridTest::writingACellOfALoadedListKeepsTheOthers() {
    TestRunDirectory run;
    ListGrid grid;
    setPatientColumns(grid);
    grid.loadRows(threePatients(run.databasePath()), patientCells());
    grid.setCursorRow(2);

    grid.setText(2, 2, u"李四（改）"_s);
    QList<QStringList> expected = loadedPatients;
    expected[2][2] = u"李四（改）"_s;
    QCOMPARE(gridTexts(grid), expected);
    QCOMPARE(grid.cursorRow(), 2);

    // Written cells stay written when more are written.
    grid.setText(3, 3, u"1岁"_s);
    expected[3][3] = u"1岁"_s;
    QCOMPARE(gridTexts(grid), expected);
}

void ListGridTest::insertingAndRemovingRowsOfALoadedList() {
    TestRunDirectory run;
    ListGrid grid;
    setPatientColumns(grid);
    grid.loadRows(threePatients(run.databasePath()), patientCells());

    grid.tableModel()->insertDataRow(1);
    QList<QStringList> expected = loadedPatients;
    expected.insert(2, QStringList(4));
    QCOMPARE(gridTexts(grid), expected);

    grid.tableModel()->removeDataRow(0);
    expected.removeAt(1);
    QCOMPARE(gridTexts(grid), expected);

    grid.tableModel()->removeDataRow(7);  // no such row
    QCOMPARE(gridTexts(grid), expected);
}

// A list of the clinic's whole history loads in well under a second only as
// long as nothing works out every cell: not the load, and not the emptying
// that comes before the next load.
void ListGridTest::cellsAreWorkedOutOnlyWhenRead() {
    TestRunDirectory run;
    ListGrid grid;
    setPatientColumns(grid);
    int calls = 0;
    QVector<TableModel::CellFunction> counting;
    for (const TableModel::CellFunction &cell : patientCells()) {
        counting << [&calls, cell](const ResultSet &rows, int row) {
            ++calls;
            return cell(rows, row);
        };
    }
    const ResultSet rows = threePatients(run.databasePath());
    grid.loadRows(rows, counting);
    QCOMPARE(calls, 0);
    QCOMPARE(grid.text(2, 2), u"李四"_s);
    QCOMPARE(calls, 1);

    calls = 0;
    grid.setRowCountWithTitle(1);
    QCOMPARE(calls, 0);
    QCOMPARE(grid.rowCountWithTitle(), 1);

    // Shrinking works out at most the rows it keeps.
    grid.loadRows(rows, counting);
    calls = 0;
    grid.setRowCountWithTitle(2);
    QVERIFY2(calls <= grid.gridColumnCount(), qPrintable(QString::number(calls)));
    QCOMPARE(gridTexts(grid), loadedPatients.mid(0, 2));
}

void ListGridTest::failedQueryKeepsTheListAndSaysWhy() {
    TestRunDirectory run;
    NoticeRecorder notices;
    ListGrid grid;
    setPatientColumns(grid);
    QVERIFY(grid.loadRows(threePatients(run.databasePath()), patientCells()));
    QCOMPARE(grid.rowCountWithTitle(), 4);
    grid.setCursorRow(2);

    // An unreadable file is no empty list: the rows shown stay, and the
    // doctor reads why.
    ClinicDatabase missing(run.path() + u"/missing.db"_s);
    QVERIFY(!missing.open());
    QVERIFY(
        !grid.loadRows(missing.query(u"select HID, 姓名, 年龄 from 患者资料库"_s), patientCells()));
    QCOMPARE(gridTexts(grid), loadedPatients);
    QCOMPARE(grid.cursorRow(), 2);
    QCOMPARE(notices.notices.size(), 1);
    QVERIFY2(notices.lastText().startsWith(u"读取数据库失败，请稍后再试！\n找不到数据库文件"_s),
             qPrintable(notices.lastText()));
    QCOMPARE(notices.notices.last().icon, NoticeIcon::Error);

    // A second list of the same action failing for the same reason adds no
    // box of its own; the next action's failure is said again.
    ListGrid other;
    setPatientColumns(other);
    QVERIFY(!other.loadRows(missing.query(u"select HID, 姓名, 年龄 from 患者资料库"_s),
                            patientCells()));
    QCOMPARE(other.rowCountWithTitle(), 1);
    QCOMPARE(notices.notices.size(), 1);
    QCoreApplication::processEvents();
    QVERIFY(!grid.loadRows(missing.query(u"select HID from 患者资料库"_s), patientCells()));
    QCOMPARE(notices.notices.size(), 2);
}

QTEST_MAIN(ListGridTest)
#include "list_grid.moc"
