#include "reception/western_page.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/process_values.h"
#include "core/run_environment.h"
#include "core/typed_quantity.h"
#include "db/clinic_database.h"
#include "reception/allergy_guard.h"
#include "reception/drug_pick_dialog.h"
#include "reception/page_support.h"
#include "reception/reception_fees.h"
#include "reception/signal_field.h"
#include "reception/template_store.h"
#include "reception/visit_record.h"
#include "reception/western_template_add_dialog.h"
#include "stock/stock_queries.h"
#include "ui/named.h"
#include "ui/notice.h"

namespace {

constexpr int kNameWidth = 185, kNarrowNameWidth = 169;
constexpr int kLineCells = 7;
constexpr int kCopyLimitRows = 17;

}  // namespace

using reception::caption;

WesternPage::WesternPage(QWidget *parent) : QWidget(parent) {
    caption(this, QStringLiteral("关键字"), 4, 8);
    编辑框药品关键字 = named(new QLineEdit(this), QStringLiteral("编辑框药品关键字"));
    编辑框药品关键字->setGeometry(56, 8, 150, 24);
    按钮查找药品 =
        named(new QPushButton(QStringLiteral("查找"), this), QStringLiteral("按钮查找药品"));
    按钮查找药品->setGeometry(212, 7, 64, 26);
    caption(this, QStringLiteral("药品名称"), 282, 8, 60);
    编辑框药品名称 = named(new QLineEdit(this), QStringLiteral("编辑框药品名称"));
    编辑框药品名称->setGeometry(346, 8, 306, 24);

    caption(this, QStringLiteral("规  格"), 4, 42);
    编辑框药品规格 = named(new QLineEdit(this), QStringLiteral("编辑框药品规格"));
    编辑框药品规格->setGeometry(56, 42, 150, 24);
    编辑框药品规格->setReadOnly(true);
    caption(this, QStringLiteral("数  量"), 212, 42, 44);
    编辑框药品数量 = named(new QLineEdit(this), QStringLiteral("编辑框药品数量"));
    编辑框药品数量->setGeometry(260, 42, 60, 24);
    组合框药品单位 = named(new QComboBox(this), QStringLiteral("组合框药品单位"));
    组合框药品单位->setEditable(true);
    组合框药品单位->addItems(
        {QStringLiteral("片"), QStringLiteral("盒"), QStringLiteral("包"), QStringLiteral("板")});
    组合框药品单位->setGeometry(324, 42, 64, 24);
    caption(this, QStringLiteral("剂  量"), 392, 42, 44);
    编辑框药品剂量 = named(new QLineEdit(this), QStringLiteral("编辑框药品剂量"));
    编辑框药品剂量->setGeometry(440, 42, 60, 24);
    组合框药品剂量单位 = named(new QComboBox(this), QStringLiteral("组合框药品剂量单位"));
    组合框药品剂量单位->setEditable(true);
    组合框药品剂量单位->addItems(
        {QStringLiteral("g"), QStringLiteral("mg"), QStringLiteral("ml"), QStringLiteral("片")});
    组合框药品剂量单位->setGeometry(504, 42, 64, 24);

    caption(this, QStringLiteral("用  法"), 4, 76);
    组合框药品用法 = named(new QComboBox(this), QStringLiteral("组合框药品用法"));
    组合框药品用法->setEditable(true);
    组合框药品用法->addItems({QStringLiteral("口服 日三次"), QStringLiteral("静脉滴注 日一次"),
                              QStringLiteral("入液静点"), QStringLiteral("肌肉注射 日一次")});
    组合框药品用法->setGeometry(56, 76, 220, 24);
    按钮添加到处方 = named(new QPushButton(QStringLiteral("添加到处方"), this),
                           QStringLiteral("按钮添加到处方"));
    按钮添加到处方->setGeometry(300, 75, 100, 26);
    按钮储存为经验方 = named(new QPushButton(QStringLiteral("储存为经验方"), this),
                             QStringLiteral("按钮储存为经验方"));
    按钮储存为经验方->setGeometry(412, 75, 110, 26);

    高级表格2 = named(new ListGrid(this), QStringLiteral("高级表格2"));
    高级表格2->setColumns({{QString(), 0},
                           {QStringLiteral("药品名称"), kNameWidth},
                           {QStringLiteral("规格"), 140},
                           {QStringLiteral("数量"), 70},
                           {QStringLiteral("用量"), 70},
                           {QStringLiteral("用法"), 180},
                           {QStringLiteral("费用"), 0}});
    高级表格2->tableModel()->setAlternateColours(true);

    分组框8 = named(new QGroupBox(this), QStringLiteral("分组框8"));
    按钮删除 = named(new QPushButton(QStringLiteral("删除"), 分组框8), QStringLiteral("按钮删除"));
    按钮删除->setGeometry(330, 8, 90, 28);
    按钮清空 = named(new QPushButton(QStringLiteral("清空"), 分组框8), QStringLiteral("按钮清空"));
    按钮清空->setGeometry(430, 8, 90, 28);
    按钮打印处方 =
        named(new QPushButton(QStringLiteral("打印"), 分组框8), QStringLiteral("按钮打印处方"));
    按钮打印处方->setGeometry(530, 8, 90, 28);
    标签库存提示 = named(new QLabel(分组框8), QStringLiteral("标签库存提示"));
    标签库存提示->setGeometry(6, 2, 318, 40);
    标签库存提示->setWordWrap(true);
    标签库存提示->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));

    编辑框药品id = named(new SignalField(this), QStringLiteral("编辑框药品id"));
    编辑框药品id->hide();
    编辑框药费 = named(new QLineEdit(this), QStringLiteral("编辑框药费"));
    编辑框药费->hide();

    // While the search or the add button has the focus, Enter presses it, as
    // the window's default button would; the other buttons take no Enter.
    for (QPushButton *button : {按钮删除, 按钮清空, 按钮打印处方, 按钮储存为经验方})
        button->setAutoDefault(false);
    按钮查找药品->setAutoDefault(true);
    按钮添加到处方->setAutoDefault(true);

    connect(按钮查找药品, &QPushButton::clicked, this, &WesternPage::search);
    connect(编辑框药品关键字, &QLineEdit::returnPressed, this, &WesternPage::search);
    // Every write loads the drug, the same one again included, so that a
    // price changed in the catalog meanwhile is taken.
    connect(编辑框药品id, &SignalField::written, this, &WesternPage::lookupDrug);
    connect(按钮添加到处方, &QPushButton::clicked, this, &WesternPage::addLine);
    connect(按钮删除, &QPushButton::clicked, this, &WesternPage::deleteLine);
    connect(按钮清空, &QPushButton::clicked, this, &WesternPage::clearLines);
    connect(按钮储存为经验方, &QPushButton::clicked, this, &WesternPage::saveAsTemplate);

    relayout(567);
}

void WesternPage::relayout(int tabHeight) {
    const int gridHeight = tabHeight - 190;
    高级表格2->setGeometry(4, 110, 652, gridHeight);
    分组框8->setGeometry(4, gridHeight + 123, 652, 44);
}

QList<QStringList> WesternPage::lines() const {
    return reception::gridLines(高级表格2);
}

void WesternPage::recalcFee() {
    const QString fee = recalcWesternFee(lines());
    if (feeBox_) feeBox_->setText(fee);
}

void WesternPage::search() {
    DrugPickDialog dialog(编辑框药品关键字->text(), 编辑框药品id, this);
    dialog.exec();
    编辑框药品数量->setFocus();
}

void WesternPage::lookupDrug(const QString &idText) {
    const reception::DrugRow drug(idText);
    // A drug that could not be read is said so; its boxes are emptied all
    // the same, so that no line joins this id to another drug's name.
    if (!drug.failure().isEmpty()) reportReadFailure(this, drug.failure());
    编辑框药品名称->setText(drug.value(u"商品名"));
    编辑框药品规格->setText(drug.value(u"规格"));
    组合框药品单位->setEditText(drug.value(u"单位"));
    编辑框药品剂量->setText(drug.value(u"常用剂量"));
    组合框药品剂量单位->setEditText(drug.value(u"剂量单位"));
    组合框药品用法->setEditText(drug.value(u"用法"));
    编辑框药费->setText(drug.value(u"价格"));
    pickedName_ = drug.value(u"商品名");
    // An emptied id (after a line is added, at the reset) leaves the focus
    // where it is.
    if (!idText.isEmpty()) 编辑框药品数量->setFocus();
}

void WesternPage::narrowNameColumnIfNeeded() {
    // Room for the vertical scroll bar once the rows no longer fit.
    if (reception::hostHeight(this) <= 800 && 高级表格2->rowCountWithTitle() >= 15)
        高级表格2->setGridColumnWidth(1, kNarrowNameWidth);
}

void WesternPage::addLine() {
    if (编辑框药品名称->text().isEmpty() || 编辑框药品数量->text().isEmpty()) return;
    // The quantity counts only once it is one: a whole number from 1 to
    // 9 999, which the line shows as it was counted ("２" as 2).
    // A separator sign is told as such, before the quantity is read.
    if (templates::hasSeparatorSign(编辑框药品数量->text())) {
        showNotice(this, templates::separatorSignMessage(), NoticeIcon::Error, NoticeTitle);
        return;
    }
    const std::optional<qint64> quantity = typedQuantity(编辑框药品数量->text());
    if (!quantity) {
        showNotice(this, quantityRefusedMessage(), NoticeIcon::Error, NoticeTitle);
        编辑框药品数量->setFocus();
        编辑框药品数量->selectAll();
        return;
    }
    // The picked drug, its name perhaps followed by a note ("(皮试)"),
    // keeps its id and price; a name typed in its place is a drug of the
    // doctor's own, counted on no drug and charged nothing.
    const bool picked = !编辑框药品id->text().isEmpty() &&
                        visit_record::namesPickedDrug(pickedName_, 编辑框药品名称->text());
    const Money fee = picked ? lineFee(编辑框药费->text(), *quantity) : Money();
    if (!withinVisitBound(fee)) {
        showNotice(this, lineAmountTooLargeMessage(fee), NoticeIcon::Error, NoticeTitle);
        编辑框药品数量->setFocus();
        编辑框药品数量->selectAll();
        return;
    }
    const QStringList cells = {picked ? 编辑框药品id->text() : QString(),
                               编辑框药品名称->text(),
                               编辑框药品规格->text(),
                               QString::number(*quantity) + 组合框药品单位->currentText(),
                               编辑框药品剂量->text() + 组合框药品剂量单位->currentText(),
                               组合框药品用法->currentText(),
                               fee.plainText()};
    // The stored prescription separates cells and lines by these signs.
    if (templates::linesHaveSeparatorSign({cells, {编辑框药品数量->text()}})) {
        showNotice(this, templates::separatorSignMessage(), NoticeIcon::Error, NoticeTitle);
        return;
    }
    if (!allergy_guard::allowLine(this, 编辑框药品名称->text())) return;
    const int row = 高级表格2->rowCountWithTitle();
    高级表格2->setRowCountWithTitle(row + 1);
    narrowNameColumnIfNeeded();
    for (int column = 0; column < kLineCells; ++column)
        高级表格2->setText(row, column, cells[column]);
    recalcFee();
    // Every short drug of the page, not only the one just added.
    标签库存提示->setText(stock::pageWarnings(lines(), false, {}, clinicNow().date()));
    标签库存提示->setToolTip(标签库存提示->text());
    编辑框药品关键字->clear();
    编辑框药品id->write(QString());  // empties the drug's boxes
    编辑框药品数量->clear();
    编辑框药品关键字->setFocus();
}

void WesternPage::deleteLine() {
    const int row = 高级表格2->cursorRow();
    if (row >= 1) 高级表格2->tableModel()->removeDataRow(row - 1);
    if (高级表格2->rowCountWithTitle() <= 15) 高级表格2->setGridColumnWidth(1, kNameWidth);
    recalcFee();
    // The warning of a deleted line goes with it; what stays is warned of.
    标签库存提示->setText(stock::pageWarnings(lines(), false, {}, clinicNow().date()));
    标签库存提示->setToolTip(标签库存提示->text());
}

void WesternPage::clearLines() {
    标签库存提示->clear();
    高级表格2->setRowCountWithTitle(1);
    高级表格2->setGridColumnWidth(1, kNameWidth);
    recalcFee();
}

void WesternPage::setLines(const QList<QStringList> &lines) {
    高级表格2->setRowCountWithTitle(1);
    高级表格2->setGridColumnWidth(1, kNameWidth);
    for (const QStringList &line : lines) {
        reception::appendGridLine(高级表格2, line);
        narrowNameColumnIfNeeded();
    }
}

bool WesternPage::appendCopiedLines(const QList<QStringList> &lines) {
    for (const QStringList &line : lines) {
        if (高级表格2->rowCountWithTitle() > kCopyLimitRows) {
            askNotice(this, QStringLiteral("门诊中西成药处方最多可以开17种药物，已达上限"),
                      NoticeIcon::Error, NoticeTitle);
            recalcFee();
            return false;
        }
        // Every western line has its seven cells, whatever was stored.
        QStringList cells = line.mid(0, kLineCells);
        while (cells.size() < kLineCells) cells << QString();
        reception::appendGridLine(高级表格2, cells);
        narrowNameColumnIfNeeded();
    }
    recalcFee();
    // Copied lines are added lines: their stock is warned of as well.
    标签库存提示->setText(stock::pageWarnings(this->lines(), false, {}, clinicNow().date()));
    标签库存提示->setToolTip(标签库存提示->text());
    return true;
}

void WesternPage::applyTemplate(qint64 templateId) {
    const templates::Template stored =
        templates::readTemplate(templates::Kind::Western, templateId);
    if (!stored.found) return;
    appendCopiedLines(stored.lines);
}

void WesternPage::saveAsTemplate() {
    if (高级表格2->rowCountWithTitle() <= 1) return;
    const QList<QStringList> current = lines();
    // Refused before any name is typed: the stored template would lose lines.
    if (current.size() > templates::kWesternTemplateMaxLines) {
        showNotice(this, templates::tooManyWesternLinesMessage(), NoticeIcon::Error, NoticeTitle);
        return;
    }
    WesternTemplateAddDialog dialog(current, feeBox_ ? feeBox_->text() : recalcWesternFee(current),
                                    this);
    if (dialog.exec() == QDialog::Accepted && templateList_)
        reception::fillRightList(templateList_, templateLabel_, reception::kWesternPage);
}
