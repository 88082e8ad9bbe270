// The reception window's database work at clinic scale (100 000 patients,
// 100 000 visits), each against a raw sqlite3 loop over the same SQL texts
// in the same run:
//
//   reception_bench [patients] [visits]
//
// (a) a name typed into 编辑框姓名 character by character: each keystroke
//     runs the name lookup and, through the signal fields, the history and
//     pinyin queries of the bound (or unbound) patient;
// (b) opening the window: the western templates, the next visit number and
//     today's visits (and, for the record, the whole window creation);
// (c) binding a patient with many visits: the history and pinyin queries
//     run by writing 编辑框id.
// The raw loop opens, prepares, steps every row, reads every column and
// closes for each SQL text, as the window opens and closes the file for
// each step. Each measure is the best of five runs.
#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>

#include "bench_tools.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "db/database_file.h"
#include "reception/reception_queries.h"
#include "reception/reception_window.h"
#include "reception/signal_field.h"
#include "synthetic_data.h"
#include "ui/list_grid.h"

using namespace Qt::StringLiterals;

namespace {

// One character as the doctor types it: Chinese ones come from the input
// method as a commit.
void typeCharacter(QLineEdit *box, QChar c) {
    QInputMethodEvent event;
    event.setCommitString(QString(c));
    QApplication::sendEvent(box, &event);
}

qint64 rawAll(const QString &path, const QStringList &sqls) {
    qint64 sink = 0;
    int rows = 0;
    // The next visit number reads only the first row of its query.
    for (const QString &sql : sqls)
        sink +=
            bench::rawScan(path, sql, &rows, sql == reception::lastVisitNumberSql() ? 1 : 0) + rows;
    return sink;
}

QString ratio(double program, double raw) {
    return QString::number(program / raw, 'f', 2);
}

// A name of the register that no other patient has, and one that several
// share.
std::pair<QString, QString> pickNames(const QString &path) {
    ClinicDatabase db(path);
    db.open();
    ResultSet unique = db.query(
        u"select 姓名 from 患者资料库 where length(姓名) = 3 group by 姓名 having count(*) = 1 limit 1"_s);
    ResultSet shared = db.query(
        u"select 姓名 from 患者资料库 where length(姓名) = 3 group by 姓名 having count(*) > 2 limit 1"_s);
    db.close();
    if (!unique.next() || !shared.next()) qFatal("no suitable names in the synthetic register");
    return {unique.text(1), shared.text(1)};
}

// The same SQL texts through ClinicDatabase: open, query, close each.
qint64 programAll(const QString &path, const QStringList &sqls) {
    qint64 sink = 0;
    for (const QString &sql : sqls) {
        ClinicDatabase db(path);
        db.open();
        sink += db.query(sql).rowCount() + 1;
        db.close();
    }
    return sink;
}

struct Typing {
    double program = 0, raw = 0, database = 0;
    int keystrokes = 0;
};

// Types the name into the window; the raw loop runs the SQL texts that the
// window ran for each keystroke (name lookup, then history and pinyin of the
// id the lookup left in 编辑框id).
Typing measureTyping(ReceptionWindow &window, const QString &path, const QString &name) {
    QLineEdit *box = window.编辑框姓名;
    QStringList sqls;
    box->clear();
    for (int i = 0; i < name.size(); ++i) {
        typeCharacter(box, name[i]);
        const QString id = window.编辑框id->text();
        sqls << reception::nameLookupSql(name.left(i + 1)) << reception::historySql(id)
             << reception::pinyinByIdSql(id);
    }
    Typing t;
    t.keystrokes = int(name.size());
    qint64 sink = 0;
    t.program = bench::bestMilliseconds(
        [&] {
            for (const QChar c : name) typeCharacter(box, c);
        },
        [&] { box->clear(); });
    t.raw = bench::bestMilliseconds([&] { sink += rawAll(path, sqls); });
    t.database = bench::bestMilliseconds([&] { sink += programAll(path, sqls); });
    if (sink == 0) qFatal("nothing was read");
    return t;
}

}  // namespace

using bench::ms;

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int patients = bench::countArgument(argc, argv, 1, 100000);
    const int visits = bench::countArgument(argc, argv, 2, 100000);
    QTextStream out(stdout);

    QTemporaryDir dir;
    setRunDirectory(dir.path());
    const QString path = databasePath();
    QString error;
    if (!createDatabaseFile(path, &error)) qFatal("%s", qPrintable(error));
    QElapsedTimer timer;
    timer.start();
    synthetic::Options options;
    options.patients = patients;
    if (!synthetic::addPatients(path, patients, options, &error) ||
        !synthetic::addVisits(path, visits, options, &error))
        qFatal("%s", qPrintable(error));
    // One patient who has come very often: patient 1 gets 3 000 more visits.
    synthetic::Options regular = options;
    regular.seed = 7;
    regular.patients = 1;
    if (!synthetic::addVisits(path, 3000, regular, &error)) qFatal("%s", qPrintable(error));
    out << "wrote " << patients << " patients and " << visits + 3000 << " visits in "
        << timer.elapsed() << " ms\n";
    // The last synthetic day, so that today's list holds a day's visits.
    setClinicNow(QDateTime(QDate(2024, 3, 4), QTime(17, 0)));

    // (b) Opening the window.
    const QStringList openingSqls = {reception::westernTemplatesSql(),
                                     reception::lastVisitNumberSql(),
                                     reception::todaysVisitsSql(QDate(2024, 3, 4))};
    ReceptionWindow window;
    qint64 sink = 0;
    const double openRaw = bench::bestMilliseconds([&] { sink += rawAll(path, openingSqls); });
    const double openProgram = bench::bestMilliseconds([&] {
        window.fillWesternTemplates();
        window.showNextVisitNumber();
        window.fillTodaysVisits();
    });
    const double createWindow = bench::bestMilliseconds([&] { ReceptionWindow another; });
    out << "opening: templates, next number (" << window.门诊号标签->text() << "), today's visits ("
        << window.高级表格4->rowCountWithTitle() - 1 << ")\n"
        << "  raw sqlite3 loop           " << ms(openRaw) << "\n"
        << "  window's database work     " << ms(openProgram) << "   ratio "
        << ratio(openProgram, openRaw) << "\n"
        << "  whole window creation      " << ms(createWindow) << " (widgets included)\n";

    // (a) Typing names.
    const auto [uniqueName, sharedName] = pickNames(path);
    for (const QString &name : {uniqueName, sharedName}) {
        const Typing t = measureTyping(window, path, name);
        out << "typing " << name << " (" << t.keystrokes << " keystrokes, ends "
            << (window.编辑框id->text() == u"0"_s ? "unbound" : "bound") << ")\n"
            << "  raw sqlite3 loop           " << ms(t.raw / t.keystrokes, 3) << " per keystroke\n"
            << "  window                     " << ms(t.program / t.keystrokes, 3)
            << " per keystroke   ratio " << ratio(t.program, t.raw) << "\n"
            << "    of it ClinicDatabase     " << ms(t.database / t.keystrokes, 3)
            << " per keystroke   ratio " << ratio(t.database, t.raw) << "\n";
    }

    // (c) The history of the patient with many visits.
    const QStringList historySqls = {reception::historySql(u"1"_s),
                                     reception::pinyinByIdSql(u"1"_s)};
    const double historyRaw = bench::bestMilliseconds([&] { sink += rawAll(path, historySqls); });
    const double historyProgram = bench::bestMilliseconds([&] { window.编辑框id->write(u"1"_s); },
                                                          [&] { window.编辑框id->write(u"0"_s); });
    out << "history of patient 1 (" << window.高级表格1->rowCountWithTitle() - 1 << " visits)\n"
        << "  raw sqlite3 loop           " << ms(historyRaw) << "\n"
        << "  window                     " << ms(historyProgram) << "   ratio "
        << ratio(historyProgram, historyRaw) << "\n";
    if (sink == 0) qFatal("nothing was read");
    out.flush();
    return 0;
}
