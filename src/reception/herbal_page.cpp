#include "reception/herbal_page.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/process_values.h"
#include "core/run_environment.h"
#include "core/typed_quantity.h"
#include "db/clinic_database.h"
#include "reception/allergy_guard.h"
#include "reception/herb_pick_dialog.h"
#include "reception/herb_template_save_dialog.h"
#include "reception/page_support.h"
#include "reception/reception_fees.h"
#include "reception/signal_field.h"
#include "reception/template_store.h"
#include "reception/visit_record.h"
#include "stock/stock_queries.h"
#include "ui/named.h"
#include "ui/notice.h"

namespace {

constexpr int kAmountWidth = 300, kNarrowAmountWidth = 283;
constexpr int kLineCells = 5;
constexpr int kCopyLimitRows = 40;

}  // namespace

using reception::caption;

HerbalPage::HerbalPage(QWidget *parent) : QWidget(parent) {
    caption(this, QStringLiteral("关键字"), 4, 8);
    编辑框药品关键字中药 = named(new QLineEdit(this), QStringLiteral("编辑框药品关键字中药"));
    编辑框药品关键字中药->setGeometry(56, 8, 150, 24);
    按钮查找药品中药 =
        named(new QPushButton(QStringLiteral("查找"), this), QStringLiteral("按钮查找药品中药"));
    按钮查找药品中药->setGeometry(212, 7, 64, 26);
    caption(this, QStringLiteral("药品名称"), 282, 8, 60);
    编辑框药品名称中药 = named(new QLineEdit(this), QStringLiteral("编辑框药品名称中药"));
    编辑框药品名称中药->setGeometry(346, 8, 306, 24);

    caption(this, QStringLiteral("规  格"), 4, 42);
    编辑框药品规格中药 = named(new QLineEdit(this), QStringLiteral("编辑框药品规格中药"));
    编辑框药品规格中药->setGeometry(56, 42, 150, 24);
    caption(this, QStringLiteral("剂  量"), 212, 42, 44);
    编辑框药品数量中药 = named(new QLineEdit(this), QStringLiteral("编辑框药品数量中药"));
    编辑框药品数量中药->setGeometry(260, 42, 60, 24);
    组合框药品单位中药 = named(new QComboBox(this), QStringLiteral("组合框药品单位中药"));
    组合框药品单位中药->setEditable(true);
    组合框药品单位中药->setGeometry(324, 42, 64, 24);
    按钮添加到中药处方 = named(new QPushButton(QStringLiteral("添加到处方"), this),
                               QStringLiteral("按钮添加到中药处方"));
    按钮添加到中药处方->setGeometry(412, 41, 100, 26);
    按钮存为中药经验方 = named(new QPushButton(QStringLiteral("储存为经验方"), this),
                               QStringLiteral("按钮存为中药经验方"));
    按钮存为中药经验方->setGeometry(524, 41, 110, 26);

    高级表格5 = named(new ListGrid(this), QStringLiteral("高级表格5"));
    高级表格5->setColumns({{QString(), 0},
                           {QStringLiteral("药品名称"), 205},
                           {QStringLiteral("规格"), 140},
                           {QStringLiteral("用量"), kAmountWidth},
                           {QStringLiteral("费用"), 0}});
    高级表格5->tableModel()->setAlternateColours(true);

    分组框9 = named(new QGroupBox(this), QStringLiteral("分组框9"));
    caption(分组框9, QStringLiteral("剂  次："), 4, 10, 56);
    编辑框剂次 = named(new QLineEdit(分组框9), QStringLiteral("编辑框剂次"));
    编辑框剂次->setGeometry(62, 10, 50, 24);
    // Whole numbers from 1 to 99; one dose until the doctor says otherwise.
    // Anything else typed stays as typed, shows no fee and is refused at the
    // save.
    编辑框剂次->setValidator(new reception::CountValidator(2, 编辑框剂次, true));
    编辑框剂次->setText(QStringLiteral("1"));
    caption(分组框9, QStringLiteral("用  法："), 116, 10, 56);
    组合框中药用法 = named(new QComboBox(分组框9), QStringLiteral("组合框中药用法"));
    组合框中药用法->setEditable(true);
    组合框中药用法->addItems({QStringLiteral("水煎服 日一剂"), QStringLiteral("水冲服 日一剂")});
    组合框中药用法->setGeometry(174, 10, 150, 24);
    按钮删除中药 =
        named(new QPushButton(QStringLiteral("删除"), 分组框9), QStringLiteral("按钮删除中药"));
    按钮删除中药->setGeometry(350, 8, 90, 28);
    按钮清空中药 =
        named(new QPushButton(QStringLiteral("清空"), 分组框9), QStringLiteral("按钮清空中药"));
    按钮清空中药->setGeometry(448, 8, 90, 28);
    按钮打印处方中药 =
        named(new QPushButton(QStringLiteral("打印"), 分组框9), QStringLiteral("按钮打印处方中药"));
    按钮打印处方中药->setGeometry(546, 8, 90, 28);

    编辑框中药id = named(new SignalField(this), QStringLiteral("编辑框中药id"));
    编辑框中药id->hide();
    编辑框药费中药 = named(new QLineEdit(this), QStringLiteral("编辑框药费中药"));
    编辑框药费中药->hide();
    标签库存提示中药 = named(new QLabel(this), QStringLiteral("标签库存提示中药"));
    标签库存提示中药->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));

    // Enter on the focused search button adds the line under entry (the
    // doctor picks, types the amount and comes back to it); it does not open
    // the picker again. Enter on the focused add button adds as well.
    for (QPushButton *button :
         {按钮删除中药, 按钮清空中药, 按钮打印处方中药, 按钮存为中药经验方, 按钮查找药品中药})
        button->setAutoDefault(false);
    按钮添加到中药处方->setAutoDefault(true);
    按钮查找药品中药->installEventFilter(this);

    connect(按钮查找药品中药, &QPushButton::clicked, this, &HerbalPage::search);
    // Every write loads the herb, the same one again included: a price
    // changed in the catalog meanwhile is taken, and emptying an empty id
    // still empties a hand-typed name.
    connect(编辑框中药id, &SignalField::written, this, &HerbalPage::lookupHerb);
    connect(按钮添加到中药处方, &QPushButton::clicked, this, &HerbalPage::addLine);
    connect(按钮删除中药, &QPushButton::clicked, this, &HerbalPage::deleteLine);
    connect(按钮清空中药, &QPushButton::clicked, this, &HerbalPage::clearLines);
    connect(按钮存为中药经验方, &QPushButton::clicked, this, &HerbalPage::saveAsTemplate);
    connect(编辑框剂次, &QLineEdit::textChanged, this, &HerbalPage::onDoseCountChanged);

    relayout(567);
}

void HerbalPage::relayout(int tabHeight) {
    const int gridHeight = tabHeight - 166;
    高级表格5->setGeometry(4, 76, 652, gridHeight);
    标签库存提示中药->setGeometry(6, 76 + gridHeight + 1, 648, 21);
    // The bottom row stands where the western page's does.
    分组框9->setGeometry(4, tabHeight - 190 + 123, 652, 44);
}

bool HerbalPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == 按钮查找药品中药 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // A viewed visit disables the add button; Enter adds no line then.
            if (按钮添加到中药处方->isEnabled()) addLine();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QList<QStringList> HerbalPage::lines() const {
    return reception::gridLines(高级表格5);
}

QString HerbalPage::doseCount() const {
    return 编辑框剂次->text();
}

void HerbalPage::recalcFee() {
    const QString fee = recalcHerbFee(lines(), 编辑框剂次->text());
    if (feeBox_) feeBox_->setText(fee);
}

void HerbalPage::linesChanged() {
    showingStored_ = false;
    编辑框剂次->setReadOnly(false);
    recalcFee();
}

void HerbalPage::onDoseCountChanged() {
    // A reopened visit keeps the fee it was saved with.
    if (!showingStored_) recalcFee();
    // A viewed visit (adding disabled) was dispensed long ago: no warning.
    if (按钮添加到中药处方->isEnabled()) showStockWarnings();
}

void HerbalPage::resetDoseCount() {
    编辑框剂次->setText(QStringLiteral("1"));
}

void HerbalPage::search() {
    HerbPickDialog dialog(编辑框药品关键字中药->text(), 编辑框中药id, this);
    dialog.exec();
    编辑框药品数量中药->setFocus();
}

void HerbalPage::lookupHerb(const QString &idText) {
    const reception::DrugRow drug(idText);
    // A drug that could not be read is said so; its boxes are emptied all
    // the same, so that no line joins this id to another drug's name.
    if (!drug.failure().isEmpty()) reportReadFailure(this, drug.failure());
    编辑框药品名称中药->setText(drug.value(u"商品名"));
    编辑框药品规格中药->setText(drug.value(u"规格"));
    组合框药品单位中药->setEditText(drug.value(u"单位"));
    编辑框药费中药->setText(drug.value(u"价格"));
    pickedName_ = drug.value(u"商品名");
    // An emptied id (after a line is added, at the reset) leaves the focus
    // where it is.
    if (!idText.isEmpty()) 编辑框药品数量中药->setFocus();
}

void HerbalPage::narrowAmountColumnIfNeeded() {
    const int height = reception::hostHeight(this), rows = 高级表格5->rowCountWithTitle();
    if ((height <= 800 && rows >= 15) || (height > 800 && rows >= 18))
        高级表格5->setGridColumnWidth(3, kNarrowAmountWidth);
}

void HerbalPage::addLine() {
    if (编辑框药品名称中药->text().isEmpty() || 编辑框药品数量中药->text().isEmpty()) return;
    // The weight of one dose counts only once it is a weight: grams with at
    // most one decimal, from 0.1 to 9 999.
    // A separator sign is told as such, before the quantity is read.
    if (templates::hasSeparatorSign(编辑框药品数量中药->text())) {
        showNotice(this, templates::separatorSignMessage(), NoticeIcon::Error, NoticeTitle);
        return;
    }
    const std::optional<qint64> tenths = typedHerbTenths(编辑框药品数量中药->text());
    if (!tenths) {
        showNotice(this, herbQuantityRefusedMessage(), NoticeIcon::Error, NoticeTitle);
        编辑框药品数量中药->setFocus();
        编辑框药品数量中药->selectAll();
        return;
    }
    // The picked herb, its name perhaps followed by a note ("黄芪(先煎)"),
    // keeps its id and price; a name typed in its place is a herb of the
    // doctor's own, to which neither belongs.
    const bool picked = !编辑框中药id->text().isEmpty() &&
                        visit_record::namesPickedDrug(pickedName_, 编辑框药品名称中药->text());
    const FineAmount doseFee = picked ? herbLineFee(编辑框药费中药->text(), *tenths) : FineAmount();
    if (!withinVisitBound(doseFee.roundedToCent())) {
        showNotice(this, lineAmountTooLargeMessage(doseFee.roundedToCent()), NoticeIcon::Error,
                   NoticeTitle);
        编辑框药品数量中药->setFocus();
        编辑框药品数量中药->selectAll();
        return;
    }
    const QString fee = doseFee.plainText();
    const QStringList cells = {picked ? 编辑框中药id->text() : QString(),
                               编辑框药品名称中药->text(), 编辑框药品规格中药->text(),
                               tenthsText(*tenths) + 组合框药品单位中药->currentText(), fee};
    // Name and specification may be typed by hand; the stored prescription
    // separates cells and lines by these signs.
    if (templates::linesHaveSeparatorSign({cells, {编辑框药品数量中药->text()}})) {
        showNotice(this, templates::separatorSignMessage(), NoticeIcon::Error, NoticeTitle);
        return;
    }
    if (!allergy_guard::allowLine(this, 编辑框药品名称中药->text())) return;
    const int row = 高级表格5->rowCountWithTitle();
    高级表格5->setRowCountWithTitle(row + 1);
    narrowAmountColumnIfNeeded();
    for (int column = 0; column < kLineCells; ++column)
        高级表格5->setText(row, column, cells[column]);
    linesChanged();
    // Every short herb of the page, not only the one just added.
    showStockWarnings();
    编辑框药品关键字中药->clear();
    编辑框中药id->write(QString());  // empties the herb's boxes, a typed name too
    编辑框药品数量中药->clear();
    编辑框药品关键字中药->setFocus();
}

void HerbalPage::deleteLine() {
    if (高级表格5->rowCountWithTitle() <= 1) return;
    const int row = 高级表格5->cursorRow();
    if (row < 1) return;  // no line chosen: nothing changes, a viewed visit's fee neither
    高级表格5->tableModel()->removeDataRow(row - 1);
    linesChanged();
    // The warning of a deleted line goes with it; what stays is warned of.
    showStockWarnings();
}

void HerbalPage::showStockWarnings() {
    标签库存提示中药->setText(stock::pageWarnings(lines(), true, doseCount(), clinicNow().date()));
    标签库存提示中药->setToolTip(标签库存提示中药->text());
}

void HerbalPage::clearLines() {
    标签库存提示中药->clear();
    标签库存提示中药->setToolTip(QString());
    高级表格5->setRowCountWithTitle(1);
    linesChanged();
}

void HerbalPage::showStored(const QList<QStringList> &lines, const QString &doses,
                            const QString &usage, const QString &storedFee) {
    // The visit as saved: its fee stays what was billed, even where its
    // lines (or a dose count an older file holds) would come to another sum.
    showingStored_ = true;
    编辑框剂次->setText(doses);
    编辑框剂次->setReadOnly(true);
    组合框中药用法->setCurrentText(usage);
    高级表格5->setRowCountWithTitle(1);
    for (const QStringList &line : lines) {
        reception::appendGridLine(高级表格5, line);
        narrowAmountColumnIfNeeded();
    }
    if (feeBox_) feeBox_->setText(storedFee);
}

bool HerbalPage::appendCopiedLines(const QList<QStringList> &lines, const QString &usage,
                                   const QString &doses) {
    for (const QStringList &line : lines) {
        if (高级表格5->rowCountWithTitle() > kCopyLimitRows) {
            showNotice(this, QStringLiteral("门诊中西成药处方最多可以开40种药物，已达上限"),
                       NoticeIcon::Error, NoticeTitle);
            linesChanged();
            return false;
        }
        reception::appendGridLine(高级表格5, line);
        narrowAmountColumnIfNeeded();
    }
    组合框中药用法->setEditText(usage);
    // An older visit without a valid count of doses comes over as one dose.
    const std::optional<qint64> count = typedDoseCount(doses);
    编辑框剂次->setText(count ? QString::number(*count) : QStringLiteral("1"));
    linesChanged();
    // Copied lines are added lines: their stock is warned of as well.
    showStockWarnings();
    return true;
}

void HerbalPage::applyTemplate(qint64 templateId) {
    const templates::Template stored = templates::readTemplate(templates::Kind::Herbal, templateId);
    if (!stored.found) return;
    appendCopiedLines(stored.lines, stored.usage);
}

void HerbalPage::saveAsTemplate() {
    // A template is one dose: its 金额 is the one-dose sum, whatever the
    // number of doses of the visit at hand.
    const QList<QStringList> current = lines();
    HerbTemplateSaveDialog dialog(current, herbLineSum(current).roundedToCent().text(),
                                  组合框中药用法->currentText(), this);
    if (dialog.exec() == QDialog::Accepted && templateList_)
        reception::fillRightList(templateList_, templateLabel_, reception::kHerbalPage);
}
