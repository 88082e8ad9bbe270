#include "reception/item_pages.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/process_values.h"
#include "core/text.h"
#include "core/typed_quantity.h"
#include "db/clinic_database.h"
#include "reception/page_support.h"
#include "reception/reception_fees.h"
#include "reception/template_store.h"
#include "ui/named.h"
#include "ui/notice.h"

Money treatmentItemPrice;

namespace {

constexpr int kMaxRows = 16;  // 15 lines and the title row

struct Names {
    QString heading, grid, group, check, quantity, confirm, remove, clear, print, idTitle,
        nameTitle;
};

Names namesOf(ItemPage::Kind kind) {
    if (kind == ItemPage::Kind::Exam)
        return {QStringLiteral("透明标签21"),
                QStringLiteral("高级表格6"),
                QStringLiteral("分组框7"),
                QStringLiteral("选择框3"),
                QStringLiteral("编辑框检查项目数量"),
                QStringLiteral("按钮确定检查项目"),
                QStringLiteral("按钮删除2"),
                QStringLiteral("按钮检查项目清空"),
                QStringLiteral("按钮打印处方2"),
                QStringLiteral("JCID"),
                QStringLiteral("检查项目名称")};
    return {QStringLiteral("透明标签41"),         QStringLiteral("高级表格7"),
            QStringLiteral("分组框10"),           QStringLiteral("选择框2"),
            QStringLiteral("编辑框治疗项目数量"), QStringLiteral("按钮确定"),
            QStringLiteral("按钮删除3"),          QStringLiteral("按钮清空治疗项目"),
            QStringLiteral("按钮打印处方3"),      QStringLiteral("ZLID"),
            QStringLiteral("治疗项目名称")};
}

}  // namespace

ItemPage::ItemPage(Kind kind, QWidget *parent) : QWidget(parent), kind_(kind) {
    const Names names = namesOf(kind);
    heading_ = named(new QLabel(this), names.heading);
    heading_->setGeometry(0, 8, 660, 34);
    heading_->setAlignment(Qt::AlignCenter);
    QFont font = heading_->font();
    font.setPointSize(font.pointSize() + 6);
    font.setBold(true);
    heading_->setFont(font);

    grid_ = named(new ListGrid(this), names.grid);
    grid_->setColumns({{names.idTitle, 0},
                       {names.nameTitle, 404},
                       {QStringLiteral("数量"), 80},
                       {QStringLiteral("单位"), 80},
                       {QStringLiteral("金额"), 80}});
    grid_->tableModel()->setAlternateColours(true);

    group_ = named(new QGroupBox(this), names.group);
    quantityCheck_ = named(new QCheckBox(QStringLiteral("修改数量"), group_), names.check);
    quantityCheck_->setGeometry(10, 10, 90, 24);
    quantityCheck_->hide();
    quantityBox_ = named(new QLineEdit(group_), names.quantity);
    quantityBox_->setGeometry(104, 10, 60, 24);
    quantityBox_->hide();
    if (kind == Kind::Exam)
        quantityBox_->setValidator(new reception::CountValidator(0, quantityBox_));
    confirmButton_ = named(new QPushButton(QStringLiteral("确定"), group_), names.confirm);
    confirmButton_->setGeometry(170, 8, 70, 28);
    confirmButton_->hide();
    deleteButton_ = named(new QPushButton(QStringLiteral("删除"), group_), names.remove);
    deleteButton_->setGeometry(350, 8, 90, 28);
    clearButton_ = named(new QPushButton(QStringLiteral("清空"), group_), names.clear);
    clearButton_->setGeometry(448, 8, 90, 28);
    printButton_ = named(new QPushButton(QStringLiteral("打印"), group_), names.print);
    printButton_->setGeometry(546, 8, 90, 28);
    for (QPushButton *button : {confirmButton_, deleteButton_, clearButton_, printButton_})
        button->setAutoDefault(false);

    if (kind == Kind::Exam) {
        priceField_ = named(new QLineEdit(this), QStringLiteral("编辑框检查项目价格"));
        priceField_->hide();
    }

    connect(quantityCheck_, &QCheckBox::toggled, this, &ItemPage::onQuantityToggled);
    connect(confirmButton_, &QPushButton::clicked, this, &ItemPage::changeQuantity);
    connect(deleteButton_, &QPushButton::clicked, this, &ItemPage::deleteLine);
    connect(clearButton_, &QPushButton::clicked, this, &ItemPage::clearLines);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ItemPage::takeItemPrice);

    relayout(567);
}

void ItemPage::setClinicName(const QString &clinicName) {
    heading_->setText(clinicName + (kind_ == Kind::Exam ? QStringLiteral("检查项目申请单")
                                                        : QStringLiteral("治疗项目申请单")));
}

void ItemPage::relayout(int tabHeight) {
    grid_->setGeometry(4, 84, 652, tabHeight - 158);
    group_->setGeometry(4, tabHeight - 190 + 123, 652, 44);
}

QList<QStringList> ItemPage::lines() const {
    return reception::gridLines(grid_);
}

void ItemPage::recalcFee() {
    const QList<QStringList> current = lines();
    const QString fee = kind_ == Kind::Exam ? recalcExamFee(current) : recalcTreatmentFee(current);
    if (feeBox_) feeBox_->setText(fee);
}

void ItemPage::setLines(const QList<QStringList> &lines) {
    // Column 3 here is the narrow unit column, not the herbal amount: it
    // keeps its width whatever the number of lines, so that the amount
    // column never slides out of view.
    grid_->setRowCountWithTitle(1);
    for (const QStringList &line : lines) reception::appendGridLine(grid_, line);
}

void ItemPage::addItem(qint64 itemId) {
    const bool exam = kind_ == Kind::Exam;
    ClinicDatabase db;
    db.open();
    ResultSet rows = db.query((exam ? QStringLiteral("select * from 检查项目 where JCID = ")
                                    : QStringLiteral("select * from 治疗项目 where ZLID = ")) +
                              QString::number(itemId));
    db.close();
    if (grid_->rowCountWithTitle() >= kMaxRows) {
        showNotice(this,
                   exam ? QStringLiteral("检查项目最多可以添加15项！")
                        : QStringLiteral("治疗项目最多可以添加15项！"),
                   NoticeIcon::Error, NoticeTitle);
        return;
    }
    // An item removed from its catalog since the list was loaded adds nothing.
    if (!rows.next()) return;
    // The amount of one unit, read exactly from the catalog price (a price
    // an older file holds as other text counts 0).
    const QStringList cells = {rows.text(exam ? QStringLiteral("JCID") : QStringLiteral("ZLID")),
                               rows.text(QStringLiteral("项目名称")), QStringLiteral("1"),
                               rows.text(QStringLiteral("单位")),
                               lineFee(rows.text(QStringLiteral("单价")), 1).plainText()};
    if (templates::linesHaveSeparatorSign({cells})) {
        showNotice(this, templates::separatorSignMessage(), NoticeIcon::Error, NoticeTitle);
        return;
    }
    reception::appendGridLine(grid_, cells);
    quantityCheck_->show();
    recalcFee();
}

void ItemPage::onQuantityToggled(bool ticked) {
    quantityBox_->setVisible(ticked);
    confirmButton_->setVisible(ticked);
    if (ticked) {
        // The box still holds the last quantity entered: what is typed now
        // replaces it rather than running on after it (3 then 2 giving 32).
        quantityBox_->setFocus();
        quantityBox_->selectAll();
    }
}

void ItemPage::takeItemPrice() {
    const int row = grid_->cursorRow();
    if (row < 1) return;
    const Money unitPrice = itemUnitPrice(lines().value(row - 1));
    if (priceField_)
        priceField_->setText(unitPrice.plainText());
    else
        treatmentItemPrice = unitPrice;
}

void ItemPage::changeQuantity() {
    const int row = grid_->cursorRow();
    if (row < 1) {
        showNotice(this, QStringLiteral("请先选择您要修改数量的项目！"), NoticeIcon::Error,
                   NoticeTitle);
        return;
    }
    const QString typed = quantityBox_->text();
    if (typed.trimmed().isEmpty()) return;  // nothing typed yet: the entry stays open
    if (templates::hasSeparatorSign(typed)) {
        showNotice(this, templates::separatorSignMessage(), NoticeIcon::Error, NoticeTitle);
        return;
    }
    const std::optional<qint64> quantity = typedQuantity(typed);
    if (!quantity) {
        showNotice(this, quantityRefusedMessage(), NoticeIcon::Error, NoticeTitle);
        quantityBox_->setFocus();
        quantityBox_->selectAll();
        return;
    }
    // The unit price is the line's own, read before its amount changes.
    takeItemPrice();
    const Money unitPrice = itemUnitPrice(lines().value(row - 1));
    grid_->setText(row, kItemQuantityColumn, QString::number(*quantity));
    grid_->setText(row, kItemAmountColumn, (unitPrice * *quantity).plainText());
    quantityBox_->hide();
    confirmButton_->hide();
    quantityCheck_->setChecked(false);
    recalcFee();
}

void ItemPage::deleteLine() {
    const int row = grid_->cursorRow();
    if (row >= 1) grid_->tableModel()->removeDataRow(row - 1);
    recalcFee();
}

void ItemPage::clearLines() {
    grid_->setRowCountWithTitle(1);
    quantityCheck_->setChecked(false);
    quantityCheck_->hide();
    quantityBox_->clear();
    quantityBox_->hide();
    confirmButton_->hide();
    recalcFee();
}

ExamPage::ExamPage(QWidget *parent)
    : ItemPage(Kind::Exam, parent),
      透明标签21(heading_),
      高级表格6(grid_),
      分组框7(group_),
      选择框3(quantityCheck_),
      编辑框检查项目数量(quantityBox_),
      按钮确定检查项目(confirmButton_),
      按钮删除2(deleteButton_),
      按钮检查项目清空(clearButton_),
      按钮打印处方2(printButton_),
      编辑框检查项目价格(priceField_) {}

TreatmentPage::TreatmentPage(QWidget *parent)
    : ItemPage(Kind::Treatment, parent),
      透明标签41(heading_),
      高级表格7(grid_),
      分组框10(group_),
      选择框2(quantityCheck_),
      编辑框治疗项目数量(quantityBox_),
      按钮确定(confirmButton_),
      按钮删除3(deleteButton_),
      按钮清空治疗项目(clearButton_),
      按钮打印处方3(printButton_) {}
