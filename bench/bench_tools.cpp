#include "bench_tools.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include "core/gb18030.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/database_file.h"
#include "ui/list_grid.h"
#include "ui/table_model.h"

namespace bench {

QString ms(double value, int decimals) {
    return QString::number(value, 'f', decimals) + QStringLiteral(" ms");
}

qint64 readShownCells(const ListGrid &grid) {
    qint64 sum = 0;
    const TableModel *model = grid.tableModel();
    for (int r = 0; r < model->dataRowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            if (!grid.isColumnHidden(c)) sum += model->text(r, c).size();
    return sum;
}

int countArgument(int argc, char *argv[], int index, int fallback) {
    return argc > index ? QString::fromLocal8Bit(argv[index]).toInt() : fallback;
}

namespace {

QString createdOrStop(const QString &path) {
    QString error;
    if (!createDatabaseFile(path, &error)) qFatal("%s", qPrintable(error));
    return path;
}

}  // namespace

QString freshRunDatabase(const QTemporaryDir &dir) {
    setRunDirectory(dir.path());
    setStartupProfile();
    return createdOrStop(databasePath());
}

QString freshDatabase(const QTemporaryDir &dir) {
    return createdOrStop(dir.filePath(QStringLiteral("wv638.db")));
}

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

qint64 rawScan(const QString &path, const QString &sql, int *rows, int rowLimit) {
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
    qint64 touched = 0;
    *rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            const auto *text = sqlite3_column_text(statement, c);
            const int length = sqlite3_column_bytes(statement, c);
            touched += length + (text && length ? text[length - 1] : 0);
        }
        if (++*rows == rowLimit) break;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return touched;
}

}  // namespace bench
