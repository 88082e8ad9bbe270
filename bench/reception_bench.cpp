// The reception window's database work at clinic scale (100 000 patients,
// 100 000 visits), each against a raw sqlite3 loop over the same SQL texts
// in the same run:
//
//   reception_bench [patients] [visits]
//
// (a) a name typed into 编辑框姓名 character by character: each keystroke
//     runs the name lookup and, through the signal fields, the history,
//     pinyin and chronic-line queries of the bound (or unbound) patient. Its
//     floor is honest: one bare sqlite3 connection per keystroke (as the
//     window opens the file once) with the clinic's own LIKE registered, the
//     very SQL texts the window ran, every row stepped and every cell copied
//     out and decoded; rounds interleaved (raw, window, raw, ...), medians
//     of bench::kRounds;
// (b) opening the window: the western templates, the next visit number and
//     today's visits (and, for the record, the whole window creation);
// (c) binding a patient with many visits: the history and pinyin queries
//     run by writing 编辑框id.
// For (b) and (c) the raw loop opens, prepares, steps every row, reads every
// column and closes for each SQL text; each measure is the best of five
// runs.
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <vector>

#include "bench_tools.h"
#include "core/gb18030.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "db/database_file.h"
#include "db/text_match.h"
#include "followup/followup_queries.h"
#include "reception/reception_queries.h"
#include "reception/reception_window.h"
#include "reception/signal_field.h"
#include "synthetic_data.h"
#include "ui/list_grid.h"

using namespace Qt::StringLiterals;

namespace {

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

// The floor of one keystroke: one bare connection with the clinic's LIKE,
// each SQL text the keystroke ran, every row stepped and every cell copied
// out and decoded. Returns a sum over the decoded lengths.
qint64 rawKeystroke(const QString &path, const QStringList &sqls) {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        qFatal("raw open failed");
    installClinicLike(db);
    qint64 sum = 0;
    for (const QString &sql : sqls) {
        const QByteArray bytes = gb18030::encode(sql);
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, bytes.constData(), int(bytes.size()), &statement, nullptr) !=
            SQLITE_OK)
            qFatal("raw prepare failed: %s", sqlite3_errmsg(db));
        const int columns = sqlite3_column_count(statement);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                const char *text =
                    reinterpret_cast<const char *>(sqlite3_column_text(statement, c));
                const int length = sqlite3_column_bytes(statement, c);
                sum += text ? gb18030::decode(text, length).size() : 0;
            }
            ++sum;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return sum;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Typing {
    double program = 0, raw = 0;
    int keystrokes = 0;
};

// Types the name into the window; the floor runs, per keystroke, the SQL
// texts that the window ran for it: the name lookup, then the history and
// pinyin of the id the lookup left in 编辑框id and, for a bound patient, the
// chronic line's two reads.
Typing measureTyping(ReceptionWindow &window, const QString &path, const QString &name) {
    QLineEdit *box = window.编辑框姓名;
    QList<QStringList> keystrokes;
    box->clear();
    for (int i = 0; i < name.size(); ++i) {
        bench::typeCharacter(box, name[i]);
        const QString id = window.编辑框id->text();
        QStringList sqls = {reception::nameLookupSql(name.left(i + 1)), reception::historySql(id),
                            reception::pinyinByIdSql(id)};
        if (const qint64 hid = id.toLongLong(); hid > 0)
            sqls << followup::patientSql(hid) << followup::patientVisitsSql(hid);
        keystrokes << sqls;
    }
    Typing t;
    t.keystrokes = int(name.size());
    qint64 sink = 0;
    std::vector<double> raw, program;
    for (int round = 0; round < bench::kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (const QStringList &sqls : keystrokes) sink += rawKeystroke(path, sqls);
        raw.push_back(double(timer.nsecsElapsed()) / 1e6);
        box->clear();
        timer.restart();
        for (const QChar c : name) bench::typeCharacter(box, c);
        program.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    t.raw = median(raw);
    t.program = median(program);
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
            << "  raw floor                  " << ms(t.raw / t.keystrokes, 3) << " per keystroke\n"
            << "  window                     " << ms(t.program / t.keystrokes, 3)
            << " per keystroke   ratio " << ratio(t.program, t.raw)
            << "  (goal <= 0.5 ms: " << (t.program / t.keystrokes <= 0.5 ? "met" : "NOT met")
            << ")\n";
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
