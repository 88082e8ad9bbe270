#include "db/row_reader.h"

#include <sqlite3.h>

#include <QList>

#include "core/gb18030.h"
#include "core/run_environment.h"
#include "db/pg_engine.h"
#include "db/text_match.h"

namespace {
// The readers of this thread that still hold their file.
thread_local QList<RowReader *> openReaders;
}  // namespace

// The database the program works on, file or server. Rows are counted
// ahead on the file only.
RowReader::RowReader(const QString &sql) : sql_(sql) {
    if (!db_.onServer()) path_ = databasePath();
}

RowReader::RowReader(const QString &sql, const QString &databasePath)
    : sql_(sql), path_(databasePath), db_(databasePath) {}

RowReader::RowReader(const QString &sql, const ServerConninfo &server) : sql_(sql), db_(server) {}

RowReader::~RowReader() {
    stop();
}

bool RowReader::start() {
    stop();
    rows_ = ResultSet();
    failure_.clear();
    if (db_.onServer()) {
        if (!db_.open() || !db_.pg_->startCursor(sql_, &rows_, keep_, &columns_)) {
            rows_ = ResultSet();
            rows_.failure_ = db_.failureReason();
            db_.close();
            return false;
        }
        serverReading_ = true;
        rows_.ok_ = true;
        rows_.complete_ = false;
        return true;
    }
    if (!db_.open() || !(statement_ = db_.prepare(sql_))) {
        rows_.failure_ = db_.failureReason();
        db_.close();
        return false;
    }
    openReaders.append(this);
    if (countAhead_) startCounting();
    const int count = sqlite3_column_count(statement_);
    QStringList wanted;
    for (const QString &name : keep_) wanted << name.toCaseFolded();
    columns_.clear();
    for (int c = 0; c < count; ++c) {
        const char *name = sqlite3_column_name(statement_, c);
        const QString decoded = gb18030::decode(name, qsizetype(qstrlen(name)));
        const QString folded = decoded.toCaseFolded();
        if (!wanted.isEmpty() && !wanted.contains(folded)) continue;
        if (rows_.columnByFoldedName_.contains(folded)) continue;
        rows_.columnByFoldedName_[folded] = int(columns_.size());
        rows_.columnNames_ << decoded;
        columns_.push_back(c);
    }
    rows_.ok_ = true;
    rows_.complete_ = false;
    return true;
}

int RowReader::readSome(int maxRows) {
    if (serverReading_) {
        const int before = rows_.rowCount();
        bool done = false;
        const bool fetched = db_.pg_->fetch(maxRows, &rows_, columns_, &done);
        if (!fetched) failure_ = db_.failureReason();
        if (done) {
            stop();
            rows_.complete_ = fetched;
        }
        return rows_.rowCount() - before;
    }
    if (!statement_) return 0;
    const size_t kept = columns_.size();
    std::vector<const char *> texts(kept);
    std::vector<int> lengths(kept);
    int read = 0;
    while (read < maxRows) {
        const int rc = sqlite3_step(statement_);
        if (rc == SQLITE_ROW) {
            for (size_t k = 0; k < kept; ++k) {
                texts[k] =
                    reinterpret_cast<const char *>(sqlite3_column_text(statement_, columns_[k]));
                lengths[k] = texts[k] ? sqlite3_column_bytes(statement_, columns_[k]) : 0;
            }
            rows_.appendRow(texts.data(), lengths.data());
            ++read;
            continue;
        }
        if (rc != SQLITE_DONE) {
            db_.fail(QStringLiteral("query"));
            failure_ = db_.failureReason();
        }
        stop();
        rows_.complete_ = rc == SQLITE_DONE;
        break;
    }
    return read;
}

void RowReader::readToEnd() {
    // Every row is wanted now: a count beside would only take the time of
    // the reading.
    stopCounting();
    while (!atEnd()) readSome(4096);
}

void RowReader::startCounting() {
    counted_ = -1;
    const QByteArray sql =
        gb18030::encode(QStringLiteral("select count(*) from (") + sql_ + QStringLiteral(")"));
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path_.toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
        !installClinicLike(db)) {
        sqlite3_close(db);
        return;
    }
    countDb_ = db;
    // sqlite3_interrupt stops only a statement already running: a stop that
    // comes before the count's first step is seen by the progress handler.
    countStopped_ = false;
    sqlite3_progress_handler(
        db, 1000,
        [](void *stopped) { return static_cast<std::atomic<bool> *>(stopped)->load() ? 1 : 0; },
        &countStopped_);
    // The connection is used by the counting thread alone until it is joined;
    // sqlite3_interrupt is the one call made on it from here meanwhile.
    counter_ = std::thread([this, db, sql] {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            counted_ = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    });
}

void RowReader::stopCounting() {
    if (!countDb_) return;
    countStopped_ = true;
    sqlite3_interrupt(countDb_);
    if (counter_.joinable()) counter_.join();
    sqlite3_close(countDb_);
    countDb_ = nullptr;
}

bool RowReader::takeCount() {
    const qint64 counted = counted_.load();
    if (counted < 0 || rows_.countedRows_ >= 0 || rows_.complete_) return false;
    rows_.countedRows_ = int(counted);
    return true;
}

void RowReader::stop() {
    if (serverReading_) {
        serverReading_ = false;
        db_.pg_->stopCursor();
        db_.close();
        return;
    }
    // The count is not needed once the reading ends, and must not hold the
    // file either.
    stopCounting();
    if (statement_) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
    openReaders.removeOne(this);
    db_.close();
}

void RowReader::finishAll() {
    // A reader that finishes takes itself off the list.
    while (!openReaders.isEmpty()) {
        RowReader *reader = openReaders.first();
        if (reader->finishRequest_)
            reader->finishRequest_();
        else
            reader->readToEnd();
        if (!openReaders.isEmpty() && openReaders.first() == reader) reader->stop();
    }
}
