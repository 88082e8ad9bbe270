#pragma once

#include <QString>

// The pinyin code of a name: the lower-case initial of the first reading of
// each Chinese character. The name's GB18030 bytes are taken two at a time
// from the start; a pair that is not one Chinese character of GBK (a Latin
// letter with its neighbour, a digit, half of a four-byte code) adds nothing,
// and a trailing odd byte is ignored.
QString pinyinInitials(const QString &name);

// The pinyin code of a person's name: the first character, or a surname of
// two characters, read as a surname (曾 z, 单 s, 尉迟 yc), the rest as
// pinyinInitials reads it.
QString personNameInitials(const QString &name);

// The lower-case initial of the first pinyin reading of one character, or
// 0 when it has none.
char pinyinInitial(char16_t character);
