#include "core/pinyin.h"

#include "core/pinyin_table.h"

namespace {

// Surnames whose reading differs from the character's common one, and the
// surnames of two characters.
struct Surname {
    const char16_t *name;
    const char *code;
};
constexpr Surname kSurnames[] = {
    {u"欧阳", "oy"}, {u"司马", "sm"}, {u"诸葛", "zg"}, {u"上官", "sg"}, {u"尉迟", "yc"},
    {u"万俟", "mq"}, {u"澹台", "tt"}, {u"夏侯", "xh"}, {u"长孙", "zs"}, {u"单于", "cy"},
    {u"令狐", "lh"}, {u"皇甫", "hf"}, {u"东方", "df"}, {u"慕容", "mr"}, {u"宇文", "yw"},
    {u"公孙", "gs"}, {u"司徒", "st"}, {u"司空", "sk"}, {u"轩辕", "xy"}, {u"端木", "dm"},
    {u"南宫", "ng"}, {u"呼延", "hy"}, {u"独孤", "dg"}, {u"闻人", "wr"}, {u"赫连", "hl"},
    {u"曾", "z"},    {u"单", "s"},    {u"解", "x"},    {u"仇", "q"},    {u"区", "o"},
    {u"查", "z"},    {u"朴", "p"},    {u"覃", "q"},    {u"翟", "z"},    {u"缪", "m"},
    {u"尉", "y"},    {u"盖", "g"},    {u"召", "s"},    {u"乐", "y"},    {u"种", "c"},
    {u"长", "c"},    {u"重", "c"},    {u"秘", "b"},    {u"折", "s"},    {u"员", "y"},
    {u"繁", "p"},    {u"句", "g"},    {u"过", "g"},    {u"谌", "c"},    {u"隗", "w"},
    {u"藏", "z"},    {u"禚", "z"},    {u"阚", "k"},    {u"洗", "x"},    {u"黑", "h"},
};

}  // namespace

char pinyinInitial(char16_t character) {
    return PinyinTable::shipped().character(character);
}

QString pinyinInitials(const QString &name) {
    QString code;
    PinyinTable::shipped().appendInitials(name, code);
    return code;
}

QString personNameInitials(const QString &name) {
    const PinyinTable &table = PinyinTable::shipped();
    // The surname is the first Chinese character: whatever stands before it
    // (a space typed by mistake, a letter) adds nothing anyway.
    qsizetype start = 0;
    while (start < name.size() && !table.character(name[start].unicode())) ++start;
    const QStringView rest = QStringView(name).mid(start);
    QString code;
    for (const Surname &s : kSurnames) {
        const QStringView surname(s.name);
        if (!rest.startsWith(surname)) continue;
        code += QLatin1String(s.code);
        table.appendInitials(rest.mid(surname.size()), code);
        return code;
    }
    // Any other surname is one character read alone: 王行 is not 王 in a word.
    if (rest.isEmpty()) return code;
    code += QLatin1Char(table.character(rest[0].unicode()));
    table.appendInitials(rest.mid(1), code);
    return code;
}
