#pragma once

#include <QByteArray>
#include <QString>

// The database file holds every text as GB18030 bytes: byte-identical to GBK
// for every GBK character, and able to keep a character GBK lacks.
namespace gb18030 {

QByteArray encode(const QString &text);
QString decode(const char *bytes, qsizetype length);
inline QString decode(const QByteArray &bytes) {
    return decode(bytes.constData(), bytes.size());
}
// Decodes onto the end of to: a cell joined of two stored ones (an age and
// its unit) is built in one piece instead of two texts and their sum.
void appendDecoded(QString &to, const char *bytes, qsizetype length);

// The text of a file a person may have saved in either encoding (Notepad on
// a Chinese Windows writes GBK): UTF-8 when the bytes are valid UTF-8 (a
// leading byte-order mark dropped), GB18030 otherwise.
QString decodeTextFile(const QByteArray &bytes);

// The character of one two-byte GBK code, or 0 when the pair is not one.
char16_t twoByteCharacter(unsigned char lead, unsigned char trail);

}  // namespace gb18030
