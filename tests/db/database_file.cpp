// The database file as a whole: the empty one the program is delivered with,
// written by createDatabaseFile and the clinic-initdb tool, never over a
// clinic's data.
#include "db/database_file.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "clinic_test.h"

using namespace Qt::StringLiterals;

namespace {

// An unreadable or missing file yields an empty array, so for a removed file the before and after
// bytes compare equal; callers use the bytes to prove a file was left untouched.
QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed open returns from this helper alone, so the calling test keeps running but is already
// marked failed; opening WriteOnly truncates any earlier content.
void writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// If CLINIC_RUN_DIR is unset the variable reads as empty and QDir resolves the tool against the
// current directory.
QString initdbTool() {
    return QDir(qEnvironmentVariable("CLINIC_RUN_DIR")).filePath(u"clinic-initdb"_s);
}

// A run that outlasts 60 seconds or crashes gives -1, which fails both the "== 0" and the "> 0"
// checks below, so a hang or crash is never taken for success or refusal.
int runInitdb(const QStringList &arguments) {
    QProcess process;
    process.start(initdbTool(), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) return -1;
    return process.exitCode();
}

}  // namespace

class DatabaseFileTest : public QObject {
    Q_OBJECT
  private slots:
    void createsAnEmptyClinicDatabase();
    void neverOverwrites_data();
    void neverOverwrites();
    void tellsAClinicDatabaseFromOtherFiles();
    void onlyASoundClinicFileMayStandIn_data();
    void onlyASoundClinicFileMayStandIn();
    void initdbToolKeepsExistingFiles();
};

// Besides a sound file, the directory listing must show that creation leaves no second file beside
// the database, and every clinic table must start with zero rows.
void DatabaseFileTest::createsAnEmptyClinicDatabase() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"wv638.db"_s);
    QString error;
    QVERIFY2(createDatabaseFile(path, &error), qPrintable(error));
    QVERIFY(isClinicDatabase(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"wv638.db"_s});
    for (const QString &table : clinicTableNames())
        QCOMPARE(rawSql(path, u"select count(*) from "_s + table), QStringList{u"0"_s});
}

void DatabaseFileTest::neverOverwrites_data() {
    QTest::addColumn<bool>("clinicData");
    QTest::newRow("a clinic's database") << true;
    QTest::newRow("a file of another kind") << false;
}

// Both rows must end the same way: refusal, a non-empty reason, identical bytes and wv638.db still
// the only file in the run directory.
void DatabaseFileTest::neverOverwrites() {
    QFETCH(bool, clinicData);
    TestRunDirectory run;
    const QString path = run.databasePath();
    if (clinicData) {
        rawSql(path, u"insert into 患者资料库 (姓名) values ('张三')"_s);
    } else {
        QVERIFY(QFile::remove(path));
        writeFile(path, "病历备忘\n");
    }
    const QByteArray before = fileBytes(path);
    QString error;
    QVERIFY(!createDatabaseFile(path, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(QDir(run.path()).entryList(QDir::Files), QStringList{u"wv638.db"_s});
}

// Four negative cases: no file, a directory, plain text, and an SQLite file that is valid but
// lacks one clinic table.
void DatabaseFileTest::tellsAClinicDatabaseFromOtherFiles() {
    QTemporaryDir dir;
    QVERIFY(!isClinicDatabase(dir.filePath(u"missing.db"_s)));
    QVERIFY(!isClinicDatabase(dir.path()));
    writeFile(dir.filePath(u"text.db"_s), "not a database");
    QVERIFY(!isClinicDatabase(dir.filePath(u"text.db"_s)));

    // An SQLite file lacking one of the eight tables.
    const QString partial = dir.filePath(u"partial.db"_s);
    QVERIFY(createDatabaseFile(partial));
    rawSql(partial, u"drop table 诊断名称"_s);
    QVERIFY(!isClinicDatabase(partial));
}

// The rows split into tolerated changes (letter case of a column, an extra table), which must
// report nothing, and structural ones (other columns, one renamed or added, reordered, a table
// dropped), whose reason must contain the given fragment.
void DatabaseFileTest::onlyASoundClinicFileMayStandIn_data() {
    QTest::addColumn<QStringList>("statements");  // run on a fresh clinic file
    QTest::addColumn<QString>("problem");         // a part of the reason; empty: it may
    QTest::newRow("a fresh clinic file") << QStringList() << QString();
    QTest::newRow("a key column in other letters")
        << QStringList{u"alter table 患者资料库 rename column HID to Hid"_s} << QString();
    QTest::newRow("a table of its own added")
        << QStringList{u"create table 随访记录 (SFID integer primary key, 内容 text)"_s}
        << QString();
    QStringList lookAlike;
    for (const QString &table : clinicTableNames())
        lookAlike << u"drop table "_s + table << u"create table "_s + table + u" (编号, 内容)"_s;
    QTest::newRow("the eight names with other columns")
        << lookAlike << u"数据表“患者资料库”的列与门诊数据库不符"_s;
    QTest::newRow("one column renamed")
        << QStringList{u"alter table 药品表 rename column 出库量 to 库存"_s}
        << u"数据表“药品表”的列与门诊数据库不符"_s;
    QTest::newRow("one column more") << QStringList{u"alter table 检查项目 add column 备注 text"_s}
                                     << u"数据表“检查项目”的列与门诊数据库不符"_s;
    QTest::newRow("the columns in another order")
        << QStringList{u"drop table 诊断名称"_s,
                       u"create table 诊断名称 (疾病名称 text, ZDID integer primary key)"_s}
        << u"数据表“诊断名称”的列与门诊数据库不符"_s;
    QTest::newRow("a table missing")
        << QStringList{u"drop table 治疗项目"_s} << u"缺少数据表“治疗项目”"_s;
    // "damage", "text" and "remove" are not SQL; the test turns them into actions on the file
    // instead of running them.
    QTest::newRow("damaged pages") << QStringList{u"damage"_s} << u"已损坏"_s;
    QTest::newRow("no database at all") << QStringList{u"text"_s} << u"不是门诊数据库文件"_s;
    QTest::newRow("no file") << QStringList{u"remove"_s} << u"找不到文件"_s;
}

void DatabaseFileTest::onlyASoundClinicFileMayStandIn() {
    QFETCH(QStringList, statements);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"copy.db"_s);
    QVERIFY(createDatabaseFile(path));
    // The patient row makes the copy hold a clinic's data before any statement alters it.
    rawSql(path, u"insert into 患者资料库 (姓名) values ('张三')"_s);
    for (const QString &statement : statements) {
        if (statement == u"damage"_s)
            damageMiddlePages(path);
        else if (statement == u"text"_s)
            writeFile(path, "病历备忘\n");
        else if (statement == u"remove"_s)
            QVERIFY(QFile::remove(path));
        else
            rawSql(path, statement);
    }
    // The bytes are taken after the changes, so comparing them again after clinicFileProblem
    // proves the check only reads; in the "no file" row both sides are empty arrays.
    const QByteArray before = fileBytes(path);
    const QString found = clinicFileProblem(path);
    if (problem.isEmpty())
        QVERIFY2(found.isEmpty(), qPrintable(found));
    else
        QVERIFY2(found.contains(problem), qPrintable(found));
    QCOMPARE(fileBytes(path), before);  // only read
}

void DatabaseFileTest::initdbToolKeepsExistingFiles() {
    // The failure message shows the path that was looked for, so a wrong CLINIC_RUN_DIR is visible
    // in the output.
    QVERIFY2(QFile::exists(initdbTool()), qPrintable(initdbTool()));

    QTemporaryDir dir;
    const QString fresh = dir.filePath(u"fresh.db"_s);
    // Exit code 0 means a new file was written at a path that did not exist.
    QCOMPARE(runInitdb({fresh}), 0);
    QVERIFY(isClinicDatabase(fresh));

    const QString missing = dir.filePath(u"missing.db"_s);
    QCOMPARE(runInitdb({u"--if-missing"_s, missing}), 0);
    QVERIFY(isClinicDatabase(missing));

    // An existing file is kept byte for byte, with or without --if-missing.
    rawSql(fresh, u"insert into 患者资料库 (姓名) values ('张三')"_s);
    const QString other = dir.filePath(u"other.db"_s);
    writeFile(other, "病历备忘\n");
    // For a clinic file with a row and for a text file, a plain run must exit with a positive
    // code, while --if-missing exits 0; in both cases the bytes stay the same.
    for (const QString &path : {fresh, other}) {
        const QByteArray before = fileBytes(path);
        QVERIFY(runInitdb({path}) > 0);
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(runInitdb({u"--if-missing"_s, path}), 0);
        QCOMPARE(fileBytes(path), before);
    }
    // Called with no arguments and so no path, the tool must exit with a positive code, not 0 or
    // -1.
    QVERIFY(runInitdb({}) > 0);
}

QTEST_GUILESS_MAIN(DatabaseFileTest)
#include "database_file.moc"
