#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Prescription templates (经验方) as the reception window reads and stores
// them, apart from its widgets: the lists of the right-hand column, a
// template's lines, and saving a page's lines as a new template.
namespace templates {

enum class Kind { Western, Herbal };

// The texts of the stored lines may hold neither separator of the stored
// form ("□" between cells, "☆" between lines): such a text would split into
// other lines and cells when it is read back.
bool hasSeparatorSign(const QString &text);
bool linesHaveSeparatorSign(const QList<QStringList> &lines);
// The message for a text refused for that reason.
QString separatorSignMessage();

// A western template stores at most this many lines.
inline constexpr int kWesternTemplateMaxLines = 20;
QString tooManyWesternLinesMessage();

// The list queries ("select * from 西药经验方 ", "select * from 中药经验方 ").
QString listSql(Kind kind);

// One stored template: its lines and (herbal) its usage; found is false when
// no row has the id or the file cannot be read.
struct Template {
    bool found = false;
    QList<QStringList> lines;
    QString usage;
};
Template readTemplate(Kind kind, qint64 id);

// The name a western template is stored under: every space removed.
QString storedWesternName(const QString &typedName);

enum class SaveResult {
    Saved,
    DuplicateName,    // a template of that name exists; nothing written
    TooManyLines,     // a western prescription of more than 20 lines
    SeparatorInCell,  // a cell holds "☆" or "□"
    WriteFailed,      // the file could not be read or written
};

// Stores western lines (seven cells each) as a new row of 西药经验方: the name
// without its spaces, the lines, the fee text without its spaces and the
// user. The duplicate check compares the name as it will be stored.
SaveResult saveWesternTemplate(const QString &typedName, const QList<QStringList> &lines,
                               const QString &feeText, const QString &userName);

// Stores herbal lines as a new row of 中药经验方, the name as typed.
SaveResult saveHerbTemplate(const QString &name, const QString &usage,
                            const QList<QStringList> &lines, const QString &amountText,
                            const QString &userName);

}  // namespace templates
