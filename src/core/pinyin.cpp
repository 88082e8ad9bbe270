#include "core/pinyin.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <QHash>
#include <memory>

#include "core/gb18030.h"

namespace {

// ICU's Han-Latin rules give each character its first listed reading when it
// stands alone, so every character is transliterated on its own (in a word
// the rules would pick the reading of that word).
icu::Transliterator *hanToLatin() {
    static std::unique_ptr<icu::Transliterator> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(
            icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) t.reset();
        return t;
    }();
    return instance.get();
}

bool isHan(char16_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF);
}

// Surnames whose reading differs from the character's common one, and the
// surnames of two characters (whose second character must not start a word
// of its own).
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
    {u"长", "c"},    {u"重", "c"},    {u"秘", "b"},    {u"冼", "x"},    {u"折", "s"},
    {u"员", "y"},    {u"繁", "p"},    {u"能", "n"},    {u"宿", "s"},    {u"句", "g"},
    {u"瞿", "q"},    {u"沈", "s"},    {u"柏", "b"},    {u"薄", "b"},    {u"褚", "c"},
    {u"卜", "b"},    {u"纪", "j"},    {u"过", "g"},    {u"任", "r"},    {u"华", "h"},
    {u"涂", "t"},    {u"谌", "c"},    {u"蕃", "p"},    {u"隗", "w"},    {u"眭", "s"},
};

}  // namespace

QString personNameInitials(const QString &name) {
    for (const Surname &s : kSurnames) {
        const QString surname = QString::fromUtf16(s.name);
        if (name.startsWith(surname))
            return QLatin1String(s.code) + pinyinInitials(name.mid(surname.size()));
    }
    return pinyinInitials(name);
}

char pinyinInitial(char16_t character) {
    if (!isHan(character)) return 0;
    static QHash<char16_t, char> known;
    const auto found = known.constFind(character);
    if (found != known.constEnd()) return *found;
    char initial = 0;
    if (icu::Transliterator *t = hanToLatin()) {
        icu::UnicodeString text(static_cast<UChar>(character));
        t->transliterate(text);
        if (text.length() > 0) {
            const UChar first = text.charAt(0);
            if (first >= u'a' && first <= u'z') initial = char(first);
            if (first >= u'A' && first <= u'Z') initial = char(first - u'A' + u'a');
        }
    }
    known.insert(character, initial);
    return initial;
}

QString pinyinInitials(const QString &name) {
    const QByteArray bytes = gb18030::encode(name);
    QString code;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t c = gb18030::twoByteCharacter(uchar(bytes[i]), uchar(bytes[i + 1]));
        if (const char initial = pinyinInitial(c)) code += QLatin1Char(initial);
    }
    return code;
}
