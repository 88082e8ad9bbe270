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

}  // namespace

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
