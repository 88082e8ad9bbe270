#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// An amount of money in whole cents (分), 64 bits: sums, products and texts
// are exact, so 0.1 + 0.2 is 0.30 and 999999.99 stays 999999.99. Every fee,
// payment and debt goes through this type from the box to the file to the
// paper; no amount is ever held or summed as a binary fraction.
class Money {
  public:
    constexpr Money() = default;
    static constexpr Money fromCents(qint64 cents) { return Money(cents); }

    // The largest whole part read, in yuan: a slip of the hand in a stored
    // fee ("1e30", a pasted account number) is held there rather than
    // wrapping, and a sum of thousands of such fees, or one price in
    // millionths of a yuan, still fits in 64 bits.
    static constexpr qint64 kLargestWhole = 1'000'000'000'000;

    // The amount a stored or shown text begins with, as a person reads it:
    // blanks skipped, full-width digits read as ASCII, rounded half away from
    // zero to the cent. A text without a number ("*", "", "abc") is 0; older
    // files may hold any of these in a fee column.
    static Money fromText(const QString &text);

    qint64 cents() const { return cents_; }
    bool isZero() const { return cents_ == 0; }

    // Exactly two decimals, no grouping: "12.30", "-0.50", "0.00".
    QString text() const;
    // The plain number text of a line fee: no trailing zeros ("5", "12.5",
    // "0.13").
    QString plainText() const;

    // A unit price as the catalog holds it times a quantity in tenths (a
    // herbal weight with one decimal is 10 × grams; a whole count is 10 ×
    // the count), rounded half away from zero to the cent once, at the end:
    // a price of an older catalog with more than two decimals ("0.035" a
    // gram) counts in full. A text without a number is 0.
    static Money priceTimesTenths(const QString &priceText, qint64 tenths);
    // The amount a text begins with in millionths of a yuan, exactly to the
    // sixth decimal (rounded half away from zero past it): a catalog price
    // of 0.035 is 35 000. A text without a number is 0.
    static qint64 millionthsOf(const QString &text);
    // An amount in millionths rounded half away from zero to the cent.
    static Money fromMillionths(qint64 millionths);

    Money operator+(Money other) const { return Money(cents_ + other.cents_); }
    Money operator-(Money other) const { return Money(cents_ - other.cents_); }
    Money operator*(qint64 count) const { return Money(cents_ * count); }
    Money &operator+=(Money other) {
        cents_ += other.cents_;
        return *this;
    }
    bool operator==(Money other) const { return cents_ == other.cents_; }
    bool operator!=(Money other) const { return cents_ != other.cents_; }
    bool operator<(Money other) const { return cents_ < other.cents_; }
    bool operator>(Money other) const { return cents_ > other.cents_; }

  private:
    explicit constexpr Money(qint64 cents) : cents_(cents) {}
    qint64 cents_ = 0;
};

// The largest amount a box accepts: what fits a numeric(12,2) column.
constexpr qint64 kMaxMoneyCents = 999999999999LL;

// A money amount as typed into a box that must hold one (a payment, a debt,
// a price): blanks and full-width digits as everywhere, then digits with at
// most two decimals, not negative, at most kMaxMoneyCents. Anything else
// ("5元", "abc", "-1", "1.234", "") gives no value.
std::optional<Money> typedMoney(const QString &text);
