// The yes/no question of the notice helper, as a real message box: 否 is
// what Enter and Escape answer, 是 only when chosen.
#include "ui/notice.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "clinic_test.h"
#include "core/process_values.h"

using namespace Qt::StringLiterals;

class NoticeTest : public QObject {
    Q_OBJECT
  private slots:
    void yesNoSaysNoUnlessYesIsChosen_data();
    void yesNoSaysNoUnlessYesIsChosen();
    void answererSeesTheKindOfQuestion();
};

void NoticeTest::yesNoSaysNoUnlessYesIsChosen_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("answer");
    // Enter presses the default button, so this row expects false only while 否 is the default,
    // which the test checks on its last line.
    QTest::newRow("Enter") << u"enter"_s << false;
    QTest::newRow("Escape") << u"escape"_s << false;
    QTest::newRow("是 clicked") << u"是"_s << true;
    QTest::newRow("否 clicked") << u"否"_s << false;
}

void NoticeTest::yesNoSaysNoUnlessYesIsChosen() {
    QFETCH(QString, action);
    QFETCH(bool, answer);
    QString shownText, defaultButton;
    onNextModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        // Any other modal is closed, leaving both captured strings empty, so the comparisons below
        // fail.
        if (!box) {
            modal->close();
            return;
        }
        shownText = box->text();
        // A box without a default button records an empty string, which also fails the 否 check.
        defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        if (action == u"enter"_s) {
            QTest::keyClick(box, Qt::Key_Return);
        } else if (action == u"escape"_s) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            // The button is found by its text: the 是 and 否 rows click theirs, and an unmatched
            // text clicks nothing.
            for (QAbstractButton *button : box->buttons())
                if (button->text() == action) button->click();
        }
        // If the action left the box open, for instance when no button matched, ending it with -1
        // lets askYesNo return.
        if (box->isVisible()) box->done(-1);
    });
    QCOMPARE(askYesNo(nullptr, u"确定要添加吗？"_s, NoticeIcon::Question, NoticeTitle), answer);
    QCOMPARE(shownText, u"确定要添加吗？"_s);
    QCOMPARE(defaultButton, u"否"_s);
}

void NoticeTest::answererSeesTheKindOfQuestion() {
    NoticeRecorder recorder;
    // The recorder gets one false answer; the test then checks that exactly one notice was
    // recorded.
    recorder.answers = {false};
    QVERIFY(!askYesNo(nullptr, u"确定要保存吗？"_s, NoticeIcon::Question, NoticeTitle));
    QCOMPARE(recorder.notices.size(), 1);
    QCOMPARE(recorder.notices[0].buttons, NoticeButtons::YesNo);
    QCOMPARE(recorder.notices[0].title, NoticeTitle);
}

QTEST_MAIN(NoticeTest)
#include "notice.moc"
