// The allergy check at the reception window, driven as the doctor works: a
// patient the register knows to be allergic to 青霉素 is bound by name; then
// adding lines asks, notes or stays quiet; a template's lines are asked about
// once at the save; each confirmed override lands in 过敏确认 with the visit,
// in the save's transaction.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "core/prescription_text.h"
#include "db/clinic_database.h"
#include "page_test_data.h"
#include "reception/herbal_page.h"
#include "reception/reception_window.h"
#include "reception/signal_field.h"
#include "reception/visit_record.h"
#include "reception/visit_saving.h"
#include "reception/western_page.h"
#include "reception_test_support.h"
#include "seed_rows.h"
#include "ui/list_grid.h"

using namespace Qt::StringLiterals;

namespace {

const QString kAmoxicillinQuestion = u"患者对青霉素过敏，阿莫西林胶囊属青霉素类，确定要添加吗？"_s;

qint64 addPatient(const QString &name, const QString &allergy, const QString &allergens) {
    return seedRow(u"患者资料库"_s, {{u"姓名"_s, name},
                                     {u"性别"_s, u"女"_s},
                                     {u"生日"_s, u"1970-03-01"_s},
                                     {u"住址"_s, u"东岭村"_s},
                                     {u"拼音简码"_s, u"X"_s},
                                     {u"过敏史"_s, allergy},
                                     {u"过敏源"_s, allergens}});
}

QStringList column(const ListGrid *grid, int column) {
    QStringList cells;
    for (int row = 1; row < grid->rowCountWithTitle(); ++row) cells << grid->text(row, column);
    return cells;
}

QStringList confirmations() {
    return rawRows(databasePath(),
                   u"select JZID, 患者ID, 过敏源, 药品, 确认时间, 用户名 "
                   u"from 过敏确认 order by QRID"_s);
}

int visitCount() {
    return rawSql(databasePath(), u"select count(*) from 接诊记录"_s).value(0).toInt();
}

void doubleClickRow(ListGrid *grid, int row) {
    grid->setCursorRow(row);
    const QRect cell = grid->visualRect(grid->model()->index(row - 1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

}  // namespace

class AllergyAtReceptionTest : public ReceptionTestCase {
    Q_OBJECT
  private slots:
    void init();
    void cleanup() { finishReceptionTest(); }

    void addingAsksOnlyWhenItMatters();
    void herbalLinesAndATypedAllergen();
    void templateLinesAskedOnceAtSave();
    void overrideConfirmedAtAddIsRecordedOnce();
    void overridesLandWithTheVisitOrNotAtAll();
    void compoundsAndOtherNames();

  private:
    // Binds the patient by typing the name, as the doctor does.
    void bind(ReceptionWindow &w, const QString &name) {
        typeText(w.编辑框姓名, name);
        QVERIFY(w.编辑框id->text() != u"0"_s);
    }
    // Picks a drug by its id (the picker's hand-over), types the quantity
    // and presses 添加到处方.
    void addWestern(ReceptionWindow &w, qint64 drug) {
        auto *page = w.findChild<WesternPage *>();
        w.选择夹1->setCurrentIndex(0);
        page->编辑框药品id->setText(QString::number(drug));
        page->编辑框药品数量->clear();
        typeText(page->编辑框药品数量, u"1"_s);
        QTest::mouseClick(page->按钮添加到处方, Qt::LeftButton);
    }
    void addHerb(ReceptionWindow &w, qint64 herb) {
        auto *page = w.findChild<HerbalPage *>();
        w.选择夹1->setCurrentIndex(1);
        page->编辑框中药id->setText(QString::number(herb));
        page->编辑框药品数量中药->clear();
        typeText(page->编辑框药品数量中药, u"3"_s);
        QTest::mouseClick(page->按钮添加到中药处方, Qt::LeftButton);
    }
    QLabel *note(QWidget *page) const { return page->findChild<QLabel *>(u"标签过敏提示"_s); }
    void save(ReceptionWindow &w) {
        if (w.编辑框初步诊断->text().isEmpty()) typeText(w.编辑框初步诊断, u"上呼吸道感染"_s);
        QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
    }

    qint64 patient_ = 0, amoxicillin_ = 0, ampicillin_ = 0, cefixime_ = 0, vitaminC_ = 0;
    qint64 scorpion_ = 0, centipede_ = 0, liquorice_ = 0;
};

void AllergyAtReceptionTest::init() {
    startReceptionTest();
    clinicProfile = {u"清溪卫生室"_s, u"李医生"_s, u"admin"_s};
    patient_ = addPatient(u"王小明"_s, u"有"_s, u"青霉素"_s);
    amoxicillin_ = pagetest::addWestern(u"阿莫西林胶囊"_s, u"12.5"_s, u"AMXLJN"_s);
    ampicillin_ = pagetest::addWestern(u"氨苄西林胶囊"_s, u"8"_s, u"ABXLJN"_s);
    cefixime_ = pagetest::addWestern(u"头孢克肟分散片"_s, u"20"_s, u"TBKWFSP"_s);
    vitaminC_ = pagetest::addWestern(u"维生素C片"_s, u"3.2"_s, u"WSSCP"_s);
    scorpion_ = pagetest::addHerb(u"全蝎"_s, u"2"_s, u"QX"_s);
    centipede_ = pagetest::addHerb(u"蜈蚣"_s, u"3"_s, u"WG"_s);
    liquorice_ = pagetest::addHerb(u"甘草"_s, u"0.1"_s, u"GC"_s);
}

// 头孢克肟 is added with a quiet note in the page and no box; 阿莫西林 asks,
// 否 the default, and 否 adds nothing (the note stays: no line came); 维生素C
// asks nothing and clears the note. Binding brings the register's allergen
// into the box.
void AllergyAtReceptionTest::addingAsksOnlyWhenItMatters() {
    ReceptionWindow w;
    w.show();
    bind(w, u"王小明"_s);
    QCOMPARE(w.组合框过敏史->currentText(), u"有"_s);
    QCOMPARE(w.编辑框过敏源->text(), u"青霉素"_s);
    auto *page = w.findChild<WesternPage *>();

    addWestern(w, cefixime_);
    QCOMPARE(notices_->notices.size(), 0);
    QCOMPARE(column(page->高级表格2, 1), QStringList{u"头孢克肟分散片"_s});
    QLabel *caution = note(page);
    QVERIFY(caution);
    QVERIFY(caution->isVisible());
    QCOMPARE(caution->text(),
             u"注意：患者对青霉素过敏，头孢克肟分散片属头孢菌素类，与青霉素类可能交叉过敏。"_s);
    QVERIFY(page->高级表格2->rect().contains(caution->geometry()));
    // The picture of the note, when asked for.
    if (const QString keep = qEnvironmentVariable("CLINIC_KEEP_PRINTS"); !keep.isEmpty())
        w.grab().save(keep + u"/allergy-caution.png"_s);

    notices_->answers = {false};
    addWestern(w, amoxicillin_);
    QCOMPARE(notices_->notices.size(), 1);
    QCOMPARE(notices_->lastText(), kAmoxicillinQuestion);
    QCOMPARE(notices_->notices.last().buttons, NoticeButtons::YesNo);
    QCOMPARE(notices_->notices.last().icon, NoticeIcon::Question);
    QCOMPARE(column(page->高级表格2, 1), QStringList{u"头孢克肟分散片"_s});
    QCOMPARE(w.编辑框西药费->text(), u"20.00"_s);
    QVERIFY(caution->isVisible());
    // Nothing the doctor picked is lost: another quantity or drug may follow.
    QCOMPARE(page->编辑框药品名称->text(), u"阿莫西林胶囊"_s);

    addWestern(w, vitaminC_);
    QCOMPARE(notices_->notices.size(), 1);
    QCOMPARE(column(page->高级表格2, 1), (QStringList{u"头孢克肟分散片"_s, u"维生素C片"_s}));
    QVERIFY(!caution->isVisible());

    // 是 adds the line; the same drug again is not asked twice in one visit.
    notices_->answers = {true};
    addWestern(w, amoxicillin_);
    QCOMPARE(notices_->notices.size(), 2);
    addWestern(w, amoxicillin_);
    QCOMPARE(notices_->notices.size(), 2);
    QCOMPARE(column(page->高级表格2, 1).count(u"阿莫西林胶囊"_s), 2);

    // Emptying the list takes the note away with the lines.
    addWestern(w, cefixime_);
    QVERIFY(caution->isVisible());
    QTest::mouseClick(page->按钮清空, Qt::LeftButton);
    QVERIFY(!caution->isVisible());
}

// A typed allergen counts as the register's does, on the herbal page as well;
// 过敏史 "无" turns the check off.
void AllergyAtReceptionTest::herbalLinesAndATypedAllergen() {
    addPatient(u"李四"_s, u"有"_s, QString());
    ReceptionWindow w;
    w.show();
    bind(w, u"李四"_s);
    typeText(w.编辑框过敏源, u"全蝎皮试阳性"_s);
    auto *page = w.findChild<HerbalPage *>();

    notices_->answers = {true};
    addHerb(w, scorpion_);
    QCOMPARE(notices_->lastText(), u"患者对全蝎过敏，确定要添加全蝎吗？"_s);
    addHerb(w, centipede_);
    QCOMPARE(notices_->notices.size(), 1);
    QVERIFY(note(page) && note(page)->isVisible());
    QCOMPARE(note(page)->text(), u"注意：患者对全蝎过敏，蜈蚣与全蝎可能交叉过敏。"_s);
    addHerb(w, liquorice_);
    QCOMPARE(column(page->高级表格5, 1), (QStringList{u"全蝎"_s, u"蜈蚣"_s, u"甘草"_s}));
    QVERIFY(!note(page)->isVisible());

    w.组合框过敏史->setCurrentIndex(0);
    emit w.组合框过敏史->activated(0);
    addHerb(w, scorpion_);
    QCOMPARE(notices_->notices.size(), 1);
    QCOMPARE(page->lines().size(), 4);
}

// A template brings 阿莫西林 and 氨苄西林 in without a question; 保存病历
// asks once for both. 否 saves nothing and keeps the screen; 是 saves the
// visit with one 过敏确认 row for each.
void AllergyAtReceptionTest::templateLinesAskedOnceAtSave() {
    const auto line = [](qint64 id, const QString &name) {
        return QStringList{QString::number(id), name,   u"0.25g×24粒"_s, u"1盒"_s, u"0.5g"_s,
                           u"口服 日三次"_s,    u"10"_s};
    };
    ClinicDatabase db;
    QVERIFY(db.open());
    QVERIFY(
        db.insertRow(u"西药经验方"_s,
                     {{u"处方名称"_s, u"消炎方"_s},
                      {u"处方组成"_s, PrescriptionText::join({line(amoxicillin_, u"阿莫西林胶囊"_s),
                                                              line(ampicillin_, u"氨苄西林胶囊"_s),
                                                              line(vitaminC_, u"维生素C片"_s)})},
                      {u"金额"_s, u"30"_s},
                      {u"提交人"_s, u"admin"_s}}));
    db.close();

    ReceptionWindow w;
    w.show();
    bind(w, u"王小明"_s);
    QCOMPARE(w.高级表格3->text(1, 1), u"消炎方"_s);
    doubleClickRow(w.高级表格3, 1);
    auto *page = w.findChild<WesternPage *>();
    QCOMPARE(page->lines().size(), 3);
    QCOMPARE(notices_->notices.size(), 0);

    const QString question =
        u"患者对青霉素过敏，处方中有以下药品：\n"
        u"阿莫西林胶囊属青霉素类\n氨苄西林胶囊属青霉素类\n确定要保存吗？"_s;
    notices_->answers = {false};
    save(w);
    QCOMPARE(notices_->notices.size(), 1);
    QCOMPARE(notices_->lastText(), question);
    QCOMPARE(notices_->notices.last().buttons, NoticeButtons::YesNo);
    QCOMPARE(visitCount(), 0);
    QCOMPARE(page->lines().size(), 3);
    QCOMPARE(w.编辑框姓名->text(), u"王小明"_s);
    // Nothing on the screen changed: the vital signs left empty are filled
    // in only by a save that goes ahead.
    QCOMPARE(w.编辑框体温->text(), QString());
    QCOMPARE(w.编辑框血糖->text(), QString());

    setClinicNow(QDateTime(QDate(2024, 6, 15), QTime(10, 7, 30)));
    notices_->answers = {true};
    save(w);
    QCOMPARE(notices_->notices.size(), 3);
    QCOMPARE(notices_->notices[1].text, question);
    QCOMPARE(notices_->lastText(), visit_saving::kSavedText);
    QCOMPARE(visitCount(), 1);
    const QString id = QString::number(patient_);
    QCOMPARE(confirmations(),
             (QStringList{u"1|"_s + id + u"|青霉素|阿莫西林胶囊|2024-06-15 10:07:30|admin"_s,
                          u"1|"_s + id + u"|青霉素|氨苄西林胶囊|2024-06-15 10:07:30|admin"_s}));
}

// 是 at the add is the doctor's word for the visit: the save does not ask
// again and records it once, at the moment it was given, with the visit's
// number. A confirmation for a line deleted since is not recorded.
void AllergyAtReceptionTest::overrideConfirmedAtAddIsRecordedOnce() {
    ReceptionWindow w;
    w.show();
    bind(w, u"王小明"_s);
    notices_->answers = {true, true};
    addWestern(w, amoxicillin_);
    addWestern(w, ampicillin_);
    QCOMPARE(notices_->notices.size(), 2);
    auto *page = w.findChild<WesternPage *>();
    page->高级表格2->setCursorRow(2);
    QTest::mouseClick(page->按钮删除, Qt::LeftButton);
    QCOMPARE(column(page->高级表格2, 1), QStringList{u"阿莫西林胶囊"_s});

    setClinicNow(QDateTime(QDate(2024, 6, 15), QTime(10, 20)));
    save(w);
    QCOMPARE(notices_->notices.size(), 3);
    QCOMPARE(notices_->lastText(), visit_saving::kSavedText);
    QCOMPARE(confirmations(), QStringList{u"1|"_s + QString::number(patient_) +
                                          u"|青霉素|阿莫西林胶囊|2024-06-15 10:00:00|admin"_s});

    // The next visit starts afresh: the reset unbound the patient.
    bind(w, u"王小明"_s);
    notices_->answers = {false};
    addWestern(w, amoxicillin_);
    QCOMPARE(notices_->lastText(), kAmoxicillinQuestion);
}

// The overrides are written by the save itself, in its transaction: a row of
// 过敏确认 that cannot be written takes the visit row and the dispensed
// counters with it.
void AllergyAtReceptionTest::overridesLandWithTheVisitOrNotAtAll() {
    VisitRecord visit;
    visit.patientId = patient_;
    visit.name = u"王小明"_s;
    visit.allergy = u"有"_s;
    visit.diagnosis = u"上呼吸道感染"_s;
    visit.western = {{QString::number(amoxicillin_), u"阿莫西林胶囊"_s, u"0.25g×24粒"_s, u"2盒"_s,
                      u"0.5g"_s, u"口服 日三次"_s, u"25"_s}};
    const QDateTime confirmedAt(QDate(2024, 6, 15), QTime(9, 58));
    visit.allergyOverrides = {{u"青霉素"_s, u"阿莫西林胶囊"_s, confirmedAt}};
    const QDateTime savedAt(QDate(2024, 6, 15), QTime(10, 0));

    refuseWrites(u"过敏确认"_s, u"insert"_s);
    VisitSaveResult result = saveVisit(visit, savedAt, clinicProfile);
    QVERIFY(!result.saved);
    QCOMPARE(visitCount(), 0);
    QCOMPARE(confirmations(), QStringList{});
    QCOMPARE(rawSql(databasePath(), u"select ifnull(出库量, 0) from 药品表 where YID = "_s +
                                        QString::number(amoxicillin_)),
             QStringList{u"0"_s});

    allowWrites(u"过敏确认"_s);
    result = saveVisit(visit, savedAt, clinicProfile);
    QVERIFY(result.saved);
    QCOMPARE(visitCount(), 1);
    QCOMPARE(confirmations(),
             QStringList{QString::number(result.visitId) + u"|"_s + QString::number(patient_) +
                         u"|青霉素|阿莫西林胶囊|2024-06-15 09:58:00|admin"_s});
}

// A patient whose register says 扑热息痛 (对乙酰氨基酚 by its common name):
// the cold remedy that holds it and its brand each ask once, a remedy of the
// same class asks, a drug without it asks nothing; both confirmations are
// recorded with the visit. An allergen typed in traditional characters
// counts as written in simplified.
void AllergyAtReceptionTest::compoundsAndOtherNames() {
    addPatient(u"张三"_s, u"有"_s, u"扑热息痛"_s);
    const qint64 coldRemedy = pagetest::addWestern(u"感冒灵颗粒"_s, u"9.8"_s, u"GMLKL"_s);
    const qint64 brand = pagetest::addWestern(u"泰诺林"_s, u"15"_s, u"TNL"_s);
    const qint64 loratadine = pagetest::addWestern(u"氯雷他定片"_s, u"6"_s, u"LLTDP"_s);
    ReceptionWindow w;
    w.show();
    bind(w, u"张三"_s);
    auto *page = w.findChild<WesternPage *>();

    addWestern(w, loratadine);
    addWestern(w, amoxicillin_);
    QCOMPARE(notices_->notices.size(), 0);
    notices_->answers = {true, true};
    addWestern(w, coldRemedy);
    QCOMPARE(notices_->lastText(),
             u"患者对扑热息痛过敏，感冒灵颗粒含对乙酰氨基酚（即扑热息痛），确定要添加吗？"_s);
    addWestern(w, brand);
    QCOMPARE(notices_->lastText(),
             u"患者对扑热息痛过敏，泰诺林与扑热息痛同为对乙酰氨基酚，确定要添加吗？"_s);
    addWestern(w, brand);
    QCOMPARE(notices_->notices.size(), 2);
    QCOMPARE(page->lines().size(), 5);

    setClinicNow(QDateTime(QDate(2024, 6, 15), QTime(11, 0)));
    save(w);
    QCOMPARE(notices_->notices.size(), 3);
    QCOMPARE(notices_->lastText(), visit_saving::kSavedText);
    const QString rows = rawSql(databasePath(), u"select count(*) from 过敏确认"_s).value(0);
    QCOMPARE(rows, u"2"_s);
    QCOMPARE(rawSql(databasePath(), u"select 药品 from 过敏确认 order by QRID"_s),
             (QStringList{u"感冒灵颗粒"_s, u"泰诺林"_s}));

    // The next patient: allergic to 青黴素, typed so.
    addPatient(u"陈五"_s, u"有"_s, QString());
    bind(w, u"陈五"_s);
    typeText(w.编辑框过敏源, u"青黴素"_s);
    notices_->answers = {false};
    addWestern(w, amoxicillin_);
    QCOMPARE(notices_->lastText(), kAmoxicillinQuestion);
}

QTEST_MAIN(AllergyAtReceptionTest)
#include "allergy_at_reception.moc"
