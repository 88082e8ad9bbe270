#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "db/clinic_database.h"
#include "ui/list_grid.h"

// The SQL texts and row mapping of the catalogs (drugs, prescription
// templates, examination and treatment items), apart from their windows.
namespace catalogs {

// ---- Drugs -------------------------------------------------------------

inline const QString kDrugTable = QStringLiteral("药品表");
inline const QString kWestern = QStringLiteral("中西成药");
inline const QString kHerbal = QStringLiteral("中药饮片");

// drugDialogMode: what the drug dialog is opened for.
inline constexpr int kDrugAdd = 1;
inline constexpr int kDrugModify = 2;

// The drug list searched by trade name followed by pinyin code, newest first.
QString drugSearchSql(const QString &searchText);
// One drug by its id (the id is turned into a whole number first).
QString drugByIdSql(const QString &drugId);
// The key condition of one drug, "YID = " and the id as a whole number.
QString drugKeyCondition(const QString &drugId);

// Columns of the drug list; 药品表 is read by position.
enum DrugColumn {
    kDrugNumber = 0,
    kDrugName,
    kDrugSpec,
    kDrugUnit,
    kDrugDose,
    kDrugDoseUnit,
    kDrugUsage,
    kDrugPrice,
    kDrugCategory,
    kDrugPinyin,
    kDrugDispensed,
    kDrugAddedTime,
    kDrugId,
    kDrugColumnCount
};
QList<ListGrid::Column> drugListColumns();
QVector<TableModel::CellFunction> drugListCells();

// A price as the drug list and the drug dialog show it: as stored, with at
// least two decimals and no grouping ("12.50", "0.035" a gram of an older
// file as it is, never rounded to "0.04").
QString priceText(const QString &storedPrice);
// The price box after the user leaves it: an amount other than 0 is written
// with at least two decimals (12.5 shows 12.50, 0.035 stays 0.035); zero,
// or text that is no price ("5元"), stays as typed for the save to refuse.
QString priceOnLeaving(const QString &typed);
// The price a drug or an item is stored with: an amount of at least 0 with
// at most four decimals, written with at least two; nothing for any other
// text (the save refuses it with priceRefusedMessage).
std::optional<QString> storedPriceText(const QString &typed);
QString priceRefusedMessage(const QString &what);

// The time a drug is stamped with: 2019-03-07 08：05, the hour and minute
// joined by a full-width colon.
QString drugAddedTimeText(const QDateTime &now);

// What the drug dialog writes.
struct DrugForm {
    QString name, packing, unit, dose, doseUnit, usage, price, category, pinyin;
};
// A trade name of nothing but spaces counts as missing; other fields only
// when empty. Herbal pieces need no specification.
bool drugFormComplete(const DrugForm &form);
FieldValues newDrugFields(const DrugForm &form, const QString &addedTime);
// A modification keeps 类别 and 添加时间 as stored.
FieldValues editedDrugFields(const DrugForm &form);

// ---- The separators of stored prescription lines -------------------------

// True when a text holds "☆" or "□": such a text, copied into a visit's
// prescription lines, would split them in the wrong places.
bool holdsLineSeparator(const QString &text);
bool anyHoldsLineSeparator(const QStringList &texts);

// ---- Prescription templates ----------------------------------------------

struct TemplateCatalog {
    QString table;     // 西药经验方 / 中药经验方
    QString idColumn;  // XCID / ZCID
    // Cells of a stored line shown in the list (the rest stays out).
    int shownCells;
    QList<ListGrid::Column> columns;
};
const TemplateCatalog &westernTemplates();
const TemplateCatalog &herbTemplates();

QString templateTreeSql(const TemplateCatalog &catalog);
QString templateByIdSql(const TemplateCatalog &catalog, qint64 id);
QString templateKeyCondition(const TemplateCatalog &catalog, qint64 id);

// ---- Examination and treatment items -------------------------------------

struct ItemCatalog {
    QString table;     // 检查项目 / 治疗项目
    QString idColumn;  // JCID / ZLID
    QString heading;   // of the add dialog
};
const ItemCatalog &examItems();
const ItemCatalog &treatmentItems();

enum ItemColumn {
    kItemId = 0,
    kItemName,
    kItemUnit,
    kItemPrice,
    kItemSubmitter,
    kItemAddedDate,
    kItemColumnCount
};
QList<ListGrid::Column> itemListColumns();
// The width of 添加时间 for a list of this many rows, title row included.
int itemDateColumnWidth(int rowsWithTitle);
QString itemListSql(const ItemCatalog &catalog);
QVector<TableModel::CellFunction> itemListCells();
// The date shown for a stored 添加时间: the time is kept in UTC, the clinic
// lives at UTC+8. A text that holds no time is shown as stored.
QString itemDateText(const QString &storedUtc);

// The treatment list deletes with one statement; the id goes in as a whole
// number in quotes.
QString treatmentDeleteSql(qint64 id);

struct ItemForm {
    QString name, unit, price;
};
bool itemFormComplete(const ItemForm &form);
FieldValues newItemFields(const ItemForm &form, const QString &submitter);

}  // namespace catalogs
