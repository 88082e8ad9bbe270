#include "reception/page_support.h"

#include <QLabel>

#include "db/clinic_database.h"
#include "reception/reception_queries.h"
#include "reception/template_store.h"
#include "ui/list_grid.h"

namespace reception {

QLabel *caption(QWidget *parent, const QString &text, int x, int y, int width,
                Qt::Alignment alignment) {
    auto *label = new QLabel(text, parent);
    label->setGeometry(x, y, width, 24);
    label->setAlignment(alignment);
    return label;
}

QLabel *dialogHeading(QWidget *dialog, const QString &text, int width) {
    auto *heading = new QLabel(text, dialog);
    QFont font = heading->font();
    font.setPointSize(font.pointSize() + 4);
    font.setBold(true);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);
    heading->setGeometry(0, 10, width, 30);
    return heading;
}

QLabel *fixedAmountNote(QWidget *dialog, int x, int y) {
    auto *note = new QLabel(QStringLiteral("*不可修改"), dialog);
    note->setGeometry(x, y, 80, 26);
    note->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    return note;
}

QValidator::State CountValidator::validate(QString &input, int &) const {
    for (QChar &c : input)
        if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
            c = QChar(u'0' + (c.unicode() - 0xFF10));
    const State refused = keepTyped_ ? Intermediate : Invalid;
    for (const QChar c : input)
        if (c < u'0' || c > u'9') return refused;
    return maxDigits_ > 0 && input.size() > maxDigits_ ? refused : Acceptable;
}

QList<QStringList> gridLines(const ListGrid *grid) {
    QList<QStringList> lines;
    const int columns = grid->gridColumnCount();
    for (int row = 1; row < grid->rowCountWithTitle(); ++row) {
        QStringList cells;
        cells.reserve(columns);
        for (int column = 0; column < columns; ++column) cells << grid->text(row, column);
        lines << cells;
    }
    return lines;
}

DrugRow::DrugRow(const QString &idText) {
    bool isNumber = false;
    const qint64 id = idText.trimmed().toLongLong(&isNumber);
    if (isNumber) {
        ClinicDatabase db;
        db.open();
        rows_ = db.query(QStringLiteral("select * from 药品表 where YID = ") + QString::number(id));
        db.close();
        if (!rows_.ok()) failure_ = rows_.failure();
    }
    found_ = rows_.next();
}

QString DrugRow::value(const char16_t *column) const {
    return found_ ? rows_.text(QString::fromUtf16(column)) : QString();
}

int appendGridLine(ListGrid *grid, const QStringList &cells) {
    const int row = grid->rowCountWithTitle();
    grid->setRowCountWithTitle(row + 1);
    const int columns = std::min<int>(grid->gridColumnCount(), int(cells.size()));
    for (int column = 0; column < columns; ++column) grid->setText(row, column, cells[column]);
    return row;
}

int hostHeight(const QWidget *page) {
    return page->window()->height();
}

QString rightListLabel(int page) {
    switch (page) {
        case kWesternPage:
            return QStringLiteral("西药经验方（双击可添加到处方）");
        case kHerbalPage:
            return QStringLiteral("中药经验方（双击可添加到处方）");
        case kExamPage:
            return QStringLiteral("检查项目（双击可添加到处方）");
        case kTreatmentPage:
            return QStringLiteral("治疗项目（双击可添加到处方）");
        default:
            return QString();
    }
}

void fillRightList(ListGrid *list, QLabel *label, int page) {
    QString sql, key, name;
    switch (page) {
        case kWesternPage:
            sql = templates::listSql(templates::Kind::Western);
            key = QStringLiteral("XCID");
            name = QStringLiteral("处方名称");
            break;
        case kHerbalPage:
            sql = templates::listSql(templates::Kind::Herbal);
            key = QStringLiteral("ZCID");
            name = QStringLiteral("处方名称");
            break;
        case kExamPage:
            sql = QStringLiteral("select * from 检查项目  ");
            key = QStringLiteral("JCID");
            name = QStringLiteral("项目名称");
            break;
        case kTreatmentPage:
            sql = QStringLiteral("select * from 治疗项目 ");
            key = QStringLiteral("ZLID");
            name = QStringLiteral("项目名称");
            break;
        default:
            return;
    }
    if (label) label->setText(rightListLabel(page));
    // Only the key and the name are kept of each row (not a template's whole
    // prescription), and the first rows show while the rest are read.
    std::unique_ptr<RowReader> reader = listReader(sql, {key, name});
    const ResultSet &rows = reader->rows();
    const int keyColumn = rows.columnIndex(key), nameColumn = rows.columnIndex(name);
    QVector<TableModel::CellFunction> cells(list->gridColumnCount());
    for (int column = 0; column < cells.size(); ++column) {
        const int from = column == 0 ? keyColumn : column == 1 ? nameColumn : -1;
        cells[column] = [from](const ResultSet &r, int row) {
            return from < 0 ? QString() : r.text(row, from);
        };
    }
    list->tableModel()->setAlternateColours(true);
    // The list is shared by the four pages: rows it cannot read for this
    // page must not leave another page's rows under this page's label, where
    // a double-click would apply a western template to the herbal page.
    if (!list->loadReader(std::move(reader), std::move(cells))) list->setRowCountWithTitle(1);
}

}  // namespace reception
