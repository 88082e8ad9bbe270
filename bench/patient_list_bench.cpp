// How fast the patient register lists and searches 50 000 patients, against a
// plain sqlite3 loop over the same query in the same run.
//
//   patient_list_bench [patients]
//
// (a) raw: open, prepare, step every row, read every column's bytes, close;
// (b) the register window reloading its list (open, query, close, grid);
// (c) a search by a pinyin fragment, raw with SQLite's byte-wise LIKE and
//     through the window (the program's LIKE reads the GB18030 characters).
// Each is run five times; the best run counts.
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <functional>

#include "core/gb18030.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/database_file.h"
#include "patients/patient_list_window.h"
#include "patients/patient_queries.h"
#include "synthetic_data.h"
#include "ui/list_grid.h"

namespace {

double bestMilliseconds(const std::function<void()> &run) {
    double best = 1e300;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

int rawScan(const QString &path, const QString &sql) {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        qFatal("raw open failed");
    const QByteArray bytes = gb18030::encode(sql);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, bytes.constData(), int(bytes.size()), &statement, nullptr) !=
        SQLITE_OK)
        qFatal("raw prepare failed: %s", sqlite3_errmsg(db));
    const int columns = sqlite3_column_count(statement);
    int rows = 0;
    qint64 touched = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            const auto *text = sqlite3_column_text(statement, c);
            const int length = sqlite3_column_bytes(statement, c);
            touched += length + (text && length ? text[length - 1] : 0);
        }
        ++rows;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return touched > 0 ? rows : rows;
}

}  // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50000;
    QTextStream out(stdout);

    QTemporaryDir dir;
    setRunDirectory(dir.path());
    setStartupProfile();
    QString error;
    if (!createDatabaseFile(databasePath(), &error) ||
        !synthetic::addPatients(databasePath(), count, {}, &error))
        qFatal("%s", qPrintable(error));

    PatientListWindow window;
    const QString fragment = QStringLiteral("zs");

    int rawRows = 0;
    const double raw =
        bestMilliseconds([&] { rawRows = rawScan(databasePath(), patients::allPatientsSql()); });
    const double load = bestMilliseconds([&] { window.loadList(patients::allPatientsSql()); });
    const int listed = window.高级表格1->rowCountWithTitle() - 1;

    int rawFound = 0;
    const double rawSearch = bestMilliseconds(
        [&] { rawFound = rawScan(databasePath(), patients::searchSql(fragment)); });
    window.编辑框姓名->setText(fragment);
    const double search = bestMilliseconds([&] { window.loadList(patients::searchSql(fragment)); });
    const int found = window.高级表格1->rowCountWithTitle() - 1;

    out << "patients: " << count << " (raw rows " << rawRows << ", listed " << listed << ")\n";
    out << "list load / raw loop:      " << QString::number(load / raw, 'f', 2) << "\n";
    out << "search '" << fragment << "' / raw loop: " << QString::number(search / rawSearch, 'f', 2)
        << "  (found " << found << ", SQLite's own LIKE found " << rawFound << ")\n";
    return listed == rawRows ? 0 : 1;
}
