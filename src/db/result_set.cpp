#include "db/result_set.h"

#include "core/gb18030.h"
#include "core/text.h"

int ResultSet::columnIndex(const QString &name) const {
    return columnByFoldedName_.value(name.toCaseFolded(), -1);
}

const ResultSet::Cell *ResultSet::cell(int row, int column) const {
    if (row < 0 || row >= rowCount_ || column < 0 || column >= columnCount()) return nullptr;
    const Cell &c = cells_[qsizetype(row) * columnCount() + column];
    return c.length < 0 ? nullptr : &c;
}

ResultSet::Cell ResultSet::store(const char *bytes, int length) {
    constexpr qsizetype kChunkSize = 1 << 20;
    if (chunks_.isEmpty() || chunks_.last().capacity() - chunks_.last().size() < length) {
        QByteArray chunk;
        chunk.reserve(std::max<qsizetype>(kChunkSize, length));
        chunks_.append(chunk);
    }
    QByteArray &chunk = chunks_.last();
    Cell c{int(chunks_.size() - 1), int(chunk.size()), length};
    chunk.append(bytes, length);
    return c;
}

QString ResultSet::text(int row, int column) const {
    const Cell *c = cell(row, column);
    return c ? gb18030::decode(chunks_[c->chunk].constData() + c->offset, c->length) : QString();
}

bool ResultSet::isNull(int row, int column) const {
    return cell(row, column) == nullptr;
}

qint64 ResultSet::integer(int row, int column) const {
    return leadingWholeNumber(text(row, column));
}

double ResultSet::real(int row, int column) const {
    return leadingNumber(text(row, column));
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
