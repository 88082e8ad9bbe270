// One copy of the program at a time: a second copy finds the first, tells the
// user and calls the first copy's window forward; a lock left by a copy that
// died blocks nothing.

#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include "clinic_test.h"
#include "core/gb18030.h"

namespace {
// A name of the test's own, so that a program running on this desktop is
// never disturbed.
QString testName() {
    return QStringLiteral("clinic-test-") + QUuid::createUuid().toString(QUuid::Id128);
}
}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

  private slots:
    void programNameIsTheDigestOfOurText() {
        const QString name = SingleInstance::programName(QString());
        QCOMPARE(name.size(), 32);
        QCOMPARE(name, name.toLower());
        // GB18030 bytes, not UTF-8: the same digest as every other copy.
        QCOMPARE(name,
                 QString::fromLatin1(
                     QCryptographicHash::hash(
                         gb18030::encode(QStringLiteral("澄溪智能门诊管理系统 single instance")),
                         QCryptographicHash::Md5)
                         .toHex()));
        QVERIFY(name != QString::fromLatin1(
                            QCryptographicHash::hash(
                                QStringLiteral("澄溪智能门诊管理系统 single instance").toUtf8(),
                                QCryptographicHash::Md5)
                                .toHex()));
        // The program's own name carries the session it runs in.
        QCOMPARE(SingleInstance::programName(),
                 SingleInstance::programName(SingleInstance::sessionScope()));
        QCOMPARE(SingleInstance::programName().size(), 32);
    }

    void theScopeFollowsUserAndSession() {
        const QByteArray home = qgetenv("HOME");
        const QByteArray session = qgetenv("XDG_SESSION_ID");
        qputenv("HOME", "/home/doctor");
        qputenv("XDG_SESSION_ID", "3");
        const QString doctor = SingleInstance::sessionScope();
        qputenv("XDG_SESSION_ID", "7");
        const QString doctorElsewhere = SingleInstance::sessionScope();
        qputenv("HOME", "/home/nurse");
        const QString nurse = SingleInstance::sessionScope();
        qputenv("HOME", home);
        if (session.isNull())
            qunsetenv("XDG_SESSION_ID");
        else
            qputenv("XDG_SESSION_ID", session);
        QVERIFY(doctor != doctorElsewhere);
        QVERIFY(doctorElsewhere != nurse);
        QVERIFY(SingleInstance::programName(doctor) != SingleInstance::programName(nurse));
    }

    void eachUserRunsOneCopy() {
        // Two users (or two desktop sessions) of one computer: each starts its
        // copy, and a second copy within either scope is still refused.
        const QString tag = testName();
        const QString doctorName =
            SingleInstance::programName(QStringLiteral("/home/doctor\n") + tag);
        const QString nurseName =
            SingleInstance::programName(QStringLiteral("/home/nurse\n") + tag);
        QVERIFY(doctorName != nurseName);
        NoticeRecorder recorder;
        SingleInstance doctor(doctorName);
        SingleInstance nurse(nurseName);
        QVERIFY(takeSingleInstance(doctor));
        QVERIFY(takeSingleInstance(nurse));
        QVERIFY(recorder.notices.isEmpty());
        QVERIFY(doctor.lockFilePath() != nurse.lockFilePath());

        QSignalSpy nurseRaised(&nurse, &SingleInstance::showRequested);
        SingleInstance nurseAgain(nurseName);
        QVERIFY(!takeSingleInstance(nurseAgain));
        QCOMPARE(recorder.notices.size(), 1);
        QTRY_COMPARE(nurseRaised.size(), 1);
    }

    void secondCopyCallsTheFirstForward() {
        const QString name = testName();
        SingleInstance first(name);
        QVERIFY(takeSingleInstance(first));
        QSignalSpy raised(&first, &SingleInstance::showRequested);

        NoticeRecorder recorder;
        SingleInstance second(name);
        QVERIFY(!takeSingleInstance(second));
        QVERIFY(!second.isClaimed());
        QCOMPARE(recorder.notices.size(), 1);
        QCOMPARE(recorder.lastText(),
                 QStringLiteral("澄溪智能门诊管理系统已经在运行，请勿重复打开！"));
        QCOMPARE(recorder.notices.last().title, QStringLiteral("友情提醒:"));
        QCOMPARE(recorder.notices.last().icon, NoticeIcon::Error);
        QTRY_COMPARE(raised.size(), 1);

        // A stray connection that says nothing raises nothing.
        QLocalSocket stray;
        stray.connectToServer(name);
        QVERIFY(stray.waitForConnected(1000));
        stray.write("hello");
        stray.flush();
        stray.disconnectFromServer();
        QTest::qWait(100);
        QCOMPARE(raised.size(), 1);
        QVERIFY(second.askRunningCopyToShow());
        QTRY_COMPARE(raised.size(), 2);
    }

    void theNameIsFreeAgainOnceTheFirstEnds() {
        const QString name = testName();
        {
            SingleInstance first(name);
            QVERIFY(first.claim());
            QVERIFY(QFile::exists(first.lockFilePath()));
        }
        SingleInstance next(name);
        QVERIFY(next.claim());
        // The copy now running is the one a later copy reaches.
        SingleInstance third(name);
        QVERIFY(!third.claim());
        QVERIFY(third.askRunningCopyToShow());
    }

    void leftoversOfACrashedCopyDoNotBlock() {
        const QString name = testName();
        SingleInstance probe(name);
        // The lock of a process that no longer exists, and its socket file.
        {
            QFile lock(probe.lockFilePath());
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write("2147483600\nclinic\n\n");
        }
        QFile socketFile(QDir(QDir::tempPath()).filePath(name));
        QVERIFY(socketFile.open(QIODevice::WriteOnly));
        socketFile.close();

        SingleInstance fresh(name);
        QVERIFY(fresh.claim());
        QSignalSpy raised(&fresh, &SingleInstance::showRequested);
        SingleInstance later(name);
        QVERIFY(!later.claim());
        QVERIFY(later.askRunningCopyToShow());
        QTRY_COMPARE(raised.size(), 1);
    }

    void noRunningCopyToAsk() {
        SingleInstance lonely(testName());
        QVERIFY(!lonely.askRunningCopyToShow(200));
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "single_instance.moc"
