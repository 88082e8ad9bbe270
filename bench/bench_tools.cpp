/*
 * Helpers that every benchmark uses to measure the program against bare sqlite3 in the same run.
 * Timing comes in two forms: the best of kRuns runs, or the median of kRounds interleaved rounds
 * in measure. The raw loops open their own connection, encode the SQL as GB18030, step every row
 * and fold what they read into a sum that is returned, so no read can be optimised away. measure
 * runs the raw floor, the first screen and the full load in turn each round and uses the floor's
 * row count to check the list. freshRunDatabase must run before databasePath() is relied on,
 * because it sets the run directory and profile first.
 */
#include "bench_tools.h"

#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "core/gb18030.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/database_file.h"
#include "db/text_match.h"
#include "ui/list_grid.h"
#include "ui/table_model.h"

namespace bench {

// The character arrives as an input-method commit, as Chinese text does, and sendEvent delivers it
// before returning.
void typeCharacter(QLineEdit *box, QChar c) {
    QInputMethodEvent event;
    event.setCommitString(QString(c));
    QApplication::sendEvent(box, &event);
}

QString ms(double value, int decimals) {
    return QString::number(value, 'f', decimals) + QStringLiteral(" ms");
}

qint64 readShownCells(const ListGrid &grid) {
    qint64 sum = 0;
    const TableModel *model = grid.tableModel();
    // Which columns show is asked once, as a print lays out its columns once.
    std::vector<int> shown;
    for (int c = 0; c < model->columnCount(); ++c)
        if (!grid.isColumnHidden(c)) shown.push_back(c);
    for (int r = 0; r < model->dataRowCount(); ++r)
        for (int c : shown) sum += model->text(r, c).size();
    return sum;
}

// toInt gives 0 for an argument that is not a number, so "abc" yields 0 rather than fallback.
int countArgument(int argc, char *argv[], int index, int fallback) {
    return argc > index ? QString::fromLocal8Bit(argv[index]).toInt() : fallback;
}

namespace {

// qFatal ends the process, so a returned path always names a file that was created.
QString createdOrStop(const QString &path) {
    QString error;
    if (!createDatabaseFile(path, &error)) qFatal("%s", qPrintable(error));
    return path;
}

}  // namespace

// The run directory and profile are set before databasePath() is read, so the file is made in dir.
QString freshRunDatabase(const QTemporaryDir &dir) {
    setRunDirectory(dir.path());
    setStartupProfile();
    return createdOrStop(databasePath());
}

QString freshDatabase(const QTemporaryDir &dir) {
    return createdOrStop(dir.filePath(QStringLiteral("wv638.db")));
}

// best starts huge so the first run always replaces it; setUp runs outside the timer.
double bestMilliseconds(const std::function<void()> &run, const std::function<void()> &setUp) {
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        if (setUp) setUp();
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

qint64 rawScan(const QString &path, const QString &sql, int *rows, int rowLimit,
               const std::function<void(sqlite3 *)> &onOpen) {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        qFatal("raw open failed");
    if (onOpen) onOpen(db);
    const QByteArray bytes = gb18030::encode(sql);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, bytes.constData(), int(bytes.size()), &statement, nullptr) !=
        SQLITE_OK)
        qFatal("raw prepare failed: %s", sqlite3_errmsg(db));
    const int columns = sqlite3_column_count(statement);
    qint64 touched = 0;
    *rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            const auto *text = sqlite3_column_text(statement, c);
            const int length = sqlite3_column_bytes(statement, c);
            // Adding the last byte forces the text to be read: "abc" adds 3 + 99 = 102. A NULL
            // cell has no text and length 0, so it adds 0.
            touched += length + (text && length ? text[length - 1] : 0);
        }
        // With rowLimit 0 the count is at least 1 after the increment and never equals 0, so every
        // row is stepped.
        if (++*rows == rowLimit) break;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return touched;
}

// The floor: same SQL, same LIKE, every shown stored cell decoded.
qint64 rawRead(const QString &path, const QString &sql, const QStringList &kept, int *rows,
               const QStringList &hidden) {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        qFatal("raw open failed");
    installClinicLike(db);
    const QByteArray bytes = gb18030::encode(sql);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, bytes.constData(), int(bytes.size()), &statement, nullptr) !=
        SQLITE_OK)
        qFatal("raw prepare failed: %s", sqlite3_errmsg(db));
    std::vector<int> columns, keys;
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        const char *name = sqlite3_column_name(statement, c);
        // The SQL was prepared as GB18030, so the column names come back in it and are decoded
        // before being matched against kept.
        const QString decoded = gb18030::decode(name, qsizetype(qstrlen(name)));
        if (!kept.contains(decoded)) continue;
        (hidden.contains(decoded) ? keys : columns).push_back(c);
    }
    qint64 sum = 0;
    *rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c : columns) {
            const char *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, c));
            const int length = sqlite3_column_bytes(statement, c);
            sum += text ? gb18030::decode(text, length).size() : 0;
        }
        for (int c : keys) {
            const auto *text = sqlite3_column_text(statement, c);
            const int length = sqlite3_column_bytes(statement, c);
            sum += length + (text && length ? text[length - 1] : 0);
        }
        ++*rows;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return sum;
}

namespace {

// The copy is sorted and the middle is taken: with five values that is index 2; with an even count
// it is the upper of the two middles.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double milliseconds(const std::function<void()> &run) {
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

qint64 residentKilobytes(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ')[0].toLongLong();
    return -1;
}

void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 to clear_refs resets the kernel's peak resident size. If the file cannot be
    // opened, VmHWM keeps its old peak.
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

Result measure(const QString &path, const QString &sql, const QStringList &kept,
               const std::function<void()> &load, ListGrid &grid, const QStringList &hidden) {
    std::vector<double> raw, first, full;
    Result r;
    qint64 sink = 0;
    // Each round runs raw, first and full back to back, so a slow disk or cold cache weighs on all
    // three alike.
    for (int round = 0; round < kRounds; ++round) {
        raw.push_back(milliseconds([&] { sink += rawRead(path, sql, kept, &r.rows, hidden); }));
        first.push_back(milliseconds([&] {
            load();
            sink += grid.viewport()->grab().width();
        }));
        full.push_back(milliseconds([&] {
            load();
            sink += grid.viewport()->grab().width();
            grid.tableModel()->finishReading();
            sink += bench::readShownCells(grid);
        }));
        // rowCountWithTitle counts the title row too, hence the + 1. r.rows is the count from this
        // round's rawRead.
        if (grid.rowCountWithTitle() != r.rows + 1)
            qFatal("the window lists %d rows, the floor %d", grid.rowCountWithTitle() - 1, r.rows);
    }
    if (sink == 0) qFatal("nothing was read");
    r.raw = median(raw);
    r.first = median(first);
    r.full = median(full);
    return r;
}

// In this overload the window is made anew by open(). close() runs between the first and full
// timings, so the full load also starts from a fresh window.
Result measure(const QString &path, const QString &sql, const QStringList &shown,
               const std::function<ListGrid &()> &open, const std::function<void()> &close) {
    std::vector<double> raw, first, full;
    Result r;
    qint64 sink = 0;
    for (int round = 0; round < kRounds; ++round) {
        raw.push_back(milliseconds([&] { sink += rawRead(path, sql, shown, &r.rows); }));
        first.push_back(milliseconds([&] { sink += open().viewport()->grab().width(); }));
        close();
        ListGrid *grid = nullptr;
        full.push_back(milliseconds([&] {
            grid = &open();
            sink += grid->viewport()->grab().width();
            grid->tableModel()->finishReading();
            sink += bench::readShownCells(*grid);
        }));
        // grid points to the window made for the full load and is checked before close() lets it
        // go.
        if (grid->rowCountWithTitle() != r.rows + 1)
            qFatal("the window lists %d rows, the floor %d", grid->rowCountWithTitle() - 1, r.rows);
        close();
    }
    if (sink == 0) qFatal("nothing was read");
    r.raw = median(raw);
    r.first = median(first);
    r.full = median(full);
    return r;
}

qint64 rawReadAll(const QString &path, const QStringList &sqls, int *rows,
                  const std::function<void(sqlite3 *)> &onOpen) {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        qFatal("raw open failed");
    installClinicLike(db);
    // onOpen runs after the clinic's LIKE is installed, so it can add functions such as
    // money_cents alongside it.
    if (onOpen) onOpen(db);
    qint64 sum = 0;
    *rows = 0;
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
            // *rows is not reset per query, so it totals the rows of all the queries.
            ++*rows;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return sum;
}

QString goal(double value, double limit, const char *comparison) {
    // Only "<" is strict; any other comparison is treated as "<=". For example, goal(1.05, 1.1,
    // "<=") gives "  (goal <= 1.1 met)".
    const bool met = QByteArray(comparison) == "<" ? value < limit : value <= limit;
    return QStringLiteral("  (goal %1 %2 %3)")
        .arg(QLatin1String(comparison), QString::number(limit),
             met ? QStringLiteral("met") : QStringLiteral("NOT met"));
}

}  // namespace bench
