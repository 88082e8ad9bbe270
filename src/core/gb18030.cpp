#include "core/gb18030.h"

#include <unicode/ucnv.h>

#include <QStringDecoder>
#include <array>
#include <memory>
#include <mutex>

namespace gb18030 {
namespace {

// One ICU converter for the life of the process: opening one costs far more
// than a conversion, and everything runs on the user-interface thread.
UConverter *converter() {
    static UConverter *instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        UConverter *c = ucnv_open("GB18030", &status);
        if (U_FAILURE(status)) qFatal("The GB18030 converter is not available");
        return c;
    }();
    return instance;
}

// Lists are decoded cell by cell, so the two-byte codes (every GBK character)
// go through a table built once from ICU; only the rare four-byte codes and
// broken bytes go through the converter itself.
constexpr int kLeadCount = 0xFE - 0x81 + 1;
constexpr int kTrailCount = 0xFE - 0x40 + 1;

const std::array<char16_t, kLeadCount * kTrailCount> &twoByteTable() {
    static const auto table = [] {
        auto t = std::make_unique<std::array<char16_t, kLeadCount * kTrailCount>>();
        t->fill(0);
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F) continue;
                const char pair[2] = {char(lead), char(trail)};
                UChar out[4];
                UErrorCode status = U_ZERO_ERROR;
                ucnv_reset(converter());
                const int32_t n = ucnv_toUChars(converter(), out, 4, pair, 2, &status);
                if (U_SUCCESS(status) && n == 1 && out[0] != 0xFFFD && out[0] != 0x1A)
                    (*t)[(lead - 0x81) * kTrailCount + (trail - 0x40)] = out[0];
            }
        }
        return t;
    }();
    return *table;
}

QString decodeWithConverter(const char *bytes, qsizetype length) {
    QString result(length + 1, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(converter());
    const int32_t n = ucnv_toUChars(converter(), reinterpret_cast<UChar *>(result.data()),
                                    int32_t(result.size()), bytes, int32_t(length), &status);
    if (U_FAILURE(status)) return {};
    result.truncate(n);
    return result;
}

}  // namespace

char16_t twoByteCharacter(unsigned char lead, unsigned char trail) {
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE || trail == 0x7F) return 0;
    return twoByteTable()[(lead - 0x81) * kTrailCount + (trail - 0x40)];
}

namespace {

// The characters of bytes written to out (room for length of them); -1 when
// a four-byte code or a broken byte needs the converter.
qsizetype decodeTwoByte(const char *bytes, qsizetype length, char16_t *out) {
    qsizetype written = 0;
    const auto *in = reinterpret_cast<const unsigned char *>(bytes);
    for (qsizetype i = 0; i < length;) {
        const unsigned char b = in[i];
        if (b < 0x80) {
            out[written++] = b;
            ++i;
            continue;
        }
        const char16_t c = i + 1 < length ? twoByteCharacter(b, in[i + 1]) : 0;
        if (c == 0) return -1;
        out[written++] = c;
        i += 2;
    }
    return written;
}

}  // namespace

QString decode(const char *bytes, qsizetype length) {
    QString result(length, Qt::Uninitialized);
    const qsizetype written =
        decodeTwoByte(bytes, length, reinterpret_cast<char16_t *>(result.data()));
    if (written < 0) return decodeWithConverter(bytes, length);
    result.truncate(written);
    return result;
}

void appendDecoded(QString &to, const char *bytes, qsizetype length) {
    const qsizetype start = to.size();
    to.resize(start + length);
    const qsizetype written =
        decodeTwoByte(bytes, length, reinterpret_cast<char16_t *>(to.data()) + start);
    if (written < 0) {
        to.truncate(start);
        to += decodeWithConverter(bytes, length);
        return;
    }
    to.truncate(start + written);
}

QByteArray encode(const QString &text) {
    bool ascii = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) return text.toLatin1();
    QByteArray result(text.size() * 4 + 4, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(converter());
    const int32_t n = ucnv_fromUChars(converter(), result.data(), int32_t(result.size()),
                                      reinterpret_cast<const UChar *>(text.utf16()),
                                      int32_t(text.size()), &status);
    if (U_FAILURE(status)) return {};
    result.truncate(n);
    return result;
}

QString decodeTextFile(const QByteArray &bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError()) return decode(bytes);
    if (text.startsWith(QChar(0xfeff))) text.remove(0, 1);
    return text;
}

}  // namespace gb18030
