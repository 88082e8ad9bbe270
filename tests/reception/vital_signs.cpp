// The vital-sign boxes of the reception window: what leaving each box keeps,
// replaces with a value drawn from its normal range, or refuses; the Enter
// chain and the "☆☆☆" fill-in. The generator is fixed, so the drawn values
// are known.
#include "reception/vital_signs.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTest>

#include "clinic_test.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "reception/reception_window.h"
#include "reception/signal_field.h"
#include "reception_test_support.h"
#include "ui/press_label.h"

namespace {

using receptiontest::leave;

struct Draws {
    QList<std::pair<int, int>> ranges;
    bool high = false;  // draw the upper bound instead of the lower
};

void useFixedDraws(ReceptionWindow &w, Draws &draws) {
    w.vitalSigns()->setRandomDraw([&draws](int low, int high) {
        draws.ranges.append({low, high});
        return draws.high ? high : low;
    });
}

// An unbound patient of the given age ("40岁", "3月").
void setPatientAge(ReceptionWindow &w, const QString &age) {
    typeText(w.编辑框姓名, QStringLiteral("无名氏"));
    QCOMPARE(w.编辑框id->text(), QStringLiteral("0"));
    w.组合框岁月->setCurrentText(age.right(1));
    typeText(w.编辑框年龄, age.chopped(1));
}

}  // namespace

class VitalSignsTest : public ReceptionTestCase {
    Q_OBJECT
  private slots:
    void init() { startReceptionTest(); }
    void cleanup() { finishReceptionTest(); }

    void leavingABoxKeepsOrReplaces_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("drawHigh");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("low");  // 0: nothing drawn
        QTest::addColumn<int>("high");
        const QString adult = QStringLiteral("40岁");
        // Temperature: kept strictly between 34.9 and 42.
        QTest::newRow("temperature 34.9")
            << "编辑框体温" << adult << "34.9" << false << "35.8" << 358 << 369;
        QTest::newRow("temperature 34.91")
            << "编辑框体温" << adult << "34.91" << false << "34.91" << 0 << 0;
        QTest::newRow("temperature 41.99")
            << "编辑框体温" << adult << "41.99" << false << "41.99" << 0 << 0;
        QTest::newRow("temperature 42")
            << "编辑框体温" << adult << "42" << true << "36.9" << 358 << 369;
        QTest::newRow("temperature empty")
            << "编辑框体温" << adult << "" << false << "35.8" << 358 << 369;
        QTest::newRow("temperature text")
            << "编辑框体温" << adult << "abc" << true << "36.9" << 358 << 369;
        // Pulse: 40 to 200, both kept; empty replaced.
        QTest::newRow("pulse 39.9")
            << "编辑框心率" << adult << "39.9" << false << "60" << 60 << 100;
        QTest::newRow("pulse 40") << "编辑框心率" << adult << "40" << false << "40" << 0 << 0;
        QTest::newRow("pulse 200") << "编辑框心率" << adult << "200" << false << "200" << 0 << 0;
        QTest::newRow("pulse 200.1")
            << "编辑框心率" << adult << "200.1" << true << "100" << 60 << 100;
        QTest::newRow("pulse empty") << "编辑框心率" << adult << "" << false << "60" << 60 << 100;
        // Systolic: 70 up to below 300 for adults; anything for the young.
        QTest::newRow("systolic 69")
            << "编辑框收缩压" << adult << "69" << false << "110" << 110 << 140;
        QTest::newRow("systolic 70") << "编辑框收缩压" << adult << "70" << false << "70" << 0 << 0;
        QTest::newRow("systolic 299")
            << "编辑框收缩压" << adult << "299" << false << "299" << 0 << 0;
        QTest::newRow("systolic 300")
            << "编辑框收缩压" << adult << "300" << true << "140" << 110 << 140;
        QTest::newRow("systolic 60 at 35") << "编辑框收缩压"
                                           << "35岁"
                                           << "60" << false << "110" << 110 << 140;
        QTest::newRow("systolic 60 at 34") << "编辑框收缩压"
                                           << "34岁"
                                           << "60" << false << "60" << 0 << 0;
        QTest::newRow("systolic 60 at 20") << "编辑框收缩压"
                                           << "20岁"
                                           << "60" << false << "60" << 0 << 0;
        QTest::newRow("systolic 60 infant") << "编辑框收缩压"
                                            << "3月"
                                            << "60" << false << "60" << 0 << 0;
        QTest::newRow("systolic empty, young") << "编辑框收缩压"
                                               << "20岁"
                                               << "" << false << "" << 0 << 0;
        // Diastolic: 45 up to below 200.
        QTest::newRow("diastolic 44")
            << "编辑框舒张压" << adult << "44" << false << "60" << 60 << 90;
        QTest::newRow("diastolic 45") << "编辑框舒张压" << adult << "45" << false << "45" << 0 << 0;
        QTest::newRow("diastolic 199")
            << "编辑框舒张压" << adult << "199" << false << "199" << 0 << 0;
        QTest::newRow("diastolic 200")
            << "编辑框舒张压" << adult << "200" << true << "90" << 60 << 90;
        QTest::newRow("diastolic 30 infant") << "编辑框舒张压"
                                             << "11月"
                                             << "30" << false << "30" << 0 << 0;
        // Respiration: 15 to 30.
        QTest::newRow("respiration 14")
            << "编辑框呼吸" << adult << "14" << false << "18" << 18 << 22;
        QTest::newRow("respiration 15") << "编辑框呼吸" << adult << "15" << false << "15" << 0 << 0;
        QTest::newRow("respiration 30") << "编辑框呼吸" << adult << "30" << false << "30" << 0 << 0;
        QTest::newRow("respiration 31")
            << "编辑框呼吸" << adult << "31" << true << "22" << 18 << 22;
    }
    void leavingABoxKeepsOrReplaces() {
        QFETCH(QString, box);
        QFETCH(QString, age);
        QFETCH(QString, typed);
        QFETCH(bool, drawHigh);
        QFETCH(QString, after);
        QFETCH(int, low);
        QFETCH(int, high);
        ReceptionWindow w;
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        Draws draws;
        draws.high = drawHigh;
        useFixedDraws(w, draws);
        setPatientAge(w, age);
        auto *edit = w.findChild<QLineEdit *>(box);
        edit->setFocus(Qt::TabFocusReason);
        typeText(edit, typed);
        leave(w, edit);
        QCOMPARE(edit->text(), after);
        if (low == 0)
            QVERIFY(draws.ranges.isEmpty());
        else
            QCOMPARE(draws.ranges, (QList<std::pair<int, int>>{{low, high}}));
        QVERIFY(notices_->notices.isEmpty());
    }

    void bloodSugarIsRefusedOutsideItsRange_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        // What a glucose meter reads, 1.1 to 33.3: a hypoglycaemia is kept.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("1.09") << "1.09" << true;
        QTest::newRow("1.1") << "1.1" << false;
        QTest::newRow("2.5") << "2.5" << false;
        QTest::newRow("30.01") << "30.01" << false;
        QTest::newRow("33.3") << "33.3" << false;
        QTest::newRow("33.31") << "33.31" << true;
        QTest::newRow("text") << "高" << true;
    }
    void bloodSugarIsRefusedOutsideItsRange() {
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        ReceptionWindow w;
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.编辑框血糖->setFocus(Qt::TabFocusReason);
        typeText(w.编辑框血糖, typed);
        leave(w, w.编辑框血糖);
        if (!refused) {
            QVERIFY(notices_->notices.isEmpty());
            QCOMPARE(w.编辑框血糖->text(), typed);
            return;
        }
        QCOMPARE(notices_->notices.size(), 1);
        QCOMPARE(notices_->lastText(), QStringLiteral("请正确填写血糖值，此项可省略"));
        QCOMPARE(notices_->notices.last().title, NoticeTitle);
        QCOMPARE(notices_->notices.last().icon, NoticeIcon::Error);
        QCOMPARE(w.编辑框血糖->text(), QString());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.编辑框血糖));
    }

    void aWindowOpeningOverTheBoxIsNotLeavingIt() {
        ReceptionWindow w;
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.编辑框血糖->setFocus(Qt::TabFocusReason);
        typeText(w.编辑框血糖, QStringLiteral("99"));
        // A modal window (here the diagnosis picker; a message box alike)
        // takes the focus while the box keeps its text: no check yet.
        bool checkedMeanwhile = true;
        onNextModal([&](QWidget *modal) {
            checkedMeanwhile = !notices_->notices.isEmpty() || w.编辑框血糖->text() != "99";
            modal->close();
        });
        QTest::mouseClick(w.透明标签14, Qt::LeftButton);
        QVERIFY(!checkedMeanwhile);
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(notices_->notices.isEmpty());
        // Leaving it for another box does check it.
        leave(w, w.编辑框血糖);
        QCOMPARE(notices_->notices.size(), 1);
        QCOMPARE(w.编辑框血糖->text(), QString());
    }

    void enterMovesAlongAndChecksOnTheWay() {
        ReceptionWindow w;
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        Draws draws;
        useFixedDraws(w, draws);
        setPatientAge(w, QStringLiteral("50岁"));
        w.编辑框心率->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(w.编辑框心率, QStringLiteral("72"));
        const QList<QLineEdit *> chain = {w.编辑框收缩压,  w.编辑框舒张压, w.编辑框呼吸,
                                          w.编辑框血糖,    w.编辑框主诉,   w.编辑框症状及体征,
                                          w.编辑框初步诊断};
        QLineEdit *at = w.编辑框心率;
        for (QLineEdit *next : chain) {
            QTest::keyClick(at, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(next));
            at = next;
        }
        // Passing through the empty boxes filled them for the 50-year-old.
        QCOMPARE(w.编辑框心率->text(), QStringLiteral("72"));
        QCOMPARE(w.编辑框收缩压->text(), QStringLiteral("110"));
        QCOMPARE(w.编辑框舒张压->text(), QStringLiteral("60"));
        QCOMPARE(w.编辑框呼吸->text(), QStringLiteral("18"));
        QCOMPARE(w.编辑框血糖->text(), QString());
        QVERIFY(notices_->notices.isEmpty());
    }

    void starsFillInTheFiveBoxesInOrder() {
        ReceptionWindow w;
        w.show();
        Draws draws;
        useFixedDraws(w, draws);
        setPatientAge(w, QStringLiteral("60岁"));
        w.编辑框心率->setText(QStringLiteral("88"));
        QTest::mouseClick(w.透明标签36, Qt::LeftButton);
        QCOMPARE(draws.ranges,
                 (QList<std::pair<int, int>>{{358, 369}, {110, 140}, {60, 90}, {18, 22}}));
        QCOMPARE(w.编辑框体温->text(), QStringLiteral("35.8"));
        QCOMPARE(w.编辑框心率->text(), QStringLiteral("88"));
        QCOMPARE(w.编辑框收缩压->text(), QStringLiteral("110"));
        QCOMPARE(w.编辑框舒张压->text(), QStringLiteral("60"));
        QCOMPARE(w.编辑框呼吸->text(), QStringLiteral("18"));
        QCOMPARE(w.编辑框血糖->text(), QString());
        // What the program wrote is known as filled in; the pulse was typed.
        QStringList filled;
        for (const followup::FilledSign &sign : w.vitalSigns()->filledSigns())
            filled << sign.sign + u'=' + sign.value;
        QCOMPARE(filled, (QStringList{"体温=35.8", "收缩压=110", "舒张压=60", "呼吸=18"}));
        // A value typed over a filled one is a measurement.
        w.编辑框收缩压->setFocus(Qt::TabFocusReason);
        w.编辑框收缩压->selectAll();
        typeText(w.编辑框收缩压, QStringLiteral("152"));
        filled.clear();
        for (const followup::FilledSign &sign : w.vitalSigns()->filledSigns()) filled << sign.sign;
        QCOMPARE(filled, (QStringList{"体温", "舒张压", "呼吸"}));
    }

    // The clinic turned the fill-in off: an empty box stays empty, an
    // implausible value is refused with its message and nothing is drawn.
    void fillInTurnedOffLeavesBoxesAsTyped() {
        ClinicProfile profile = clinicProfile;
        profile.fillInVitalSigns = false;
        setClinicProfile(profile);
        ReceptionWindow w;
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        Draws draws;
        useFixedDraws(w, draws);
        setPatientAge(w, QStringLiteral("60岁"));
        w.编辑框心率->setText(QStringLiteral("88"));
        QTest::mouseClick(w.透明标签36, Qt::LeftButton);
        QVERIFY(draws.ranges.isEmpty());
        QVERIFY(notices_->notices.isEmpty());
        QCOMPARE(w.编辑框体温->text(), QString());
        QCOMPARE(w.编辑框收缩压->text(), QString());
        QVERIFY(w.vitalSigns()->filledSigns().isEmpty());

        w.编辑框收缩压->setFocus(Qt::TabFocusReason);
        typeText(w.编辑框收缩压, QStringLiteral("400"));
        leave(w, w.编辑框收缩压);
        QVERIFY(draws.ranges.isEmpty());
        QCOMPARE(notices_->lastText(), QStringLiteral("请正确填写收缩压，此项可省略"));
        QCOMPARE(w.编辑框收缩压->text(), QString());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.编辑框收缩压));
        setClinicProfile(startupProfile());
    }
};

QTEST_MAIN(VitalSignsTest)
#include "vital_signs.moc"
