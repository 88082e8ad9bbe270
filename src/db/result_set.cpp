#include "db/result_set.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "core/gb18030.h"

// The rows lie in large blocks, each row in one piece: first the end offset
// of every cell (4 bytes each, the top bit marking NULL), then the cells'
// bytes. Nothing already stored is ever moved. The first block is small and
// each further one twice the size, up to 2 MB: most queries (a name lookup
// per keystroke, the next visit number, one drug) hold a few rows, and taking
// a zeroed 2 MB block for them cost more than the query. The blocks are
// plain malloc blocks on every platform, which is all the layout needs (rows
// are 4-byte aligned within a block).
struct ResultSet::Storage {
    static constexpr size_t kBlockSize = size_t(2) << 20;
    static constexpr size_t kFirstBlockSize = size_t(16) << 10;
    static constexpr quint32 kNull = 0x80000000u;

    struct Block {
        char *data;
        size_t size;
        size_t used;
    };
    struct RowPlace {
        quint32 block;
        quint32 offset;
    };

    std::vector<Block> blocks;
    std::vector<RowPlace> rows;
    size_t nextBlockSize = kFirstBlockSize;

    ~Storage() {
        for (const Block &b : blocks) std::free(b.data);
    }

    char *reserve(size_t bytes) {
        // Rows start 4-byte aligned, for their offsets.
        if (!blocks.empty()) {
            Block &last = blocks.back();
            const size_t start = (last.used + 3) & ~size_t(3);
            if (start + bytes <= last.size) {
                rows.push_back({quint32(blocks.size() - 1), quint32(start)});
                last.used = start + bytes;
                return last.data + start;
            }
        }
        size_t size = nextBlockSize;
        if (bytes > size) size = (bytes + kBlockSize - 1) & ~(kBlockSize - 1);
        nextBlockSize = std::min(kBlockSize, nextBlockSize * 2);
        void *data = std::malloc(size);
        if (!data) qFatal("out of memory for a query result");
        blocks.push_back({static_cast<char *>(data), size, bytes});
        rows.push_back({quint32(blocks.size() - 1), 0});
        return static_cast<char *>(data);
    }
};

void ResultSet::appendRow(const char *const *texts, const int *lengths) {
    if (!storage_) storage_ = std::make_shared<Storage>();
    const int columns = columnCount();
    size_t bytes = 0;
    for (int c = 0; c < columns; ++c) bytes += texts[c] ? size_t(lengths[c]) : 0;
    char *row = storage_->reserve(sizeof(quint32) * columns + bytes);
    auto *ends = reinterpret_cast<quint32 *>(row);
    char *data = row + sizeof(quint32) * columns;
    quint32 end = 0;
    for (int c = 0; c < columns; ++c) {
        if (texts[c]) {
            std::memcpy(data + end, texts[c], size_t(lengths[c]));
            end += quint32(lengths[c]);
            ends[c] = end;
        } else {
            ends[c] = end | Storage::kNull;
        }
    }
    ++rowCount_;
}

const char *ResultSet::cellBytes(int row, int column, int *length) const {
    if (row < 0 || row >= rowCount_ || column < 0 || column >= columnCount()) return nullptr;
    const Storage::RowPlace place = storage_->rows[size_t(row)];
    const char *start = storage_->blocks[place.block].data + place.offset;
    const auto *ends = reinterpret_cast<const quint32 *>(start);
    if (ends[column] & Storage::kNull) return nullptr;
    const quint32 begin = column == 0 ? 0 : ends[column - 1] & ~Storage::kNull;
    *length = int(ends[column] - begin);
    return start + sizeof(quint32) * columnCount() + begin;
}

int ResultSet::columnIndex(const QString &name) const {
    return columnByFoldedName_.value(name.toCaseFolded(), -1);
}

QString ResultSet::text(int row, int column) const {
    int length = 0;
    const char *bytes = cellBytes(row, column, &length);
    if (!bytes) return QString();
    return utf8_ ? QString::fromUtf8(bytes, length) : gb18030::decode(bytes, length);
}

void ResultSet::appendText(int row, int column, QString &to) const {
    int length = 0;
    const char *bytes = cellBytes(row, column, &length);
    if (!bytes) return;
    // A server's cells come as UTF-8, the file's as GB18030.
    if (utf8_)
        to += QString::fromUtf8(bytes, length);
    else
        gb18030::appendDecoded(to, bytes, length);
}

bool ResultSet::isNull(int row, int column) const {
    int length = 0;
    return cellBytes(row, column, &length) == nullptr;
}

// A number is read as the engine wrote it, whole: SQLite and the server
// print a real in exponent form ("9.09494701772928e-13"), which the reading
// of a typed text (leadingNumber) would cut at the "e" and take for 9.1. A
// cell that is not a number in full (a text such as "2盒") reads 0, as NULL
// does; a person's text is read from text() with leadingNumber.
qint64 ResultSet::integer(int row, int column) const {
    int length = 0;
    const char *bytes = cellBytes(row, column, &length);
    if (!bytes) return 0;
    const QByteArray cell = QByteArray::fromRawData(bytes, length);
    bool ok = false;
    const qint64 whole = cell.toLongLong(&ok);
    if (ok) return whole;
    // A real where a whole number was asked for (total() gives 3.0): its
    // whole part, held at the edges of the range.
    const double value = std::trunc(cell.toDouble(&ok));
    if (!ok || std::isnan(value)) return 0;
    if (value >= 9223372036854775807.0) return std::numeric_limits<qint64>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
    return qint64(value);
}

double ResultSet::real(int row, int column) const {
    int length = 0;
    const char *bytes = cellBytes(row, column, &length);
    if (!bytes) return 0;
    bool ok = false;
    const double value = QByteArray::fromRawData(bytes, length).toDouble(&ok);
    return ok ? value : 0;
}

bool ResultSet::next() {
    if (current_ < rowCount_) ++current_;
    return current_ < rowCount_;
}

QString ResultSet::text(const QString &column) const {
    return text(current_, columnIndex(column));
}

qint64 ResultSet::integer(const QString &column) const {
    return integer(current_, columnIndex(column));
}

double ResultSet::real(const QString &column) const {
    return real(current_, columnIndex(column));
}
