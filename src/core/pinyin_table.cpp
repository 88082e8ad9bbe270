#include "core/pinyin_table.h"

#include <QFile>
#include <algorithm>

#include "core/gb18030.h"

namespace {

// The first code of each initial's run in GBK's first level; the level ends
// at D7F9. No syllable begins with i, u or v.
struct LetterStart {
    unsigned short code;
    char letter;
};
constexpr LetterStart kLevelOne[] = {
    {0xB0A1, 'a'}, {0xB0C5, 'b'}, {0xB2C1, 'c'}, {0xB4EE, 'd'}, {0xB6EA, 'e'}, {0xB7A2, 'f'},
    {0xB8C1, 'g'}, {0xB9FE, 'h'}, {0xBBF7, 'j'}, {0xBFA6, 'k'}, {0xC0AC, 'l'}, {0xC2E8, 'm'},
    {0xC4C3, 'n'}, {0xC5B6, 'o'}, {0xC5BE, 'p'}, {0xC6DA, 'q'}, {0xC8BB, 'r'}, {0xC8F6, 's'},
    {0xCBFA, 't'}, {0xCDDA, 'w'}, {0xCEF4, 'x'}, {0xD1B9, 'y'}, {0xD4D1, 'z'},
};
constexpr unsigned short kLevelOneEnd = 0xD7F9;

bool isAsciiLetter(char c) {
    return c >= 'a' && c <= 'z';
}

// The initial of one pinyin syllable ("shēn" s, "ē" e), or 0 when the text
// is not one: nothing but letters once the tone marks (and ü's dots) are
// taken off, and no syllable starts with i, u or ü.
char syllableInitial(QStringView syllable) {
    const QString decomposed =
        syllable.toString().toLower().normalized(QString::NormalizationForm_D);
    char first = 0;
    for (const QChar c : decomposed) {
        if (c.isMark()) continue;
        if (c.unicode() > 0x7F || !isAsciiLetter(char(c.unicode()))) return 0;
        if (!first) first = char(c.unicode());
    }
    return first == 'i' || first == 'u' || first == 'v' ? 0 : first;
}

QByteArray resourceText(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

char gbkLevelOneInitial(char16_t c) {
    if (c < 0x4E00 || c > 0x9FFF) return 0;
    const QByteArray bytes = gb18030::encode(QString(QChar(c)));
    if (bytes.size() != 2) return 0;
    const unsigned code = uchar(bytes[0]) << 8 | uchar(bytes[1]);
    // GBK's own additions share the lead bytes but have trail bytes below A1.
    if (code < kLevelOne[0].code || code > kLevelOneEnd || (code & 0xFF) < 0xA1) return 0;
    char letter = 0;
    for (const LetterStart &start : kLevelOne)
        if (code >= start.code) letter = start.letter;
    return letter;
}

PinyinTable::PinyinTable() : characters_(0x10000, 0), longestWord_(0x10000, 0) {}

void PinyinTable::addWord(const std::u16string &word, const std::string &initials) {
    if (word.size() < 2 || word.size() > 255 || initials.size() != word.size()) return;
    words_[word] = initials;
    unsigned char &longest = longestWord_[word.front()];
    longest = std::max(longest, static_cast<unsigned char>(word.size()));
}

void PinyinTable::appendInitials(QStringView text, QString &code) const {
    const qsizetype n = text.size();
    std::u16string probe;
    for (qsizetype i = 0; i < n;) {
        const char16_t c = text[i].unicode();
        qsizetype length = std::min<qsizetype>(longestWord_[c], n - i);
        for (; length >= 2; --length) {
            probe.assign(reinterpret_cast<const char16_t *>(text.utf16()) + i, length);
            const auto found = words_.find(probe);
            if (found == words_.end()) continue;
            code += QLatin1String(found->second.data(), qsizetype(found->second.size()));
            break;
        }
        if (length >= 2) {
            i += length;
            continue;
        }
        if (const char initial = characters_[c]) code += QLatin1Char(initial);
        ++i;
    }
}

PinyinTable PinyinTable::fromText(const QByteArray &text) {
    PinyinTable table;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0) end = text.size();
        const QByteArray line = text.mid(start, end - start);
        start = end + 1;
        const qsizetype tab = line.indexOf('\t');
        if (line.startsWith('#') || tab < 0) continue;
        const QString key = QString::fromUtf8(line.constData(), tab);
        const QByteArray value = line.mid(tab + 1);
        if (tab == 1 && isAsciiLetter(line[0])) {
            for (const QChar c : QString::fromUtf8(value)) table.characters_[c.unicode()] = line[0];
        } else if (!value.isEmpty() && std::all_of(value.begin(), value.end(), isAsciiLetter)) {
            table.addWord(key.toStdU16String(), value.toStdString());
        }
    }
    return table;
}

QStringList PinyinTable::addSpelledWords(const QByteArray &text) {
    QStringList refused;
    for (const QString &line : QString::fromUtf8(text).split(u'\n')) {
        const QString entry = line.trimmed();
        if (entry.isEmpty() || entry.startsWith(u'#')) continue;
        const qsizetype tab = entry.indexOf(u'\t');
        const QString word = entry.left(tab).trimmed();
        const QStringList syllables =
            tab < 0 ? QStringList() : entry.mid(tab + 1).split(u' ', Qt::SkipEmptyParts);
        std::string initials;
        for (const QString &syllable : syllables) {
            const char initial = syllableInitial(syllable);
            if (!initial) break;
            initials += initial;
        }
        const bool readable = std::all_of(word.begin(), word.end(),
                                          [&](QChar c) { return characters_[c.unicode()] != 0; });
        if (word.size() < 2 || !readable || syllables.size() != word.size() ||
            initials.size() != std::size_t(word.size())) {
            refused << line;
            continue;
        }
        addWord(word.toStdU16String(), initials);
    }
    return refused;
}

QByteArray PinyinTable::toText() const {
    QByteArray text;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        QString characters;
        for (int c = 0; c < 0x10000; ++c)
            if (characters_[c] == letter) characters += QChar(char16_t(c));
        if (characters.isEmpty()) continue;
        text += letter;
        text += '\t';
        text += characters.toUtf8();
        text += '\n';
    }
    std::vector<std::pair<std::u16string, std::string>> sorted(words_.begin(), words_.end());
    std::sort(sorted.begin(), sorted.end());
    for (const auto &[word, initials] : sorted) {
        text += QString::fromStdU16String(word).toUtf8();
        text += '\t';
        text += QByteArray::fromStdString(initials);
        text += '\n';
    }
    return text;
}

const PinyinTable &PinyinTable::shipped() {
    static const PinyinTable table = [] {
        PinyinTable read = fromText(resourceText(QStringLiteral(":/pinyin/pinyin_table.txt")));
        read.addSpelledWords(resourceText(QStringLiteral(":/pinyin/pinyin_herbs.txt")));
        return read;
    }();
    return table;
}
