#pragma once

#include <QString>

// The pinyin code of a name: the lower-case initials a doctor types for it.
// The name is read character by character and split into the longest words
// the program's dictionary and its list of herbs know (丹参 ds, 白术 bz,
// 枳壳 zq, 长大 zd); a character outside every word gives the initial of its
// common reading. A character that is not a Chinese character of GBK (a Latin
// letter, a digit, a symbol, a character only GB18030's four-byte codes hold)
// adds nothing and ends the word before it: 维生素C片 is wssp, 张3 is z.
QString pinyinInitials(const QString &name);

// The pinyin code of a person's name: the first character, or a surname of
// two characters, read as a surname (曾 z, 单 s, 尉迟 yc) and never as the
// start of a word, the rest as pinyinInitials reads it.
QString personNameInitials(const QString &name);

// The lower-case initial of the common reading of one character, or 0 when
// it has none.
char pinyinInitial(char16_t character);
