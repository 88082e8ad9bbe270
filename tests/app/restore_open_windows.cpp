// Restoring from the main window's menu while other windows are open: none
// of them may go on showing, or later writing, rows of the file that was
// replaced. They are closed, after the doctor agreed; if not, nothing is
// restored. A server's database is not restored from a desk at all: the
// entry says so and leaves the open windows alone.

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/backup.h"
#include "app/main_window.h"
#include "app/restore_dialog.h"
#include "backup_test_support.h"
#include "clinic_test.h"
#include "core/process_values.h"
#include "reception/reception_window.h"
#include "reception/signal_field.h"
#include "ui/picture_button.h"

using backuptest::fileBytes;

namespace {

// Opens reception from the main window and binds 张三 there by typing his
// name.
QPointer<ReceptionWindow> receptionWithZhangSanBound(MainWindow &main) {
    QTest::mouseClick(main.超级按钮接诊, Qt::LeftButton);
    QPointer<ReceptionWindow> reception;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<ReceptionWindow *>(window)) reception = found;
    if (reception) typeText(reception->编辑框姓名, QStringLiteral("张三"));
    return reception;
}

}  // namespace

class RestoreOpenWindowsTest : public BackupTestCase {
    Q_OBJECT

  private slots:
    void init() { startBackupTest(QDateTime(QDate(2024, 3, 5), QTime(9, 0))); }
    void cleanup() { finishBackupTest(); }

    void restoreClosesTheOpenWindowsFirst_data() {
        QTest::addColumn<bool>("agreed");
        QTest::newRow("the doctor agrees") << true;
        QTest::newRow("the doctor says no") << false;
    }
    void restoreClosesTheOpenWindowsFirst() {
        SKIP_ON_SERVER("a copy of the database file put in its place");
        QFETCH(bool, agreed);
        rawSql(run->databasePath(),
               QStringLiteral("insert into 患者资料库 (姓名) values ('张三')"));
        QString copy;
        QVERIFY(backupDatabase(&copy));
        // In the copy, HID 1 is someone else.
        rawSql(copy, QStringLiteral("update 患者资料库 set 姓名 = '王五' where HID = 1"));

        NoticeRecorder recorder;
        recorder.answers = {agreed};
        MainWindow main;
        main.show();
        const QPointer<ReceptionWindow> reception = receptionWithZhangSanBound(main);
        QVERIFY(reception);
        QCOMPARE(reception->编辑框id->text(), QStringLiteral("1"));
        const QByteArray live = fileBytes(run->databasePath());

        onNextModal([&copy](QWidget *modal) {
            auto *dialog = qobject_cast<RestoreDialog *>(modal);
            if (dialog) {
                dialog->编辑框1->setText(copy);
                QTest::mouseClick(dialog->按钮2, Qt::LeftButton);
            }
            if (modal->isVisible()) modal->close();
        });
        main.菜单项数据恢复->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Asked first, naming the window whose typed work would be lost.
        QCOMPARE(recorder.notices.size(), 2);
        const Notice &question = recorder.notices[0];
        QCOMPARE(question.buttons, NoticeButtons::OkCancel);
        QCOMPARE(question.icon, NoticeIcon::Question);
        QVERIFY2(question.text.contains(reception ? reception->windowTitle()
                                                  : QStringLiteral("智能管理系统")),
                 qPrintable(question.text));
        if (agreed) {
            QCOMPARE(recorder.notices[1].text, QStringLiteral("数据恢复成功！"));
            QVERIFY(!reception || !reception->isVisible());
            QCOMPARE(rawSql(run->databasePath(), QStringLiteral("select 姓名 from 患者资料库")),
                     QStringList{QStringLiteral("王五")});
        } else {
            QVERIFY(
                recorder.notices[1].text.startsWith(QStringLiteral("数据恢复失败，请重新尝试！")));
            QVERIFY(recorder.notices[1].text.contains(QStringLiteral("已取消恢复")));
            QVERIFY(reception && reception->isVisible());
            QCOMPARE(reception->编辑框id->text(), QStringLiteral("1"));
            QCOMPARE(fileBytes(run->databasePath()), live);
        }
        delete reception.data();
    }

    // On a server shared by the desks the entry only explains: it asks
    // nothing, closes no window, and the reception keeps its bound patient
    // and what was typed.
    void restoreOnTheServerOnlyExplains() {
        if (!testOnServer()) QSKIP("the server's database only; the file is restored above");
        rawSql(run->databasePath(),
               QStringLiteral("insert into 患者资料库 (姓名) values ('张三')"));
        NoticeRecorder recorder;
        MainWindow main;
        main.show();
        const QPointer<ReceptionWindow> reception = receptionWithZhangSanBound(main);
        QVERIFY(reception);
        QCOMPARE(reception->编辑框id->text(), QStringLiteral("1"));

        // A dialog opened there would block the test: a watch of this test's
        // own closes it and notes it.
        bool dialogShown = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&dialogShown] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                dialogShown = true;
                modal->close();
            }
        });
        watch.start(10);
        main.菜单项数据恢复->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QVERIFY(!dialogShown);
        QCOMPARE(recorder.notices.size(), 1);
        const Notice &told = recorder.notices[0];
        QCOMPARE(told.buttons, NoticeButtons::Ok);
        QCOMPARE(told.icon, NoticeIcon::Information);
        QVERIFY2(told.text.contains(QStringLiteral("只能由管理员在服务器上恢复")),
                 qPrintable(told.text));
        QVERIFY(reception && reception->isVisible());
        QCOMPARE(reception->编辑框姓名->text(), QStringLiteral("张三"));
        QCOMPARE(reception->编辑框id->text(), QStringLiteral("1"));
        QCOMPARE(rawSql(run->databasePath(), QStringLiteral("select 姓名 from 患者资料库")),
                 QStringList{QStringLiteral("张三")});
        delete reception.data();
    }
};

QTEST_MAIN(RestoreOpenWindowsTest)
#include "restore_open_windows.moc"
