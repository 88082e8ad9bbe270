// The four reception prints without the window: their list texts byte for
// byte, their parameters in order, and each rendered to PDF.
#include "reception/reception_print.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <memory>

#include "clinic_test.h"
#include "core/gb18030.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "report/report_document.h"
#include "report/report_test_tools.h"
#include "report/template_report.h"

using namespace Qt::StringLiterals;
using reception_print::Kind;

// Checks the reception print module without any window: the list texts it builds for western,
// herbal and item lines, compared as strings and as GB18030 bytes; the ordered name and value
// pairs it hands to a template; and that each kind builds and renders to a PDF whose extracted
// text holds the expected words. init() gives every test a fresh run directory with the four
// templates copied into a grf folder, a fixed clinic profile and a fixed clock, and cleanup()
// drops the directory. The metatype declaration lets Kind be a data column.
Q_DECLARE_METATYPE(reception_print::Kind)

namespace {

QString spaces(int n) {
    return QString(n, u' ');
}

// Builds a seven-cell western line whose first and last cells are fixed, with name, packing,
// quantity, dose and usage in cells 1 to 5, the order in which the expected texts place them.
QStringList western(const QString &name, const QString &packing, const QString &quantity,
                    const QString &dose, const QString &usage) {
    return {u"15"_s, name, packing, quantity, dose, usage, u"25"_s};
}

// Each of the count lines is the same vitamin line, so the expected text is kVitaminLine repeated
// count times.
VisitLines westernLines(int count) {
    VisitLines lines;
    for (int i = 0; i < count; ++i)
        lines << western(u"维生素C片"_s, u"0.1g"_s, u"1盒"_s, u"0.1g"_s, u"口服 日三次"_s);
    return lines;
}

// 维生素C片[0.1g] is 15 bytes, ×1盒 5, 0.1g 4.
const QString kVitaminLine = u"维生素C片[0.1g]"_s + spaces(30) + u"×1盒"_s + spaces(7) + u"0.1g"_s +
                             spaces(6) + u"口服 日三次\r\n"_s;

// Nine five-cell herbal lines of 10g each, so that herbalListText fills two rows of four and a
// third row of one.
VisitLines nineHerbs() {
    VisitLines lines;
    const QStringList names{u"黄芪"_s, u"党参"_s, u"白术"_s, u"茯苓"_s,  u"甘草"_s,
                            u"当归"_s, u"川芎"_s, u"白芍"_s, u"熟地黄"_s};
    for (const QString &name : names) lines << QStringList{u"3"_s, name, u"统"_s, u"10g"_s, u"5"_s};
    return lines;
}

// What pdftotext reads of a PDF, without the spaces that it may or may not
// see between words.
QString compactText(const QString &pdf) {
    return pdfText(pdf).remove(u' ').remove(u'\n').remove(u'\f');
}

}  // namespace

class ReceptionPrintTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup() { run_.reset(); }

    void westernListText_data();
    void westernListText();
    void herbalListText();
    void itemListText();
    void parametersInOrder();
    void rendersEachPrint_data();
    void rendersEachPrint();

  private:
    // Recreated in init() and reset in cleanup(), so no test sees files another one left behind.
    std::unique_ptr<TestRunDirectory> run_;
};

void ReceptionPrintTest::init() {
    run_ = std::make_unique<TestRunDirectory>();
    clinicProfile = {u"清溪卫生室"_s, u"李医生"_s, u"admin"_s};
    // The visit date 2024-03-05 that rendersEachPrint looks for in each PDF comes from this clock.
    setClinicNow(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
    // The templates stand beside the program: copy them into the run folder.
    // Found from the source tree or beside the program, so that the test
    // also runs by hand, outside CTest; a missing template fails here.
    QDir(run_->path()).mkdir(u"grf"_s);
    // One template for each print kind; QVERIFY2 names the file whose copy failed and ends init()
    // there.
    for (const QString &file : {u"CF.grf"_s, u"ZYCF.grf"_s, u"jc.grf"_s, u"zl.grf"_s})
        QVERIFY2(QFile::copy(sourceTemplate(file), run_->path() + u"/grf/"_s + file),
                 qPrintable(file));
}

void ReceptionPrintTest::westernListText_data() {
    QTest::addColumn<VisitLines>("lines");
    QTest::addColumn<QString>("expected");

    // Columns are padded to 45, 12 and 10 GB18030 bytes: the name with specification is 12 + 12 =
    // 24 bytes, plus 21 spaces; ×2盒 is 5 bytes, plus 7; 0.5g is 4, plus 6.
    const QString amoxicillin = u"阿莫西林胶囊[0.25g*24粒]"_s + spaces(21) + u"×2盒"_s + spaces(7) +
                                u"0.5g"_s + spaces(6) + u"口服 日三次\r\n"_s;
    QTest::newRow("one line: 45, 12, 10 bytes, the marker")
        << VisitLines{western(u"阿莫西林胶囊"_s, u"0.25g*24粒"_s, u"2盒"_s, u"0.5g"_s,
                              u"口服 日三次"_s)}
        << u"\r\n"_s + amoxicillin + reception_print::kEndMarker;

    // 复方氨酚烷胺胶囊[每粒含对乙酰氨基酚250mg×24片] is 47 bytes: no padding, so
    // its line runs longer than the others.
    QTest::newRow("name and specification of 47 bytes stand unpadded")
        << VisitLines{western(u"复方氨酚烷胺胶囊"_s, u"每粒含对乙酰氨基酚250mg×24片"_s, u"1盒"_s,
                              QString(), QString())}
        << u"\r\n复方氨酚烷胺胶囊[每粒含对乙酰氨基酚250mg×24片]×1盒"_s + spaces(7) + spaces(10) +
               u"\r\n"_s + reception_print::kEndMarker;

    // 14 lines get a leading line break and 15 lines get none.
    QTest::newRow("14 lines: one leading line break")
        << westernLines(14) << u"\r\n"_s + kVitaminLine.repeated(14) + reception_print::kEndMarker;
    QTest::newRow("15 lines: none")
        << westernLines(15) << kVitaminLine.repeated(15) + reception_print::kEndMarker;
    // An empty list gives only the line break, without the end marker.
    QTest::newRow("no line") << VisitLines{} << u"\r\n"_s;
}

void ReceptionPrintTest::westernListText() {
    QFETCH(VisitLines, lines);
    QFETCH(QString, expected);
    const QString text = reception_print::westernListText(lines);
    QCOMPARE(text, expected);
    // The widths are counted in GB18030 bytes, so the text is also compared in that encoding.
    QCOMPARE(gb18030::encode(text), gb18030::encode(expected));
}

void ReceptionPrintTest::herbalListText() {
    // 黄芪 4 bytes + 8 spaces, 10g 3 bytes + 3 spaces, four to a line.
    const auto herb = [](const QString &name) {
        // Pads a name to 12 bytes at two bytes a character: 黄芪 takes 12 - 4 = 8 spaces, 熟地黄 takes
        // 6; then 10g and three spaces.
        return name + spaces(12 - 2 * int(name.size())) + u"10g   "_s;
    };
    // Four herbs to a row, joined by four spaces, each row ending in a line break; the ninth herb
    // keeps its four trailing spaces and no break follows it.
    const QString expected = u"\r\n"_s + herb(u"黄芪"_s) + spaces(4) + herb(u"党参"_s) + spaces(4) +
                             herb(u"白术"_s) + spaces(4) + herb(u"茯苓"_s) + u"\r\n"_s +
                             herb(u"甘草"_s) + spaces(4) + herb(u"当归"_s) + spaces(4) +
                             herb(u"川芎"_s) + spaces(4) + herb(u"白芍"_s) + u"\r\n"_s +
                             herb(u"熟地黄"_s) + spaces(4);
    QCOMPARE(reception_print::herbalListText(nineHerbs()), expected);

    VisitLines forty, fortyOne;
    // The first 40 copies go into forty and the 41st into fortyOne, which the next line turns into
    // all 41; 40 herbs still start with a line break, 41 do not.
    for (int i = 0; i < 41; ++i) (i < 40 ? forty : fortyOne) << nineHerbs().first();
    fortyOne = forty + fortyOne;
    QVERIFY(reception_print::herbalListText(forty).startsWith(u"\r\n"_s));
    QVERIFY(reception_print::herbalListText(fortyOne).startsWith(u"黄芪"_s));
}

void ReceptionPrintTest::itemListText() {
    const VisitLines lines{{u"1"_s, u"血常规"_s, u"1"_s, u"次"_s, u"15"_s},
                           {u"2"_s, u"尿常规"_s, u"2"_s, u"次"_s, u"20.5"_s}};
    // The name is padded to 45 bytes (血常规 is 6 bytes, plus 39), the count with its unit to 20 (×1次
    // is 5, plus 15), then the amount with 元 and a line break.
    QCOMPARE(reception_print::itemListText(lines),
             u"血常规"_s + spaces(39) + u"×1次"_s + spaces(15) + u"15元\r\n"_s + u"尿常规"_s +
                 spaces(39) + u"×2次"_s + spaces(15) + u"20.5元\r\n"_s);
}

void ReceptionPrintTest::parametersInOrder() {
    reception_print::Sheet sheet;
    sheet.name = u"张三"_s;
    sheet.sex = u"男"_s;
    sheet.age = u"8"_s;
    sheet.ageUnit = u"月"_s;
    sheet.address = u"东村"_s;
    sheet.diagnosis = u"感冒"_s;
    sheet.fee = u"56"_s;
    sheet.advice = u"忌食辛辣、生冷、油腻"_s;
    sheet.visitNumber = 12;
    sheet.herbDoses = u"7"_s;
    sheet.herbUsage = u"水煎服 日一剂"_s;
    sheet.lines = nineHerbs();
    // The pairs come back in print order; the herbal title joins the clinic name and 处方签, and the
    // age joins 8 and 月.
    const auto values =
        reception_print::parameters(Kind::Herbal, sheet, clinicProfile, QDate(2024, 3, 5));
    QStringList pairs;
    // 药品信息 is left out of the joined text because its value is the whole list; it is checked on
    // its own at index 11, after 就诊日期 and before 中药剂次.
    for (const auto &[name, value] : values)
        if (name != u"药品信息"_s) pairs << name + u'=' + value;
    QCOMPARE(pairs.join(u';'),
             u"门诊名称=清溪卫生室处方签;姓名=张三;性别=男;年龄=8月;住址=东村;诊断=感冒;"
             "金额=56;医师=李医生;医嘱=忌食辛辣、生冷、油腻;门诊号=12;就诊日期=2024-03-05;"
             "中药剂次=7;中药用法=水煎服 日一剂"_s);
    QCOMPARE(values.value(11).first, u"药品信息"_s);
    QCOMPARE(values.value(11).second, reception_print::herbalListText(sheet.lines));

    // The treatment print puts its own title first.
    QCOMPARE(reception_print::parameters(Kind::Treatment, sheet, clinicProfile, QDate(2024, 3, 5))
                 .first()
                 .second,
             u"清溪卫生室治疗项目申请单"_s);
    // The examination print ends with 检查项目, here with a null date.
    QCOMPARE(
        reception_print::parameters(Kind::Examination, sheet, clinicProfile, QDate()).last().first,
        u"检查项目"_s);
}

void ReceptionPrintTest::rendersEachPrint_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<VisitLines>("lines");
    QTest::addColumn<QStringList>("printed");
    QTest::newRow("western") << Kind::Western
                             << VisitLines{western(u"阿莫西林胶囊"_s, u"0.25g*24粒"_s, u"2盒"_s,
                                                   u"0.5g"_s, u"口服 日三次"_s)}
                             << QStringList{u"清溪卫生室处方签"_s, u"阿莫西林胶囊[0.25g*24粒]"_s,
                                            u"×2盒"_s, u"以下空白"_s};
    QTest::newRow("herbal") << Kind::Herbal << nineHerbs()
                            << QStringList{u"清溪卫生室处方签"_s, u"熟地黄10g"_s,
                                           u"水煎服日一剂"_s};
    QTest::newRow("examination") << Kind::Examination
                                 << VisitLines{{u"1"_s, u"血常规"_s, u"1"_s, u"次"_s, u"15"_s}}
                                 << QStringList{u"清溪卫生室检查申请单"_s, u"血常规×1次15元"_s};
    QTest::newRow("treatment") << Kind::Treatment
                               << VisitLines{{u"1"_s, u"针灸"_s, u"2"_s, u"次"_s, u"40"_s}}
                               << QStringList{u"清溪卫生室治疗项目申请单"_s, u"针灸×2次40元"_s};

    // Full sheets: the last line and the marker are printed, not cut off.
    VisitLines twentyWestern, fortyHerbs;
    // Twenty western lines and forty herbs fill a whole sheet; the last name and the marker or
    // usage after it must still be in the text.
    for (int i = 1; i <= 20; ++i)
        twentyWestern << western(u"复方甘草口服溶液%1"_s.arg(i), u"100ml×1瓶"_s, u"2瓶"_s,
                                 u"10ml"_s, u"口服 日三次"_s);
    for (int i = 1; i <= 40; ++i)
        fortyHerbs << QStringList{u"3"_s, u"白花蛇舌草%1"_s.arg(i), u"统"_s, u"30g"_s, u"5"_s};
    QTest::newRow("western, 20 lines")
        << Kind::Western << twentyWestern
        << QStringList{u"复方甘草口服溶液20[100ml×1瓶]"_s, u"以下空白"_s};
    QTest::newRow("herbal, 40 herbs")
        << Kind::Herbal << fortyHerbs << QStringList{u"白花蛇舌草40"_s, u"水煎服日一剂"_s};
}

// Builds the chosen print from a filled sheet, renders it to PDF and looks in the compacted text
// for the row's own words and for the fields every print shares.
void ReceptionPrintTest::rendersEachPrint() {
    QFETCH(Kind, kind);
    QFETCH(VisitLines, lines);
    QFETCH(QStringList, printed);
    reception_print::Sheet sheet;
    sheet.name = u"张三"_s;
    sheet.sex = u"男"_s;
    sheet.age = u"35"_s;
    sheet.ageUnit = u"岁"_s;
    sheet.address = u"东村"_s;
    sheet.diagnosis = u"上呼吸道感染"_s;
    sheet.fee = u"25.00"_s;
    sheet.advice = u"用药期间切勿饮酒"_s;
    sheet.visitNumber = 4711;
    sheet.herbDoses = u"7"_s;
    sheet.herbUsage = u"水煎服 日一剂"_s;
    sheet.lines = lines;

    TemplateReport report;
    QString error;
    QVERIFY2(reception_print::build(report, kind, sheet, &error), qPrintable(error));
    // The PDF is named after the kind's template, so that a kept copy shows which print it is.
    const QString pdf = run_->path() + u"/"_s + reception_print::templateFile(kind) + u".pdf"_s;
    QVERIFY(renderReportToPdf(report, pdf));
    const QString text = compactText(pdf);
    for (const QString &expected :
         printed + QStringList{u"张三"_s, u"35岁"_s, u"上呼吸道感染"_s, u"25.00"_s, u"李医生"_s,
                               u"4711"_s, u"2024-03-05"_s, u"用药期间切勿饮酒"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected + u" not in "_s + text));

    // The sheet as rendered, kept for the documentation when asked for.
    const QString keep = qEnvironmentVariable("CLINIC_KEEP_PRINTS");
    // Only when the variable names a folder; the old copy is removed first because QFile::copy
    // does not overwrite an existing file.
    if (!keep.isEmpty()) {
        QFile::remove(keep + u"/"_s + QFileInfo(pdf).fileName());
        QFile::copy(pdf, keep + u"/"_s + QFileInfo(pdf).fileName());
    }
}

// Runs each private slot in turn, with init() before and cleanup() after every one.
QTEST_MAIN(ReceptionPrintTest)
#include "reception_print.moc"
