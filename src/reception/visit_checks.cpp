#include "reception/visit_checks.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "core/money.h"
#include "core/process_values.h"
#include "core/text.h"
#include "core/typed_quantity.h"
#include "reception/herbal_page.h"
#include "reception/item_pages.h"
#include "reception/reception_fees.h"
#include "reception/reception_window.h"
#include "reception/signal_field.h"
#include "reception/western_page.h"
#include "ui/notice.h"

namespace visit_checks {

namespace {

bool emptyOrAmount(const QLineEdit *box) {
    return box->text().trimmed().isEmpty() || typedMoney(box->text()).has_value();
}

// A line that came from a template or an earlier visit (an older file may
// hold "-1盒" or "适量") counts only once its quantity is one: otherwise the
// save would store its fee and move its drug's counter by it.
Refusal lineQuantityRefusal(const QString &page, const QList<QStringList> &lines, bool herbal,
                            QLineEdit *box) {
    for (const QStringList &line : lines) {
        const QString quantity = line.value(3);
        if (herbal ? typedHerbTenths(quantity).has_value() : typedQuantity(quantity).has_value())
            continue;
        return {page + QStringLiteral("中“") + line.value(1) +
                    (herbal ? QStringLiteral("”的用量“") + quantity +
                                  QStringLiteral("”不是0.1到9999之间的克数（最多一位小数）")
                            : QStringLiteral("”的数量“") + quantity +
                                  QStringLiteral("”不是1到9999之间的整数")) +
                    QStringLiteral("，病历未保存。\n请删除这一行后重新添加。"),
                box};
    }
    return {};
}

// A line whose fee is past what a visit stores: the page and the drug or
// item named.
Refusal lineBoundRefusal(const QString &page, const QList<QStringList> &lines, int feeColumn,
                         QLineEdit *box) {
    for (const QStringList &line : lines) {
        const Money fee = Money::fromText(line.value(feeColumn));
        if (!withinVisitBound(fee))
            return {
                visitAmountTooLargeMessage(
                    page + QStringLiteral("中“") + line.value(1) + QStringLiteral("”的费用"), fee),
                box};
    }
    return {};
}

std::optional<Money> typedAmount(const QLineEdit *box) {
    if (box->text().trimmed().isEmpty()) return std::nullopt;
    return typedMoney(box->text());
}

Money windowTotal(const ReceptionWindow &w) {
    return Money::fromText(totalFeeText(w.编辑框西药费->text(), w.编辑框中药费->text(),
                                        w.编辑框检查费->text(), w.编辑框治疗费->text()));
}

}  // namespace

Refusal amountsRefusal(const ReceptionWindow &w) {
    if (!emptyOrAmount(w.编辑框实际收取))
        return {moneyRefusedMessage(QStringLiteral("入账金额")), w.编辑框实际收取};
    if (!emptyOrAmount(w.编辑框欠费))
        return {moneyRefusedMessage(QStringLiteral("欠费")), w.编辑框欠费};
    // No figure of the visit past what it can store, each named by its box.
    const std::pair<const char16_t *, QLineEdit *> boxes[] = {
        {u"西药费", w.编辑框西药费}, {u"中药费", w.编辑框中药费},     {u"检查费", w.编辑框检查费},
        {u"治疗费", w.编辑框治疗费}, {u"入账金额", w.编辑框实际收取}, {u"欠费", w.编辑框欠费}};
    for (const auto &[name, box] : boxes) {
        const Money amount = Money::fromText(box->text());
        if (!withinVisitBound(amount))
            return {visitAmountTooLargeMessage(QString::fromUtf16(name), amount), box};
    }
    const Money total = windowTotal(w);
    if (!withinVisitBound(total))
        return {visitAmountTooLargeMessage(QStringLiteral("合计"), total), w.编辑框合计费};
    // Every line of a page within the bound too, named by its page.
    const auto pageRefusal = [&w](auto *page, const QString &title, int feeColumn,
                                  QLineEdit *feeBox) -> Refusal {
        if (!page) return {};
        return lineBoundRefusal(title, page->lines(), feeColumn, feeBox);
    };
    for (const Refusal &refusal :
         {pageRefusal(w.findChild<WesternPage *>(), QStringLiteral("西药处方"), kWesternFeeColumn,
                      w.编辑框西药费),
          pageRefusal(w.findChild<HerbalPage *>(), QStringLiteral("中药处方"), kHerbFeeColumn,
                      w.编辑框中药费),
          pageRefusal(w.findChild<ExamPage *>(), QStringLiteral("检查项目"), kItemAmountColumn,
                      w.编辑框检查费),
          pageRefusal(w.findChild<TreatmentPage *>(), QStringLiteral("治疗项目"), kItemAmountColumn,
                      w.编辑框治疗费)})
        if (!refusal.message.isEmpty()) return refusal;
    // The dose count and the quantities first: while one of them is wrong
    // the fees leave its lines out, and the total below would be refused
    // for the wrong reason.
    const auto *herbal = w.findChild<HerbalPage *>();
    if (herbal && !herbal->lines().isEmpty() && !typedDoseCount(herbal->doseCount()))
        return {doseCountRefusedMessage(), herbal->编辑框剂次};
    if (const auto *western = w.findChild<WesternPage *>()) {
        Refusal refusal = lineQuantityRefusal(QStringLiteral("西药处方"), western->lines(), false,
                                              western->编辑框药品数量);
        if (!refusal.message.isEmpty()) return refusal;
    }
    if (herbal) {
        Refusal refusal = lineQuantityRefusal(QStringLiteral("中药处方"), herbal->lines(), true,
                                              herbal->编辑框药品数量中药);
        if (!refusal.message.isEmpty()) return refusal;
    }
    // Received and owed never come to more than the fee.
    const std::optional<Money> received = typedAmount(w.编辑框实际收取);
    const Money owed = typedAmount(w.编辑框欠费).value_or(Money());
    if (!splitFee(windowTotal(w), received, owed).fits)
        return {feeSplitRefusedMessage(windowTotal(w), received, owed),
                received ? w.编辑框实际收取 : w.编辑框欠费};
    return {};
}

bool checkAmountsBeforeSave(ReceptionWindow &w) {
    const Refusal refusal = amountsRefusal(w);
    if (!refusal.message.isEmpty()) {
        showNotice(&w, refusal.message, NoticeIcon::Error, NoticeTitle);
        if (refusal.box) {
            // The page that holds the box comes to the front.
            for (int page = 0; page < w.选择夹1->count(); ++page)
                if (w.选择夹1->widget(page)->isAncestorOf(refusal.box))
                    w.选择夹1->setCurrentIndex(page);
            refusal.box->setFocus();
            refusal.box->selectAll();
        }
        return false;
    }
    // "１０" and " 10 " are stored as 10, which every reader of the file
    // (the debt list among them) takes for a number.
    for (QLineEdit *box : {w.编辑框实际收取, w.编辑框欠费}) {
        const QString plain = normalizedNumberText(box->text());
        if (plain != box->text()) box->setText(plain);
    }
    // Less received and owed than the fee: the rest is waived, on the
    // doctor's word, asked once.
    const std::optional<Money> received = typedAmount(w.编辑框实际收取);
    const Money owed = typedAmount(w.编辑框欠费).value_or(Money());
    const FeeSplit split = splitFee(windowTotal(w), received, owed);
    if (split.waived > Money() &&
        !askYesNo(&w, waiverQuestion(windowTotal(w), split.received, owed, split.waived),
                  NoticeIcon::Question, NoticeTitle)) {
        w.编辑框实际收取->setFocus();
        w.编辑框实际收取->selectAll();
        return false;
    }
    return true;
}

bool hasUnsavedVisit(const ReceptionWindow &w) {
    if (!w.按钮保存病历->isEnabled()) return false;  // a saved visit, viewed
    const QString patient = w.编辑框id->text();
    if (!patient.isEmpty() && patient != QStringLiteral("0")) return true;
    for (const QLineEdit *box : {w.编辑框主诉, w.编辑框初步诊断})
        if (!box->text().trimmed().isEmpty()) return true;
    if (const auto *page = w.findChild<WesternPage *>(); page && !page->lines().isEmpty())
        return true;
    if (const auto *page = w.findChild<HerbalPage *>(); page && !page->lines().isEmpty())
        return true;
    for (const ItemPage *page : w.findChildren<ItemPage *>())
        if (!page->lines().isEmpty()) return true;
    return false;
}

bool mayDiscardVisit(ReceptionWindow &w) {
    if (!hasUnsavedVisit(w)) return true;
    return askNotice(&w, kDiscardQuestion, NoticeIcon::Question, NoticeTitle);
}

}  // namespace visit_checks
