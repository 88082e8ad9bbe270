#include "clinic_test.h"

#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "core/gb18030.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/database_file.h"

TestRunDirectory::TestRunDirectory() {
    QString error;
    if (!createDatabaseFile(databasePath(), &error)) qFatal("%s", qPrintable(error));
    setRunDirectory(path());
    setStartupProfile();
}

TestRunDirectory::~TestRunDirectory() {
    setRunDirectory(QString());
}

QString TestRunDirectory::databasePath() const {
    return QDir(path()).filePath(QStringLiteral("wv638.db"));
}

NoticeRecorder::NoticeRecorder() {
    setNoticeAnswerer([this](const Notice &notice) {
        notices << notice;
        return answers.isEmpty() ? true : answers.takeFirst();
    });
}

NoticeRecorder::~NoticeRecorder() {
    setNoticeAnswerer({});
}

QStringList rawSql(const QString &databasePath, const QString &sql) {
    QStringList firstColumn;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        qFatal("rawSql: cannot open %s", qPrintable(databasePath));
    }
    const QByteArray bytes = gb18030::encode(sql);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, bytes.constData(), int(bytes.size()), &statement, nullptr) !=
        SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        qFatal("rawSql: %s", qPrintable(message));
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        firstColumn << (text ? gb18030::decode(text, sqlite3_column_bytes(statement, 0))
                             : QString());
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return firstColumn;
}

FileHeldElsewhere::FileHeldElsewhere(const QString &databasePath) {
    if (sqlite3_open_v2(databasePath.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(db_, "begin exclusive", nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("FileHeldElsewhere: cannot hold %s", qPrintable(databasePath));
}

void FileHeldElsewhere::release() {
    if (!db_) return;
    sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
}

void damageMiddlePages(const QString &databasePath) {
    rawSql(databasePath,
           QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                          "limit 2000) insert into 接诊记录 (姓名, 主诉, 西药处方) select "
                          "'张三', hex(randomblob(300)), hex(randomblob(400)) from n"));
    QFile file(databasePath);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(file.size() / 2 - 8192) ||
        file.write(QByteArray(16384, '\x5a')) != 16384)
        qFatal("damageMiddlePages: cannot write %s", qPrintable(databasePath));
}

void onNextModal(std::function<void(QWidget *)> action) {
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

QString pdfText(const QString &pdfPath, int page) {
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    args << pdfPath << QStringLiteral("-");
    QProcess process;
    process.start(QStringLiteral("pdftotext"), args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning("pdftotext failed: %s", process.readAllStandardError().constData());
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

void typeText(QWidget *widget, const QString &text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(widget, QString(c));
        } else {
            QInputMethodEvent event;
            event.setCommitString(QString(c));
            QApplication::sendEvent(widget, &event);
        }
    }
}
