#pragma once

#include <QString>

class QLineEdit;
class ReceptionWindow;

// What the reception window checks about the visit being recorded before it
// saves it or lets it go: amounts that must be amounts, a dose count that
// must be a count, and a half-recorded visit that must not vanish unasked.
namespace visit_checks {

// The first reason the visit's figures cannot be saved, in the doctor's
// words, or an empty text when they can: 入账金额 and 欠费 empty or a money
// amount (not negative, at most two decimals), no fee, line fee, total,
// received or owed amount past 9 999 999.99 (the box named), 入账金额 and
// 欠费 together not past 合计, a herbal prescription given for a whole
// number of doses from 1 to 99, and every western and herbal line's
// quantity one a doctor could type today (a line from a template or an
// earlier visit of an older file may hold "-1盒" or "适量").
struct Refusal {
    QString message;
    QLineEdit *box = nullptr;  // where the doctor puts it right
};
Refusal amountsRefusal(const ReceptionWindow &window);

// The save's checks of the figures: a refusal is shown, the focus goes to the
// box named and false is returned, with nothing saved and nothing on the
// screen lost. Amounts typed with full-width digits or blanks are written
// back in plain digits, as they will be stored. Less received and owed than
// the fee is a waiver (减免): asked once, 否 the default, which saves nothing.
bool checkAmountsBeforeSave(ReceptionWindow &window);

// A visit is half-recorded once a patient is bound or any line, complaint or
// diagnosis is on the window, while it is being recorded (a reopened visit
// is saved already).
bool hasUnsavedVisit(const ReceptionWindow &window);

// Asked before the window closes with a half-recorded visit; true when the
// window may close.
bool mayDiscardVisit(ReceptionWindow &window);
inline const QString kDiscardQuestion =
    QStringLiteral("本次接诊尚未保存，关闭窗口将丢失已录入的内容。\r\n确定要关闭接诊窗口吗？");

}  // namespace visit_checks
