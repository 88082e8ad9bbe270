// The clinic's own 药物类别.txt at the reception window: its additions count
// in the check, and a line that cannot be used is told to the doctor once,
// in the program's words, the first time the check runs. A test program of
// its own: the dictionary is read once per run of the program.
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "allergy/drug_classes.h"
#include "db/clinic_database.h"
#include "page_test_data.h"
#include "reception/reception_window.h"
#include "reception/western_page.h"
#include "reception_test_support.h"

using namespace Qt::StringLiterals;

class AllergyDictionaryNoticeTest : public ReceptionTestCase {
    Q_OBJECT
  private slots:
    void init() { startReceptionTest(); }
    void cleanup() { finishReceptionTest(); }

    void clinicFileCountsAndItsFaultsAreToldOnce() {
        QFile own(allergy::clinicClassesFile());
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write(u"[药物类别]\n青霉素类 阿莫仙\n[交叉过敏]\n青霉素类 没有这类\n"_s.toUtf8());
        own.close();

        ClinicDatabase db;
        QVERIFY(db.open());
        QVERIFY(db.insertRow(
            u"患者资料库"_s,
            {{u"姓名"_s, u"赵六"_s}, {u"过敏史"_s, u"有"_s}, {u"过敏源"_s, u"青霉素"_s}}));
        db.close();
        const qint64 brand = pagetest::addWestern(u"阿莫仙胶囊"_s, u"15"_s, u"AMX"_s);

        ReceptionWindow w;
        w.show();
        typeText(w.编辑框姓名, u"赵六"_s);
        auto *page = w.findChild<WesternPage *>();
        const auto add = [&] {
            page->编辑框药品id->setText(QString::number(brand));
            page->编辑框药品数量->clear();
            typeText(page->编辑框药品数量, u"1"_s);
            QTest::mouseClick(page->按钮添加到处方, Qt::LeftButton);
        };

        notices_->answers = {true, false};
        add();
        QCOMPARE(notices_->notices.size(), 2);
        QCOMPARE(notices_->notices[0].text,
                 u"药物类别词典中有以下几行未能使用，其余照常核对：\n"
                 u"药物类别.txt第4行：没有名为“没有这类”的类别，此类别未计入交叉过敏。"_s);
        QCOMPARE(notices_->notices[0].icon, NoticeIcon::Exclamation);
        QCOMPARE(notices_->notices[1].text,
                 u"患者对青霉素过敏，阿莫仙胶囊属青霉素类，确定要添加吗？"_s);
        QCOMPARE(page->lines().size(), 0);

        notices_->answers = {false};
        add();
        QCOMPARE(notices_->notices.size(), 3);
        QCOMPARE(notices_->notices[2].text, notices_->notices[1].text);
    }
};

QTEST_MAIN(AllergyDictionaryNoticeTest)
#include "allergy_dictionary_notice.moc"
