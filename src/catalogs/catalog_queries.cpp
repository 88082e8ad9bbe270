#include "catalogs/catalog_queries.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>

#include "core/money.h"
#include "core/prescription_text.h"
#include "core/text.h"

namespace catalogs {

namespace {

const Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;

// A cell read by its position in "select *" (0-based here).
TableModel::CellFunction atPosition(int column) {
    return [column](const ResultSet &rows, int row) { return rows.text(row, column); };
}

}  // namespace

// ---- Drugs -------------------------------------------------------------

QString drugSearchSql(const QString &searchText) {
    return QStringLiteral("select * from 药品表 where 商品名 || 拼音简码 like ") +
           likePattern(searchText) + QStringLiteral(" order by YID desc");
}

QString drugByIdSql(const QString &drugId) {
    return QStringLiteral("select * from 药品表 where YID = ") +
           QString::number(leadingWholeNumber(drugId));
}

QString drugKeyCondition(const QString &drugId) {
    return QStringLiteral("YID = ") + QString::number(leadingWholeNumber(drugId));
}

QList<ListGrid::Column> drugListColumns() {
    return {{QStringLiteral("序号"), 60, Qt::AlignCenter},
            {QStringLiteral("药品商品名"), 170, kLeft},
            {QStringLiteral("规格"), 130, kLeft},
            {QStringLiteral("单位"), 60, kLeft},
            {QStringLiteral("常用剂量"), 70, kLeft},
            {QStringLiteral("剂量单位"), 70, kLeft},
            {QStringLiteral("用法"), 160, kLeft},
            {QStringLiteral("价格"), 60, kLeft},
            {QStringLiteral("类别"), 60, kLeft},
            {QStringLiteral("拼音简码"), 90, kLeft},
            {QStringLiteral("出库量"), 60, kLeft},
            {QStringLiteral("添加时间"), 150, kLeft},
            {QString(), 0, kLeft}};
}

QVector<TableModel::CellFunction> drugListCells() {
    // 药品表: YID, 商品名, 规格, 单位, 常用剂量, 剂量单位, 用法, 价格, 类别,
    // 拼音简码, 出库量, 添加时间.
    QVector<TableModel::CellFunction> cells(kDrugColumnCount);
    cells[kDrugNumber] = [](const ResultSet &, int row) { return QString::number(row + 1); };
    for (int c = kDrugName; c <= kDrugAddedTime; ++c) cells[c] = atPosition(c);
    cells[kDrugPrice] = [](const ResultSet &rows, int row) {
        return priceText(rows.text(row, kDrugPrice));
    };
    cells[kDrugId] = atPosition(0);
    return cells;
}

namespace {

// A price in millionths of a yuan written with at least two decimals and no
// more than it holds: 12 500 000 is "12.50", 35 000 is "0.035".
QString priceWithDecimals(qint64 millionths) {
    const QString sign = millionths < 0 ? QStringLiteral("-") : QString();
    const qint64 magnitude = millionths < 0 ? -millionths : millionths;
    QString fraction = QString::number(magnitude % 1'000'000).rightJustified(6, u'0');
    while (fraction.size() > 2 && fraction.endsWith(u'0')) fraction.chop(1);
    return sign + QString::number(magnitude / 1'000'000) + u'.' + fraction;
}

// A unit price as typed: digits with at most four decimals, not negative,
// at most what a money column holds; in millionths.
std::optional<qint64> typedPrice(const QString &typed) {
    const QString normal = normalizedNumberText(typed);
    static const QRegularExpression shape(QStringLiteral("^[0-9]{1,10}(\\.[0-9]{1,4})?$"));
    if (!shape.match(normal).hasMatch()) return std::nullopt;
    const qint64 millionths = Money::millionthsOf(normal);
    if (millionths > kMaxMoneyCents * 10'000) return std::nullopt;
    return millionths;
}

}  // namespace

QString priceText(const QString &storedPrice) {
    return priceWithDecimals(Money::millionthsOf(storedPrice));
}

QString priceOnLeaving(const QString &typed) {
    const std::optional<qint64> value = typedPrice(typed);
    if (!value || *value == 0) return typed;
    return priceWithDecimals(*value);
}

std::optional<QString> storedPriceText(const QString &typed) {
    const std::optional<qint64> value = typedPrice(typed);
    if (!value) return std::nullopt;
    return priceWithDecimals(*value);
}

QString priceRefusedMessage(const QString &what) {
    return what + QStringLiteral("必须是不小于0的金额（最多四位小数），请重新输入！");
}

QString drugAddedTimeText(const QDateTime &now) {
    return now.toString(QStringLiteral("yyyy-MM-dd HH")) + QStringLiteral("：") +
           now.toString(QStringLiteral("mm"));
}

bool drugFormComplete(const DrugForm &form) {
    QString name = form.name;
    name.remove(u' ');
    if (name.isEmpty() || form.price.isEmpty() || form.pinyin.isEmpty() || form.unit.isEmpty())
        return false;
    return form.category == kHerbal || !form.packing.isEmpty();
}

FieldValues newDrugFields(const DrugForm &form, const QString &addedTime) {
    return {{QStringLiteral("商品名"), form.name},       {QStringLiteral("规格"), form.packing},
            {QStringLiteral("单位"), form.unit},         {QStringLiteral("常用剂量"), form.dose},
            {QStringLiteral("剂量单位"), form.doseUnit}, {QStringLiteral("用法"), form.usage},
            {QStringLiteral("价格"), form.price},        {QStringLiteral("类别"), form.category},
            {QStringLiteral("拼音简码"), form.pinyin},   {QStringLiteral("添加时间"), addedTime}};
}

FieldValues editedDrugFields(const DrugForm &form) {
    return {{QStringLiteral("商品名"), form.name},       {QStringLiteral("规格"), form.packing},
            {QStringLiteral("单位"), form.unit},         {QStringLiteral("常用剂量"), form.dose},
            {QStringLiteral("剂量单位"), form.doseUnit}, {QStringLiteral("用法"), form.usage},
            {QStringLiteral("价格"), form.price},        {QStringLiteral("拼音简码"), form.pinyin}};
}

// ---- The separators of stored prescription lines -------------------------

bool holdsLineSeparator(const QString &text) {
    return text.contains(QChar(PrescriptionText::cellSeparator)) ||
           text.contains(QChar(PrescriptionText::lineSeparator));
}

bool anyHoldsLineSeparator(const QStringList &texts) {
    for (const QString &text : texts)
        if (holdsLineSeparator(text)) return true;
    return false;
}

// ---- Prescription templates ----------------------------------------------

const TemplateCatalog &westernTemplates() {
    static const TemplateCatalog catalog{QStringLiteral("西药经验方"),
                                         QStringLiteral("XCID"),
                                         7,
                                         {{QString(), 0, kLeft},
                                          {QStringLiteral("药品名称"), 185, kLeft},
                                          {QStringLiteral("规格"), 140, kLeft},
                                          {QStringLiteral("数量"), 70, kLeft},
                                          {QStringLiteral("用量"), 70, kLeft},
                                          {QStringLiteral("用法"), 180, kLeft},
                                          {QStringLiteral("费用"), 0, kLeft}}};
    return catalog;
}

const TemplateCatalog &herbTemplates() {
    static const TemplateCatalog catalog{QStringLiteral("中药经验方"),
                                         QStringLiteral("ZCID"),
                                         4,
                                         {{QString(), 0, kLeft},
                                          {QStringLiteral("药品名称"), 205, kLeft},
                                          {QStringLiteral("规格"), 140, kLeft},
                                          {QStringLiteral("用量"), 300, kLeft},
                                          {QStringLiteral("费用"), 0, kLeft}}};
    return catalog;
}

QString templateTreeSql(const TemplateCatalog &catalog) {
    return QStringLiteral("select ") + catalog.idColumn + QStringLiteral(",处方名称 from ") +
           catalog.table + QStringLiteral(" ");
}

QString templateByIdSql(const TemplateCatalog &catalog, qint64 id) {
    return QStringLiteral("select * from ") + catalog.table + QStringLiteral(" where ") +
           catalog.idColumn + QStringLiteral(" = ") + QString::number(id);
}

QString templateKeyCondition(const TemplateCatalog &catalog, qint64 id) {
    return catalog.idColumn + QStringLiteral(" = ") + QString::number(id);
}

// ---- Examination and treatment items -------------------------------------

const ItemCatalog &examItems() {
    static const ItemCatalog catalog{QStringLiteral("检查项目"), QStringLiteral("JCID"),
                                     QStringLiteral("检查项目添加")};
    return catalog;
}

const ItemCatalog &treatmentItems() {
    static const ItemCatalog catalog{QStringLiteral("治疗项目"), QStringLiteral("ZLID"),
                                     QStringLiteral("治疗项目添加")};
    return catalog;
}

QList<ListGrid::Column> itemListColumns() {
    return {{QStringLiteral("项目ID"), 60, kLeft}, {QStringLiteral("项目名称"), 450, kLeft},
            {QStringLiteral("单位"), 60, kLeft},   {QStringLiteral("价格"), 60, kLeft},
            {QStringLiteral("提交人"), 0, kLeft},  {QStringLiteral("添加时间"), 157, kLeft}};
}

int itemDateColumnWidth(int rowsWithTitle) {
    // Narrower once the list needs its scroll bar.
    return rowsWithTitle > 15 ? 142 : 157;
}

QString itemListSql(const ItemCatalog &catalog) {
    return QStringLiteral("select * from ") + catalog.table + QStringLiteral("  ");
}

QVector<TableModel::CellFunction> itemListCells() {
    QVector<TableModel::CellFunction> cells(kItemColumnCount);
    for (int c = kItemId; c < kItemAddedDate; ++c) cells[c] = atPosition(c);
    cells[kItemAddedDate] = [](const ResultSet &rows, int row) {
        return itemDateText(rows.text(row, kItemAddedDate));
    };
    return cells;
}

QString itemDateText(const QString &storedUtc) {
    const QString trimmed = storedUtc.trimmed();
    QDateTime time = QDateTime::fromString(trimmed, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!time.isValid()) time = QDateTime::fromString(trimmed, QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!time.isValid()) return storedUtc;
    // Calendar arithmetic on the stored wall time, free of the machine's
    // own time zone and its daylight-saving days.
    const QDateTime utc(time.date(), time.time(), QTimeZone::utc());
    return dateText(utc.addSecs(8 * 3600).date());
}

QString treatmentDeleteSql(qint64 id) {
    return QStringLiteral("delete  from 治疗项目 where ZLID = ") + sqlLiteral(QString::number(id));
}

bool itemFormComplete(const ItemForm &form) {
    return !form.name.isEmpty() && !form.price.isEmpty() && !form.unit.isEmpty();
}

FieldValues newItemFields(const ItemForm &form, const QString &submitter) {
    return {{QStringLiteral("项目名称"), form.name},
            {QStringLiteral("单位"), form.unit},
            {QStringLiteral("单价"), form.price},
            {QStringLiteral("提交人"), submitter}};
}

}  // namespace catalogs
