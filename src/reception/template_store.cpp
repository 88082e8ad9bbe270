#include "reception/template_store.h"

#include <optional>

#include "core/prescription_text.h"
#include "core/text.h"
#include "db/clinic_database.h"

namespace templates {

namespace {

const QString westernTable = QStringLiteral("西药经验方");
const QString herbTable = QStringLiteral("中药经验方");

// Whether a template of that name is stored; nullopt when the file cannot be
// read, so that a failure is not taken for "no such name".
std::optional<bool> nameTaken(ClinicDatabase &db, const QString &table, const QString &name) {
    const ResultSet rows = db.query(QStringLiteral("select * from ") + table +
                                    QStringLiteral(" where 处方名称 = ") + sqlLiteral(name));
    if (!rows.ok()) return std::nullopt;
    return rows.rowCount() > 0;
}

}  // namespace

bool hasSeparatorSign(const QString &text) {
    return text.contains(PrescriptionText::cellSeparator) ||
           text.contains(PrescriptionText::lineSeparator);
}

bool linesHaveSeparatorSign(const QList<QStringList> &lines) {
    for (const QStringList &line : lines)
        for (const QString &cell : line)
            if (hasSeparatorSign(cell)) return true;
    return false;
}

QString separatorSignMessage() {
    return QStringLiteral("药品名称、规格、数量、用量和用法中不能含有“☆”或“□”，请修改！");
}

QString tooManyWesternLinesMessage() {
    return QStringLiteral("西药经验方最多可以保存20种药物，请删减后再保存！");
}

QString listSql(Kind kind) {
    return QStringLiteral("select * from ") + (kind == Kind::Western ? westernTable : herbTable) +
           u' ';
}

Template readTemplate(Kind kind, qint64 id) {
    Template result;
    ClinicDatabase db;
    if (!db.open()) return result;
    const QString sql = kind == Kind::Western
                            ? QStringLiteral("select * from 西药经验方 where XCID = ")
                            : QStringLiteral("select * from 中药经验方 where ZCID = ");
    ResultSet rows = db.query(sql + QString::number(id));
    db.close();
    if (!rows.next()) return result;
    result.found = true;
    result.lines = PrescriptionText::split(rows.text(QStringLiteral("处方组成")));
    if (kind == Kind::Herbal) result.usage = rows.text(QStringLiteral("用法"));
    return result;
}

QString storedWesternName(const QString &typedName) {
    QString name = typedName;
    return name.remove(u' ');
}

SaveResult saveWesternTemplate(const QString &typedName, const QList<QStringList> &lines,
                               const QString &feeText, const QString &userName) {
    if (lines.size() > kWesternTemplateMaxLines) return SaveResult::TooManyLines;
    if (linesHaveSeparatorSign(lines)) return SaveResult::SeparatorInCell;
    const QString name = storedWesternName(typedName);
    ClinicDatabase db;
    if (!db.open()) return SaveResult::WriteFailed;
    const std::optional<bool> taken = nameTaken(db, westernTable, name);
    if (!taken) return SaveResult::WriteFailed;
    if (*taken) return SaveResult::DuplicateName;
    QString fee = feeText;
    fee.remove(u' ');
    const bool written =
        db.insertRow(westernTable, {{QStringLiteral("处方名称"), name},
                                    {QStringLiteral("处方组成"), PrescriptionText::join(lines)},
                                    {QStringLiteral("金额"), fee},
                                    {QStringLiteral("提交人"), userName}});
    return written ? SaveResult::Saved : SaveResult::WriteFailed;
}

SaveResult saveHerbTemplate(const QString &name, const QString &usage,
                            const QList<QStringList> &lines, const QString &amountText,
                            const QString &userName) {
    if (linesHaveSeparatorSign(lines)) return SaveResult::SeparatorInCell;
    ClinicDatabase db;
    if (!db.open()) return SaveResult::WriteFailed;
    const std::optional<bool> taken = nameTaken(db, herbTable, name);
    if (!taken) return SaveResult::WriteFailed;
    if (*taken) return SaveResult::DuplicateName;
    const bool written =
        db.insertRow(herbTable, {{QStringLiteral("处方名称"), name},
                                 {QStringLiteral("处方组成"), PrescriptionText::join(lines)},
                                 {QStringLiteral("用法"), usage},
                                 {QStringLiteral("金额"), amountText},
                                 {QStringLiteral("提交人"), userName}});
    return written ? SaveResult::Saved : SaveResult::WriteFailed;
}

}  // namespace templates
