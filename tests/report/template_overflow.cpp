#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "core/text.h"
#include "report/template_report.h"
#include "report_test_tools.h"

// Texts longer than their boxes on the five forms: nothing may be cut off.

namespace {

// The most an edit box takes (QLineEdit's default limit): the reception and
// register boxes for complaint, symptoms, diagnosis and address set none.
constexpr int longestEditText = 32767;

// A long text of numbered sentences, Latin and digits among the Chinese so
// that breaks fall inside words too; exactly `characters` long.
QString longText(int characters) {
    QString text;
    for (int i = 1; text.size() < characters; ++i)
        text += QStringLiteral("第%1句：咳嗽咳痰伴发热三天，夜间加重，服药无效T39.5℃；").arg(i);
    text.truncate(characters);
    return text;
}

QString westernLine(int i) {
    return padToBytes(QStringLiteral("药品%1号[0.25g*24粒]").arg(i, 3, 10, QChar(u'0')), 45) +
           padToBytes(QStringLiteral("×2盒"), 12) + padToBytes(QStringLiteral("0.5g"), 10) +
           QStringLiteral("口服 日三次\r\n");
}

const QString blankMarker = QStringLiteral(
    "---------------------------------------以下空白-------------------------------"
    "----------");

// The western list text as the reception builds it.
QString westernList(int lines) {
    QString text = lines < 15 ? QStringLiteral("\r\n") : QString();
    for (int i = 1; i <= lines; ++i) text += westernLine(i);
    return text + blankMarker;
}

QString herbName(int i) {
    return QStringLiteral("草药%1").arg(i, 3, 10, QChar(u'0'));
}

// The herbal list text as the reception builds it: four herbs to a line.
QString herbList(int herbs) {
    QString text = herbs <= 40 ? QStringLiteral("\r\n") : QString();
    for (int i = 1; i <= herbs; ++i)
        text += padToBytes(herbName(i), 12) + padToBytes(QStringLiteral("10g"), 6) +
                (i % 4 == 0 ? QStringLiteral("\r\n") : QStringLiteral("    "));
    return text;
}

QString itemName(const QString &kind, int i) {
    return kind + QStringLiteral("%1").arg(i, 3, 10, QChar(u'0'));
}

// The prescription block of the medical record, built as the record print
// builds it.
QString recordBlock(int western, int herbs, int exams, int treatments) {
    QString block = QStringLiteral(" ");
    if (western > 0) {
        block = QStringLiteral("中西成药处方：\r\n\r\n");
        for (int i = 1; i <= western; ++i)
            block +=
                padToBytes(QStringLiteral("药品%1号[0.25g*24粒]").arg(i, 3, 10, QChar(u'0')), 40) +
                padToBytes(QStringLiteral("×2盒"), 12) + padToBytes(QStringLiteral("0.5g"), 10) +
                QStringLiteral("口服 日三次\r\n");
    }
    block += QStringLiteral("\r\n\r\n中药饮片处方：\r\n\r\n");
    for (int i = 1; i <= herbs; ++i)
        block += padToBytes(herbName(i), 12) + padToBytes(QStringLiteral("×10g"), 8) +
                 (i % 4 == 0 ? QStringLiteral("\r\n") : QString());
    block += QStringLiteral("\r\n\r\n     共 7 付       用法： 水煎服 日一剂");
    block += QStringLiteral("\r\n\r\n检查项目：\r\n\r\n");
    for (int i = 1; i <= exams; ++i)
        block += itemName(QStringLiteral("检查"), i) + QStringLiteral("   1次\r\n");
    block += QStringLiteral("\r\n\r\n治疗项目：\r\n\r\n");
    for (int i = 1; i <= treatments; ++i)
        block += itemName(QStringLiteral("治疗"), i) + QStringLiteral("   1次\r\n");
    return block;
}

QString listParameterOf(const QString &file) {
    return file == QLatin1String("mz.grf") ? QStringLiteral("处方") : QStringLiteral("药品信息");
}

// Every parameter gets a short value of its own ("值甲号", "值乙号", ...); the
// list a short list. Returns the short values by parameter.
QHash<QString, QString> fillShort(TemplateReport &report, const QString &file) {
    QHash<QString, QString> values;
    const QStringList names = report.parameterNames();
    for (int i = 0; i < names.size(); ++i) {
        const QString value = names[i] == listParameterOf(file)
                                  ? westernList(2)
                                  : QStringLiteral("值%1号").arg(QChar(u'甲' + i));
        report.setParameter(names[i], value);
        values.insert(names[i], value);
    }
    return values;
}

double millimetresToPoints(double millimetres) {
    return millimetres * 72.0 / 25.4;
}

}  // namespace

class TemplateOverflowTest : public QObject {
    Q_OBJECT

  private slots:
    void longTextsPrintWhole_data();
    void longTextsPrintWhole();
    void onlyOverflowMovesTheForm();
    void longListsLoseNoLine_data();
    void longListsLoseNoLine();
    void longClinicNameFitsTheHeading_data();
    void longClinicNameFitsTheHeading();
};

void TemplateOverflowTest::longTextsPrintWhole_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("listLines");
    QTest::addColumn<bool>("onePage");
    // Up to a few hundred characters the form stays on its page: the list
    // box below gives up its empty room.
    QTest::newRow("record complaint") << "mz.grf"
                                      << "主诉" << 300 << 2 << true;
    QTest::newRow("record symptoms") << "mz.grf"
                                     << "症状及体征" << 600 << 2 << true;
    QTest::newRow("record address") << "mz.grf"
                                    << "住址" << 300 << 2 << true;
    QTest::newRow("record diagnosis") << "mz.grf"
                                      << "临床诊断" << 300 << 2 << true;
    QTest::newRow("record complaint, longest") << "mz.grf"
                                               << "主诉" << longestEditText << 2 << false;
    QTest::newRow("prescription address") << "CF.grf"
                                          << "住址" << 300 << 2 << true;
    QTest::newRow("prescription diagnosis") << "CF.grf"
                                            << "诊断" << 300 << 2 << true;
    QTest::newRow("prescription address, longest") << "CF.grf"
                                                   << "住址" << longestEditText << 2 << false;
    QTest::newRow("prescription address, full list") << "CF.grf"
                                                     << "住址" << 300 << 25 << false;
    QTest::newRow("herbal usage") << "ZYCF.grf"
                                  << "中药用法" << 300 << 2 << true;
}

void TemplateOverflowTest::longTextsPrintWhole() {
    QFETCH(QString, file);
    QFETCH(QString, parameter);
    QFETCH(int, length);
    QFETCH(int, listLines);
    QFETCH(bool, onePage);

    TemplateReport report;
    QVERIFY2(report.load(sourceTemplate(file)), qPrintable(report.errorText()));
    QHash<QString, QString> values = fillShort(report, file);
    const QString text = longText(length);
    QVERIFY(report.setParameter(parameter, text));
    values.remove(parameter);
    values.remove(listParameterOf(file));  // its lines are checked by name below
    QVERIFY(report.setParameter(listParameterOf(file), westernList(listLines)));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    QVERIFY(renderReportToPdf(report, pdf));
    const int pages = report.pageCount();
    QCOMPARE(pages == 1, onePage);
    checkNothingCut(report);
    if (QTest::currentTestFailed()) return;
    const QString printed = pdfDrawnText(pdf, pages);
    QVERIFY2(printed.contains(compact(text)), "the long text is printed whole, in order");
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        QVERIFY2(printed.contains(compact(value.value())),
                 qPrintable(value.key() + QLatin1String(" missing")));
    for (int line = 1; line <= listLines; ++line) {
        const QString name = QStringLiteral("药品%1号").arg(line, 3, 10, QChar(u'0'));
        QVERIFY2(printed.contains(name), qPrintable(name));
    }
}

void TemplateOverflowTest::longClinicNameFitsTheHeading_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("mark");  // the box beside the heading, if any
    QTest::newRow("western") << "CF.grf"
                             << "门诊名称"
                             << "处方签"
                             << "普通";
    QTest::newRow("herbal") << "ZYCF.grf"
                            << "门诊名称"
                            << "处方签"
                            << "中药饮片";
    QTest::newRow("examination") << "jc.grf"
                                 << "门诊名称"
                                 << "检查申请单" << QString();
    QTest::newRow("treatment") << "zl.grf"
                               << "门诊名称"
                               << "治疗项目申请单" << QString();
    QTest::newRow("record") << "mz.grf"
                            << "标题"
                            << "病历资料详单" << QString();
}

// The longest clinic name the settings accept (30 characters) stays on the
// heading's one line, in a smaller face, clear of the box beside it; the form
// below does not move.
void TemplateOverflowTest::longClinicNameFitsTheHeading() {
    QFETCH(QString, file);
    QFETCH(QString, parameter);
    QFETCH(QString, suffix);
    QFETCH(QString, mark);
    const QString heading = QStringLiteral("湖南省怀化市沅陵县桐湾镇南岭村第二村民小组联合卫生室") +
                            QStringLiteral("东院分站") + suffix;
    QCOMPARE(heading.size() - suffix.size(), 30);
    const auto pieces = [&](const QString &title) {
        TemplateReport report;
        report.load(sourceTemplate(file));
        fillShort(report, file);
        report.setParameter(parameter, title);
        TextRecorder recorder(report.pageLayout().fullRect(QPageLayout::Millimeter).size());
        QPainter painter(&recorder);
        report.paintPage(painter, 0);
        painter.end();
        return recorder.pieces;
    };
    const QList<TextRecorder::Piece> shortForm = pieces(QStringLiteral("南岭村卫生室") + suffix);
    const QList<TextRecorder::Piece> longForm = pieces(heading);
    QRectF headingBox, markBox;
    QString drawn;
    for (const TextRecorder::Piece &piece : longForm) {
        if (heading.contains(piece.text) && piece.text.size() > 1) {
            drawn += piece.text;
            headingBox = headingBox.isNull() ? piece.box : headingBox.united(piece.box);
            // One line: every piece of the heading on the same baseline.
            QVERIFY2(qAbs(piece.box.top() - headingBox.top()) < 1, qPrintable(piece.text));
        }
        if (!mark.isEmpty() && piece.text == mark) markBox = piece.box;
    }
    QCOMPARE(drawn, heading);
    if (!mark.isEmpty()) {
        QVERIFY(!markBox.isNull());
        QVERIFY2(headingBox.right() < markBox.left(), "the heading runs under the box beside it");
    }
    // Everything below the heading stands where it stands under a short name.
    QCOMPARE(longForm.size(), shortForm.size());
    for (int i = 0; i < longForm.size(); ++i)
        if (longForm[i].text == shortForm[i].text && !heading.contains(longForm[i].text))
            QCOMPARE(longForm[i].box.top(), shortForm[i].box.top());
}

// A text that fits its box, at its size or shrunk, leaves the rest of the form
// exactly where it was; only a text that cannot fit moves what lies below.
void TemplateOverflowTest::onlyOverflowMovesTheForm() {
    const QString file = QStringLiteral("mz.grf");
    const QString complaint = QStringLiteral("主诉");
    const QRectF complaintBox(15 + 22, 12 + 50, 158, 14);  // on the paper, millimetres
    const int dpi = 100;
    auto render = [&](const QString &text) {
        TemplateReport report;
        if (!report.load(sourceTemplate(file))) return QList<QImage>();
        fillShort(report, file);
        report.setParameter(complaint, text);
        return renderReportToImages(report, dpi);
    };
    const QList<QImage> empty = render(QString());
    QCOMPARE(empty.size(), 1);
    const QRect box = QRectF(complaintBox.topLeft() * dpi / 25.4, complaintBox.size() * dpi / 25.4)
                          .toAlignedRect()
                          .adjusted(-1, -1, 1, 1);
    for (const int length : {8, 150}) {
        const QList<QImage> pages = render(longText(length));
        QCOMPARE(pages.size(), 1);
        int changedInside = 0;
        for (int y = 0; y < empty[0].height(); ++y) {
            for (int x = 0; x < empty[0].width(); ++x) {
                if (pages[0].pixel(x, y) == empty[0].pixel(x, y)) continue;
                QVERIFY2(box.contains(x, y), qPrintable(QStringLiteral("%1 characters changed "
                                                                       "the form at %2,%3")
                                                            .arg(length)
                                                            .arg(x)
                                                            .arg(y)));
                ++changedInside;
            }
        }
        QVERIFY(changedInside > 0);
    }

    // Too long for the box: the box grows and the rows below move down by as
    // much; the list box then gives up empty room, so that the fees and the
    // signature move no further than the free foot of the page.
    int pages = 0;
    auto words = [&](const QString &text) {
        QHash<QString, double> tops;
        TemplateReport report;
        if (!report.load(sourceTemplate(file))) return tops;
        const QHash<QString, QString> values = fillShort(report, file);
        report.setParameter(complaint, text);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("form.pdf"));
        renderReportToPdf(report, pdf);
        pages = report.pageCount();
        for (const PdfWord &word : pdfWords(pdf)) {
            for (const QString &name : {QStringLiteral("姓名"), QStringLiteral("症状及体征"),
                                        QStringLiteral("西药费"), QStringLiteral("医生")})
                if (word.text == values.value(name)) tops.insert(name, word.y);
        }
        return tops;
    };
    const QHash<QString, double> shortForm = words(longText(8));
    const QHash<QString, double> longForm = words(longText(500));
    QCOMPARE(pages, 1);
    QCOMPARE(shortForm.size(), 4);
    QCOMPARE(longForm.size(), 4);
    auto moved = [&](const char *name) {
        const QString key = QString::fromUtf8(name);
        return longForm.value(key) - shortForm.value(key);
    };
    QCOMPARE(moved("姓名"), 0.0);
    const double grown = moved("症状及体征");
    QVERIFY2(grown > millimetresToPoints(8), qPrintable(QString::number(grown)));
    QVERIFY(qAbs(moved("西药费") - moved("医生")) < 0.01);
    const double freeFoot = millimetresToPoints(297 - 12 - (12 + 262 + 8));
    QVERIFY2(moved("医生") <= freeFoot + 0.01, qPrintable(QString::number(moved("医生"))));
}

void TemplateOverflowTest::longListsLoseNoLine_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("lines");  // each printed exactly once

    QStringList western;
    for (int i = 1; i <= 60; ++i) western << QStringLiteral("药品%1号").arg(i, 3, 10, QChar(u'0'));
    QStringList herbs;
    for (int i = 1; i <= 160; ++i) herbs << herbName(i);

    QTest::newRow("western 25") << "CF.grf" << westernList(25)
                                << (western.mid(0, 25) << QStringLiteral("以下空白"));
    QTest::newRow("western 60") << "CF.grf" << westernList(60)
                                << (western << QStringLiteral("以下空白"));
    QTest::newRow("herbal 40") << "ZYCF.grf" << herbList(40) << herbs.mid(0, 40);
    QTest::newRow("herbal 160") << "ZYCF.grf" << herbList(160) << herbs;

    QStringList record = western.mid(0, 25) + herbs.mid(0, 40);
    for (int i = 1; i <= 10; ++i)
        record << itemName(QStringLiteral("检查"), i) << itemName(QStringLiteral("治疗"), i);
    record << QStringLiteral("中西成药处方：") << QStringLiteral("中药饮片处方：")
           << QStringLiteral("共7付用法：水煎服日一剂") << QStringLiteral("检查项目：")
           << QStringLiteral("治疗项目：");
    QTest::newRow("record block") << "mz.grf" << recordBlock(25, 40, 10, 10) << record;
}

void TemplateOverflowTest::longListsLoseNoLine() {
    QFETCH(QString, file);
    QFETCH(QString, list);
    QFETCH(QStringList, lines);

    TemplateReport report;
    QVERIFY(report.load(sourceTemplate(file)));
    fillShort(report, file);
    const QString heading = file == QLatin1String("mz.grf")
                                ? QStringLiteral("东山卫生室病历资料详单")
                                : QStringLiteral("东山卫生室处方签");
    QVERIFY(report.setParameter(
        file == QLatin1String("mz.grf") ? QStringLiteral("标题") : QStringLiteral("门诊名称"),
        heading));
    QVERIFY(report.setParameter(listParameterOf(file), list));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    QVERIFY(renderReportToPdf(report, pdf));
    const int pages = report.pageCount();
    checkNothingCut(report);
    const QString printed = pdfDrawnText(pdf, pages);
    for (const QString &line : lines)
        QVERIFY2(printed.count(compact(line)) == 1,
                 qPrintable(line + QStringLiteral(" printed %1 times").arg(printed.count(line))));
    // Every page is a whole form of its own.
    QCOMPARE(printed.count(heading), pages);
}

QTEST_MAIN(TemplateOverflowTest)
#include "template_overflow.moc"
