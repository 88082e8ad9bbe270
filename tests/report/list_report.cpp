#include "report/list_report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "report_test_tools.h"
#include "ui/report_preview.h"

namespace {

// A patient list as a window would hand it over: five grid columns, the key
// column hidden.
void addPatientColumns(ListReport &report) {
    report.addColumn(QStringLiteral("编号"), 60);
    report.addColumn(QStringLiteral("患者ID"), 0);
    report.addColumn(QStringLiteral("姓名"), 90);
    report.addColumn(QStringLiteral("住址"), 220);
    report.addColumn(QStringLiteral("欠费"), 70, Qt::AlignRight | Qt::AlignVCenter);
}

QString rowNumber(int row) {
    return QStringLiteral("R%1").arg(row, 4, 10, QChar(u'0'));
}

void fetchPatients(ListReport &report, int rows) {
    for (int row = 1; row <= rows; ++row) {
        report.appendRecord();
        report.setField(QStringLiteral("编号"), rowNumber(row));
        report.setField(QStringLiteral("患者ID"), QStringLiteral("KEY%1").arg(row));
        report.setField(QStringLiteral("姓名"), QStringLiteral("病人%1").arg(row));
        report.setField(QStringLiteral("住址"), QStringLiteral("东山村%1组").arg(row % 9));
        report.setField(QStringLiteral("欠费"), QStringLiteral("%1.50").arg(row));
        report.setField(QStringLiteral("没有这一列"), QStringLiteral("X"));
        report.postRecord();
    }
}

}  // namespace

class ListReportTest : public QObject {
    Q_OBJECT

  private slots:
    void rowsFlowOverPagesWithTitlesOnEach();
    void fetchesAfreshOnEachRender();
    void tooWideColumnsAreNarrowedToThePage();
    void hundredThousandRowsAreQuick();
    void previewShowsTheReport();
    void longHeadingIsPrintedWhole();
    void numberCells_data();
    void numberCells();
    void numbersAreNeverCut_data();
    void numbersAreNeverCut();
};

void ListReportTest::rowsFlowOverPagesWithTitlesOnEach() {
    ListReport report;
    report.setTitle(QStringLiteral("常用药品打印"));
    report.setLandscape(true);
    report.setHeading(QStringLiteral("东山卫生室患者资料"));
    addPatientColumns(report);
    const int rows = 300;
    report.setFetchRecords([rows](ListReport &r) { fetchPatients(r, rows); });

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    QVERIFY(renderReportToPdf(report, pdf));
    QCOMPARE(report.recordCount(), rows);
    const int pages = report.pageCount();
    QVERIFY(pages >= 3);

    int nextRow = 1;
    for (int page = 1; page <= pages; ++page) {
        const QString text = pdfText(pdf, page);
        QVERIFY(text.contains(QStringLiteral("东山卫生室患者资料")));
        for (const QString &title : {QStringLiteral("编号"), QStringLiteral("姓名"),
                                     QStringLiteral("住址"), QStringLiteral("欠费")})
            QVERIFY2(text.contains(title), qPrintable(title));
        QVERIFY(!text.contains(QStringLiteral("患者ID")));
        QVERIFY(!text.contains(QStringLiteral("KEY")));
        QVERIFY(compact(text).contains(pageFoot(page, pages)));
        // Rows continue in order from where the last page stopped.
        while (nextRow <= rows && text.contains(rowNumber(nextRow))) {
            QVERIFY(text.contains(QStringLiteral("病人%1 ").arg(nextRow)));
            ++nextRow;
        }
    }
    QCOMPARE(nextRow, rows + 1);
}

void ListReportTest::fetchesAfreshOnEachRender() {
    ListReport report;
    addPatientColumns(report);
    int fetches = 0;
    report.setFetchRecords([&fetches](ListReport &r) {
        ++fetches;
        fetchPatients(r, 5);
        r.appendRecord();  // never posted: not printed
        r.setField(QStringLiteral("编号"), QStringLiteral("UNPOSTED"));
    });
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("twice.pdf"));
    QVERIFY(renderReportToPdf(report, pdf));
    QVERIFY(renderReportToPdf(report, pdf));
    QCOMPARE(fetches, 2);
    QCOMPARE(report.recordCount(), 5);
    const QString text = pdfText(pdf);
    QCOMPARE(text.count(rowNumber(5)), 1);
    QVERIFY(!text.contains(QStringLiteral("UNPOSTED")));
}

void ListReportTest::tooWideColumnsAreNarrowedToThePage() {
    ListReport report;
    for (int column = 1; column <= 12; ++column)
        report.addColumn(QStringLiteral("列%1").arg(column, 2, 10, QChar(u'0')), 200);
    report.appendRecord();
    report.setField(QStringLiteral("列12"), QStringLiteral("末列"));
    report.postRecord();

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("wide.pdf"));
    QVERIFY(renderReportToPdf(report, pdf));
    // Only what lies on the A4 sheet (595 x 842 points) counts.
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-x"), QStringLiteral("0"), QStringLiteral("-y"),
                   QStringLiteral("0"), QStringLiteral("-W"), QStringLiteral("595"),
                   QStringLiteral("-H"), QStringLiteral("842"), pdf, QStringLiteral("-")});
    QVERIFY(process.waitForFinished(60000));
    const QString onSheet = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY(onSheet.contains(QStringLiteral("列01")));
    QVERIFY(onSheet.contains(QStringLiteral("列12")));
    QVERIFY(onSheet.contains(QStringLiteral("末列")));
}

void ListReportTest::hundredThousandRowsAreQuick() {
    ListReport report;
    addPatientColumns(report);
    report.setFetchRecords([](ListReport &r) { fetchPatients(r, 100000); });
    QElapsedTimer timer;
    timer.start();
    report.prepare();
    const int pages = report.pageCount();
    QImage last(600, 850, QImage::Format_RGB32);
    last.fill(Qt::white);
    QPainter painter(&last);
    report.paintPage(painter, pages - 1);
    painter.end();
    // Laying out is arithmetic, but for one look at each printed cell for
    // the widest number of its column.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(pages > 1000);
}

void ListReportTest::previewShowsTheReport() {
    ListReport report;
    report.setTitle(QStringLiteral("常用药品打印"));
    addPatientColumns(report);
    report.setFetchRecords([](ListReport &r) { fetchPatients(r, 3); });

    QString title;
    bool hasSave = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        if (!dialog) return;
        title = dialog->windowTitle();
        hasSave = dialog->findChild<QAction *>(QStringLiteral("按钮保存PDF")) != nullptr;
        dialog->reject();
    });
    poll.start(20);
    showReport(report);
    poll.stop();
    QCOMPARE(title, QStringLiteral("常用药品打印"));
    QVERIFY(hasSave);
    QCOMPARE(report.recordCount(), 3);

    // With a handler in place no window opens: the handler gets the report.
    ReportDocument *handed = nullptr;
    setReportShowHandler([&handed](ReportDocument &shown) { handed = &shown; });
    showReport(report);
    setReportShowHandler({});
    QCOMPARE(handed, &report);
}

// A clinic name long enough that the heading cannot stand on one line even
// at the smallest face: it takes two lines rather than losing its end.
void ListReportTest::longHeadingIsPrintedWhole() {
    const QString heading =
        QStringLiteral("东山县青石镇东山村第一卫生服务站附属卫生室门诊部患者资料列表（全部）");
    ListReport report;
    report.setHeading(heading);
    addPatientColumns(report);
    fetchPatients(report, 3);
    checkNothingCut(report);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    QVERIFY(renderReportToPdf(report, pdf));
    QVERIFY(pdfDrawnText(pdf, report.pageCount()).contains(heading));
}

// What counts as a number cell, which the print never cuts.
void ListReportTest::numberCells_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::newRow("amount") << QStringLiteral("123456789.99") << true;
    QTest::newRow("negative") << QStringLiteral("-0.50") << true;
    QTest::newRow("date") << QStringLiteral("2024-06-15") << true;
    QTest::newRow("date and time") << QStringLiteral("2024-06-15 09:12:30") << true;
    QTest::newRow("blood pressure") << QStringLiteral("135/85") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("signs only") << QStringLiteral("--") << false;
    QTest::newRow("with a unit") << QStringLiteral("35岁") << false;
    QTest::newRow("words") << QStringLiteral("东山村") << false;
}

void ListReportTest::numberCells() {
    QFETCH(QString, text);
    QFETCH(bool, number);
    QCOMPARE(ListReport::isNumberText(text), number);
}

// A money or number cell keeps every digit: a column too narrow for its
// numbers takes room from the others, and when the page has none to give
// the number is set smaller. Words that do not fit still end in "…".
void ListReportTest::numbersAreNeverCut_data() {
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("pixelWidth");
    QTest::newRow("a narrow amount column beside a wide one") << 1 << 40;
    QTest::newRow("twelve amount columns wider than the page") << 12 << 200;
}

void ListReportTest::numbersAreNeverCut() {
    QFETCH(int, columns);
    QFETCH(int, pixelWidth);
    ListReport report;
    report.addColumn(QStringLiteral("住址"), 60);
    for (int c = 1; c <= columns; ++c)
        report.addColumn(QStringLiteral("金额%1").arg(c), pixelWidth,
                         Qt::AlignRight | Qt::AlignVCenter);
    const QStringList amounts = {QStringLiteral("123456789.99"), QStringLiteral("999999.99")};
    for (const QString &amount : amounts) {
        report.appendRecord();
        report.setField(QStringLiteral("住址"), QStringLiteral("东山县青石镇东山村第三村民小组"));
        for (int c = 1; c <= columns; ++c) report.setField(QStringLiteral("金额%1").arg(c), amount);
        report.postRecord();
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("amounts.pdf"));
    QVERIFY(renderReportToPdf(report, pdf));
    const QString text = pdfText(pdf);
    QVERIFY2(text.count(amounts[0]) == columns, qPrintable(text));
    QCOMPARE(text.count(amounts[1]), columns);
    // The address, too long for its column, is cut as words are.
    QVERIFY(!text.contains(QStringLiteral("东山县青石镇东山村第三村民小组")));
    if (columns == 1) QVERIFY(text.contains(u'…'));
}

QTEST_MAIN(ListReportTest)
#include "list_report.moc"
