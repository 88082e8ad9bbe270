#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// Quantities as a doctor types them into a prescription or item line, checked
// before they count: a line's fee and a drug's dispensed counter are only
// ever worked out from a quantity that passed here. Blanks and full-width
// digits are read as everywhere (normalizedNumberText).

// The largest quantity of one line.
constexpr qint64 kMaxLineQuantity = 9999;

// A western or item quantity: a whole number from 1 to 9 999 ("2" and "2盒"
// give 2, since a unit may follow the number; "0", "-1", "2.5", "abc",
// "1,000", "1/2", "99999999999999999999" give none).
std::optional<qint64> typedQuantity(const QString &text);

// A herbal weight in grams, with at most one decimal, from 0.1 to 9 999, as
// tenths of a gram ("10" gives 100, "2.5g" gives 25).
std::optional<qint64> typedHerbTenths(const QString &text);

// Tenths of a gram as plain number text: 100 gives "10", 25 gives "2.5".
QString tenthsText(qint64 tenths);

// The messages that refuse a quantity or an amount.
QString quantityRefusedMessage();
QString herbQuantityRefusedMessage();
QString moneyRefusedMessage(const QString &what);
