#include "report/template_report.h"

#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "core/text.h"
#include "report_test_tools.h"

namespace {

const QStringList receptionParameters{
    QStringLiteral("门诊名称"), QStringLiteral("姓名"),    QStringLiteral("性别"),
    QStringLiteral("年龄"),     QStringLiteral("住址"),    QStringLiteral("诊断"),
    QStringLiteral("金额"),     QStringLiteral("医师"),    QStringLiteral("医嘱"),
    QStringLiteral("门诊号"),   QStringLiteral("就诊日期")};

const QStringList recordParameters{
    QStringLiteral("标题"),     QStringLiteral("姓名"),       QStringLiteral("性别"),
    QStringLiteral("年龄"),     QStringLiteral("住址"),       QStringLiteral("电话"),
    QStringLiteral("体温"),     QStringLiteral("心率"),       QStringLiteral("呼吸"),
    QStringLiteral("血糖"),     QStringLiteral("日期"),       QStringLiteral("主诉"),
    QStringLiteral("临床诊断"), QStringLiteral("症状及体征"), QStringLiteral("医生"),
    QStringLiteral("中药费"),   QStringLiteral("西药费"),     QStringLiteral("检查费"),
    QStringLiteral("治疗费"),   QStringLiteral("合计"),       QStringLiteral("血压"),
    QStringLiteral("处方")};

// A western list text as the reception builds it: padded columns, CR LF.
QString westernLine(const QString &name, const QString &quantity, const QString &dose,
                    const QString &usage) {
    return padToBytes(name, 45) + padToBytes(QStringLiteral("×") + quantity, 12) +
           padToBytes(dose, 10) + usage + QStringLiteral("\r\n");
}

}  // namespace

class TemplateReportTest : public QObject {
    Q_OBJECT

  private slots:
    void printsEveryParameter_data();
    void printsEveryParameter();
    void longListContinuesOnNextPages();
    void refusesUnknownParameters();
    void brokenTemplatesFailWithoutCrash_data();
    void brokenTemplatesFailWithoutCrash();
};

void TemplateReportTest::printsEveryParameter_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<QString>("listParameter");
    QTest::newRow("western") << QStringLiteral("CF.grf")
                             << (receptionParameters + QStringList{QStringLiteral("药品信息")})
                             << QStringLiteral("药品信息");
    QTest::newRow("herbal") << QStringLiteral("ZYCF.grf")
                            << (receptionParameters + QStringList{QStringLiteral("药品信息"),
                                                                  QStringLiteral("中药剂次"),
                                                                  QStringLiteral("中药用法")})
                            << QStringLiteral("药品信息");
    QTest::newRow("examination") << QStringLiteral("jc.grf")
                                 << (receptionParameters + QStringList{QStringLiteral("检查项目")})
                                 << QStringLiteral("检查项目");
    QTest::newRow("treatment") << QStringLiteral("zl.grf")
                               << (receptionParameters + QStringList{QStringLiteral("治疗项目")})
                               << QStringLiteral("治疗项目");
    QTest::newRow("medical record")
        << QStringLiteral("mz.grf") << recordParameters << QStringLiteral("处方");
}

void TemplateReportTest::printsEveryParameter() {
    QFETCH(QString, file);
    QFETCH(QStringList, parameters);
    QFETCH(QString, listParameter);

    TemplateReport report;
    QVERIFY2(report.load(sourceTemplate(file)), qPrintable(report.errorText()));
    QCOMPARE(QSet<QString>(report.parameterNames().cbegin(), report.parameterNames().cend()),
             QSet<QString>(parameters.cbegin(), parameters.cend()));

    // Every value distinct and recognisable; none is a part of another.
    QHash<QString, QString> values;
    for (int i = 0; i < parameters.size(); ++i) {
        if (parameters[i] == listParameter) continue;
        values.insert(parameters[i], QStringLiteral("值%1号").arg(QChar(u'甲' + i)));
        QVERIFY(report.setParameter(parameters[i], values[parameters[i]]));
    }
    // μ counts two bytes like a Chinese character but its glyph is narrower:
    // the column after it must still line up.
    const QString listText =
        QStringLiteral("\r\n") +
        westernLine(QStringLiteral("阿莫西林胶囊[0.25g*24粒]"), QStringLiteral("2盒"),
                    QStringLiteral("0.5g"), QStringLiteral("口服 日三次")) +
        westernLine(QStringLiteral("维生素C片[100mg*100片]"), QStringLiteral("10片"),
                    QStringLiteral("100μg"), QStringLiteral("饭后")) +
        QStringLiteral("------以下空白------");
    QVERIFY(report.setParameter(listParameter, listText));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("form.pdf"));
    QVERIFY(renderReportToPdf(report, pdf));
    QCOMPARE(report.pageCount(), 1);
    const QString text = pdfText(pdf);
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        QVERIFY2(text.contains(value.value()), qPrintable(value.key() + QLatin1String(" missing")));

    // The list keeps its lines, in order, and its padded columns line up.
    const QList<PdfWord> words = pdfWords(pdf);
    auto wordAt = [&words](const QString &text) {
        for (const PdfWord &word : words)
            if (word.text == text) return word;
        return PdfWord{};
    };
    const PdfWord firstName = wordAt(QStringLiteral("阿莫西林胶囊[0.25g*24粒]"));
    const PdfWord secondName = wordAt(QStringLiteral("维生素C片[100mg*100片]"));
    const PdfWord marker = wordAt(QStringLiteral("------以下空白------"));
    QVERIFY(!firstName.text.isEmpty() && !secondName.text.isEmpty() && !marker.text.isEmpty());
    QVERIFY(firstName.y < secondName.y && secondName.y < marker.y);
    QCOMPARE(firstName.x, secondName.x);
    const QList<QPair<QString, QString>> sameColumn{
        {QStringLiteral("×2盒"), QStringLiteral("×10片")},
        {QStringLiteral("0.5g"), QStringLiteral("100")},  // μ stands apart in its cells
        {QStringLiteral("口服"), QStringLiteral("饭后")}};
    for (const auto &[upper, lower] : sameColumn) {
        const PdfWord above = wordAt(upper);
        const PdfWord below = wordAt(lower);
        QVERIFY2(!above.text.isEmpty() && !below.text.isEmpty(), qPrintable(upper + lower));
        QCOMPARE(above.y, firstName.y);
        QCOMPARE(below.y, secondName.y);
        QVERIFY2(qAbs(above.x - below.x) < 0.1, qPrintable(upper + QLatin1String(" misaligned")));
    }
    QVERIFY(text.contains(QStringLiteral("口服 日三次")));
}

void TemplateReportTest::longListContinuesOnNextPages() {
    TemplateReport report;
    QVERIFY(report.load(sourceTemplate(QStringLiteral("CF.grf"))));
    QVERIFY(report.setParameter(QStringLiteral("门诊名称"), QStringLiteral("东山卫生室处方签")));
    QString listText;
    const int lineCount = 70;
    for (int i = 1; i <= lineCount; ++i)
        listText +=
            westernLine(QStringLiteral("药品%1号[10mg]").arg(i, 3, 10, QChar(u'0')),
                        QStringLiteral("1盒"), QStringLiteral("1片"), QStringLiteral("口服"));
    QVERIFY(report.setParameter(QStringLiteral("药品信息"), listText));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    QVERIFY(renderReportToPdf(report, pdf));
    const int pages = report.pageCount();
    QVERIFY(pages >= 2);
    QString all;
    for (int page = 1; page <= pages; ++page) {
        const QString text = pdfText(pdf, page);
        QVERIFY2(text.contains(QStringLiteral("东山卫生室处方签")), "the form repeats");
        QVERIFY(compact(text).contains(pageFoot(page, pages)));
        all += text;
    }
    // Nothing is lost between pages, and nothing is printed twice.
    const QString flat = compact(all);
    for (int i = 1; i <= lineCount; ++i)
        QCOMPARE(flat.count(QStringLiteral("药品%1号[10mg]").arg(i, 3, 10, QChar(u'0'))), 1);
}

void TemplateReportTest::refusesUnknownParameters() {
    TemplateReport report;
    QVERIFY(!report.setParameter(QStringLiteral("姓名"), QStringLiteral("张三")));
    QVERIFY(report.load(sourceTemplate(QStringLiteral("CF.grf"))));
    QVERIFY(report.setParameter(QStringLiteral("姓名"), QStringLiteral("张三")));
    QVERIFY(!report.setParameter(QStringLiteral("姓 名"), QStringLiteral("张三")));
    QVERIFY(!report.setParameter(QStringLiteral("标题"), QStringLiteral("张三")));
    QVERIFY(!report.parameterNames().contains(QStringLiteral("标题")));
    QCOMPARE(report.parameter(QStringLiteral("姓名")), QStringLiteral("张三"));
}

void TemplateReportTest::brokenTemplatesFailWithoutCrash_data() {
    QTest::addColumn<QByteArray>("content");  // empty: no file at all
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not json") << QByteArray("{\"items\": [");
    QTest::newRow("no items") << QByteArray("{\"paper\": \"A5\"}");
    QTest::newRow("unknown paper") << QByteArray("{\"paper\": \"A9\", \"items\": []}");
    QTest::newRow("unknown item") << QByteArray("{\"items\": [{\"type\": \"circle\"}]}");
    QTest::newRow("nameless parameter")
        << QByteArray("{\"items\": [{\"type\": \"parameter\", \"rect\": [0, 0, 10, 5]}]}");
    QTest::newRow("bad rect") << QByteArray(
        "{\"items\": [{\"type\": \"text\", \"text\": \"x\", \"rect\": [0, 0]}]}");
}

void TemplateReportTest::brokenTemplatesFailWithoutCrash() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.grf"));
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // A report that held a good template forgets it on a failed load.
    TemplateReport report;
    QVERIFY(report.load(sourceTemplate(QStringLiteral("CF.grf"))));
    QVERIFY(!report.load(path));
    QVERIFY(!report.errorText().isEmpty());
    QVERIFY(report.parameterNames().isEmpty());
    QVERIFY(!report.setParameter(QStringLiteral("姓名"), QStringLiteral("张三")));

    // It still renders: one blank page.
    const QList<QImage> pages = renderReportToImages(report, 20);
    QCOMPARE(pages.size(), 1);
    const QImage &page = pages.first();
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) QCOMPARE(page.pixel(x, y), qRgb(255, 255, 255));
    QVERIFY(renderReportToPdf(report, dir.filePath(QStringLiteral("blank.pdf"))));
}

QTEST_MAIN(TemplateReportTest)
#include "template_report.moc"
