#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <string>
#include <unordered_map>
#include <vector>

// The initials a doctor types for Chinese text: one letter for a character
// on its own, and the initials of whole words where a word reads a character
// otherwise than it reads alone (丹参 ds, though 参 alone is c).
//
// Text form, UTF-8, one entry a line, '#' starts a comment line:
//   "a<TAB>阿啊…"   the characters whose own initial is that letter
//   "丹参<TAB>ds"   a word and its initials, one letter a character
class PinyinTable {
  public:
    PinyinTable();

    // The table shipped with the program (src/core/pinyin_table.txt) with
    // the herbs of src/core/pinyin_herbs.txt added, read once on first use.
    static const PinyinTable &shipped();

    static PinyinTable fromText(const QByteArray &text);
    QByteArray toText() const;

    // The initial of a character on its own, 0 when it has none.
    char character(char16_t c) const { return characters_[c]; }
    void setCharacter(char16_t c, char initial) { characters_[c] = initial; }

    // A word of two characters or more and its initials, as many letters as
    // the word has characters.
    void addWord(const std::u16string &word, const std::string &initials);
    std::size_t wordCount() const { return words_.size(); }

    // Adds words spelled out in pinyin, one a line: "人参<TAB>rén shēn", one
    // syllable a character, tone marks optional; '#' starts a comment line.
    // A word added so replaces the table's own reading of it. Returns the
    // lines it could not read, adding nothing of them: a name of one
    // character, a character without an initial, a syllable that is not
    // pinyin, or not one syllable a character.
    QStringList addSpelledWords(const QByteArray &text);

    // Appends the initials of text: at each character the longest known word
    // that starts there, else the character's own initial. Characters with
    // no initial (Latin letters, digits, symbols) add nothing and end a word.
    void appendInitials(QStringView text, QString &code) const;

  private:
    std::vector<char> characters_;
    // The length of the longest word starting with each character (0: none).
    std::vector<unsigned char> longestWord_;
    std::unordered_map<std::u16string, std::string> words_;
};

// The initial GBK itself gives a character of its first level (B0A1-D7F9),
// which is ordered by the character's common reading; 0 for any other.
char gbkLevelOneInitial(char16_t c);
