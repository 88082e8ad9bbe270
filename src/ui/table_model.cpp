#include "ui/table_model.h"

#include <QElapsedTimer>

TableModel::TableModel(QObject *parent) : QAbstractTableModel(parent) {
    readTimer_.setSingleShot(true);
    readTimer_.setInterval(0);
    connect(&readTimer_, &QTimer::timeout, this, &TableModel::readStep);
}

void TableModel::setTitles(const QStringList &titles) {
    beginResetModel();
    if (!rowsFromQuery_) {
        // Keep the texts already written when the column count changes.
        QVector<QString> resized(qsizetype(ownRowCount_) * titles.size());
        const int keep = int(std::min(titles.size(), titles_.size()));
        for (int r = 0; r < ownRowCount_; ++r)
            for (int c = 0; c < keep; ++c)
                resized[qsizetype(r) * titles.size() + c] =
                    cells_[qsizetype(r) * titles_.size() + c];
        cells_ = resized;
    }
    titles_ = titles;
    alignments_.resize(titles.size(), Qt::AlignLeft | Qt::AlignVCenter);
    endResetModel();
}

void TableModel::setColumnAlignment(int column, Qt::Alignment alignment) {
    if (column < 0 || column >= alignments_.size()) return;
    alignments_[column] = alignment;
    if (rowCount() > 0) emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

void TableModel::setAlternateColours(bool on) {
    alternateColours_ = on;
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TableModel::setRowColours(RowColourFunction colours) {
    rowColours_ = std::move(colours);
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TableModel::loadRows(ResultSet rows, QVector<CellFunction> columns) {
    beginResetModel();
    readTimer_.stop();
    reader_.reset();
    shownRows_ = 0;
    queryRows_ = std::move(rows);
    cellFunctions_ = std::move(columns);
    cellFunctions_.resize(titles_.size());
    rowsFromQuery_ = true;
    cells_.clear();
    ownRowCount_ = 0;
    endResetModel();
}

void TableModel::loadReader(std::unique_ptr<RowReader> reader, QVector<CellFunction> columns) {
    beginResetModel();
    readTimer_.stop();
    // The old reader lets go of its file and its rows here.
    reader_ = std::move(reader);
    queryRows_ = ResultSet();
    cellFunctions_ = std::move(columns);
    cellFunctions_.resize(titles_.size());
    rowsFromQuery_ = true;
    cells_.clear();
    ownRowCount_ = 0;
    reader_->setFinishRequest([this] { finishReading(); });
    reader_->readSome(kFirstRows);
    reader_->takeCount();
    shownRows_ = reader_->rows().rowCount();
    readDone_ = reader_->atEnd();
    endResetModel();
    if (reader_->failed()) emit readFailed(reader_->failure());
    if (readDone_)
        emit readingFinished();
    else
        readTimer_.start();
}

void TableModel::readMore(int maxRows) {
    if (!reader_ || readDone_) return;
    if (maxRows < 0)
        reader_->readToEnd();
    else
        reader_->readSome(maxRows);
    const int now = reader_->rows().rowCount();
    if (now > shownRows_) {
        beginInsertRows({}, shownRows_, now - 1);
        shownRows_ = now;
        endInsertRows();
    }
    // A count made beside the reading numbers the rows shown so far.
    if (reader_->takeCount() && shownRows_ > 0)
        emit dataChanged(index(0, 0), index(shownRows_ - 1, columnCount() - 1));
    if (!reader_->atEnd()) return;
    readDone_ = true;
    readTimer_.stop();
    // Cells that count the rows (numbers counting down) are known now.
    if (shownRows_ > 0) emit dataChanged(index(0, 0), index(shownRows_ - 1, columnCount() - 1));
    if (reader_->failed()) emit readFailed(reader_->failure());
    emit readingFinished();
}

void TableModel::readStep() {
    // A slice of a few milliseconds, so that the window answers the user
    // while the rest of the rows come in.
    QElapsedTimer slice;
    slice.start();
    while (reader_ && !reader_->atEnd() && slice.elapsed() < 15) reader_->readSome(512);
    readMore(0);
    if (isReading()) readTimer_.start();
}

void TableModel::finishReading() {
    readMore(-1);
}

int TableModel::dataRowCount() const {
    if (!rowsFromQuery_) return ownRowCount_;
    return reader_ ? shownRows_ : queryRows_.rowCount();
}

void TableModel::materialise(int keepRows) {
    if (!rowsFromQuery_) return;
    if (keepRows < 0 || keepRows > dataRowCount()) finishReading();
    const int rows = keepRows < 0 ? dataRowCount() : std::min(keepRows, dataRowCount());
    QVector<QString> cells(qsizetype(rows) * titles_.size());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < titles_.size(); ++c)
            cells[qsizetype(r) * titles_.size() + c] = text(r, c);
    rowsFromQuery_ = false;
    readTimer_.stop();
    reader_.reset();
    shownRows_ = 0;
    queryRows_ = ResultSet();
    cellFunctions_.clear();
    cells_ = std::move(cells);
    ownRowCount_ = rows;
}

void TableModel::setDataRowCount(int count) {
    count = std::max(0, count);
    beginResetModel();
    // Emptying a loaded list must not first work out every cell it drops.
    materialise(count);
    cells_.resize(qsizetype(count) * titles_.size());
    ownRowCount_ = count;
    endResetModel();
}

QString TableModel::text(int row, int column) const {
    if (row < 0 || row >= dataRowCount() || column < 0 || column >= titles_.size()) return {};
    if (rowsFromQuery_) {
        const CellFunction &cell = cellFunctions_[column];
        return cell ? cell(loadedRows(), row) : QString();
    }
    return cells_[qsizetype(row) * titles_.size() + column];
}

void TableModel::setText(int row, int column, const QString &text) {
    if (row < 0 || row >= dataRowCount() || column < 0 || column >= titles_.size()) return;
    // The texts stay the same, only their keeping changes: no reset, so the
    // view keeps its cursor and scroll position.
    materialise();
    cells_[qsizetype(row) * titles_.size() + column] = text;
    emit dataChanged(index(row, column), index(row, column));
}

void TableModel::insertDataRow(int row) {
    materialise();
    row = std::clamp(row, 0, ownRowCount_);
    beginInsertRows({}, row, row);
    cells_.insert(qsizetype(row) * titles_.size(), titles_.size(), QString());
    ++ownRowCount_;
    endInsertRows();
}

void TableModel::removeDataRow(int row) {
    materialise();
    if (row < 0 || row >= ownRowCount_) return;
    beginRemoveRows({}, row, row);
    cells_.remove(qsizetype(row) * titles_.size(), titles_.size());
    --ownRowCount_;
    endRemoveRows();
}

int TableModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : dataRowCount();
}

int TableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(titles_.size());
}

QVariant TableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return text(index.row(), index.column());
        case Qt::TextAlignmentRole:
            return int(alignments_.value(index.column()));
        case Qt::BackgroundRole:
            if (rowColours_) {
                const QColor own = rowColours_(index.row());
                if (own.isValid()) return own;
            }
            if (alternateColours_) return index.row() % 2 == 0 ? oddRowColour() : evenRowColour();
            return {};
        default:
            return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) return titles_.value(section);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
}
