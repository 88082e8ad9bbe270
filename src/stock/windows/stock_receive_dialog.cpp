#include "stock/windows/stock_receive_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/money.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "core/text.h"
#include "db/clinic_database.h"
#include "reception/drug_pick_dialog.h"
#include "reception/page_support.h"
#include "ui/list_grid.h"
#include "ui/named.h"
#include "ui/notice.h"

using reception::caption;

namespace {

// The reception's drug picker over every drug of the catalog: a receipt
// brings in herbs and western drugs alike.
class ReceiptDrugPickDialog : public DrugPickDialog {
  public:
    ReceiptDrugPickDialog(const QString &keyword, QLineEdit *drugIdField, QWidget *parent)
        : DrugPickDialog(
              Layout{QStringLiteral("select * from 药品表 where 商品名 || 拼音简码 like ") +
                         likePattern(keyword),
                     {0, 160, 120, 50, 150, 60, 70}},
              drugIdField, parent) {}
};

}  // namespace

StockReceiveDialog::StockReceiveDialog(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("药品入库"));
    setFixedSize(940, 540);

    caption(this, QStringLiteral("关键字"), 8, 12, 48);
    编辑框药品关键字 = named(new QLineEdit(this), QStringLiteral("编辑框药品关键字"));
    编辑框药品关键字->setGeometry(60, 12, 130, 24);
    编辑框药品关键字->setPlaceholderText(QStringLiteral("药名或拼音简码"));
    按钮查找药品 =
        named(new QPushButton(QStringLiteral("查找"), this), QStringLiteral("按钮查找药品"));
    按钮查找药品->setGeometry(196, 11, 60, 26);
    caption(this, QStringLiteral("药品名称"), 262, 12, 60);
    编辑框药品名称 = named(new QLineEdit(this), QStringLiteral("编辑框药品名称"));
    编辑框药品名称->setGeometry(326, 12, 240, 24);
    编辑框药品名称->setReadOnly(true);
    caption(this, QStringLiteral("规格"), 570, 12, 40);
    编辑框药品规格 = named(new QLineEdit(this), QStringLiteral("编辑框药品规格"));
    编辑框药品规格->setGeometry(614, 12, 170, 24);
    编辑框药品规格->setReadOnly(true);
    caption(this, QStringLiteral("单位"), 788, 12, 40);
    编辑框药品单位 = named(new QLineEdit(this), QStringLiteral("编辑框药品单位"));
    编辑框药品单位->setGeometry(832, 12, 96, 24);
    编辑框药品单位->setReadOnly(true);

    caption(this, QStringLiteral("批号"), 8, 48, 48);
    编辑框批号 = named(new QLineEdit(this), QStringLiteral("编辑框批号"));
    编辑框批号->setGeometry(60, 48, 130, 24);
    caption(this, QStringLiteral("有效期"), 196, 48, 52);
    编辑框有效期 = named(new QLineEdit(this), QStringLiteral("编辑框有效期"));
    编辑框有效期->setGeometry(252, 48, 110, 24);
    编辑框有效期->setPlaceholderText(QStringLiteral("年-月-日"));
    caption(this, QStringLiteral("数量"), 366, 48, 40);
    编辑框数量 = named(new QLineEdit(this), QStringLiteral("编辑框数量"));
    编辑框数量->setGeometry(410, 48, 70, 24);
    caption(this, QStringLiteral("进价"), 484, 48, 40);
    编辑框进价 = named(new QLineEdit(this), QStringLiteral("编辑框进价"));
    编辑框进价->setGeometry(528, 48, 70, 24);
    编辑框进价->setPlaceholderText(QStringLiteral("每单位"));
    caption(this, QStringLiteral("供货单位"), 602, 48, 60);
    编辑框供货单位 = named(new QLineEdit(this), QStringLiteral("编辑框供货单位"));
    编辑框供货单位->setGeometry(666, 48, 150, 24);
    按钮添加到入库单 = named(new QPushButton(QStringLiteral("添加到入库单"), this),
                             QStringLiteral("按钮添加到入库单"));
    按钮添加到入库单->setGeometry(822, 47, 106, 26);

    高级表格1 = named(new ListGrid(this), QStringLiteral("高级表格1"));
    高级表格1->setGeometry(8, 84, 924, 396);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    高级表格1->setColumns({{QStringLiteral("药品名称"), 180},
                           {QStringLiteral("规格"), 120},
                           {QStringLiteral("单位"), 50},
                           {QStringLiteral("批号"), 100},
                           {QStringLiteral("有效期"), 96},
                           {QStringLiteral("数量"), 64, right},
                           {QStringLiteral("进价"), 64, right},
                           {QStringLiteral("金额"), 80, right},
                           {QStringLiteral("供货单位"), 150},
                           {QString(), 0}});
    高级表格1->tableModel()->setAlternateColours(true);

    标签合计 = named(new QLabel(this), QStringLiteral("标签合计"));
    标签合计->setGeometry(8, 492, 420, 30);
    按钮删除 = named(new QPushButton(QStringLiteral("删除"), this), QStringLiteral("按钮删除"));
    按钮删除->setGeometry(440, 492, 90, 30);
    按钮清空 = named(new QPushButton(QStringLiteral("清空"), this), QStringLiteral("按钮清空"));
    按钮清空->setGeometry(538, 492, 90, 30);
    按钮保存入库 =
        named(new QPushButton(QStringLiteral("保存入库"), this), QStringLiteral("按钮保存入库"));
    按钮保存入库->setGeometry(736, 492, 96, 30);
    按钮取消 = named(new QPushButton(QStringLiteral("取消"), this), QStringLiteral("按钮取消"));
    按钮取消->setGeometry(840, 492, 90, 30);

    编辑框药品id = named(new QLineEdit(this), QStringLiteral("编辑框药品id"));
    编辑框药品id->hide();

    // Enter in the keyword box searches and in the last box adds the line;
    // no button takes Enter on its own, so neither also saves or closes.
    for (QPushButton *button :
         {按钮查找药品, 按钮添加到入库单, 按钮删除, 按钮清空, 按钮保存入库, 按钮取消}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(按钮查找药品, &QPushButton::clicked, this, &StockReceiveDialog::search);
    connect(编辑框药品关键字, &QLineEdit::returnPressed, this, &StockReceiveDialog::search);
    connect(编辑框药品id, &QLineEdit::textChanged, this, &StockReceiveDialog::lookupDrug);
    connect(按钮添加到入库单, &QPushButton::clicked, this, &StockReceiveDialog::addLine);
    connect(编辑框供货单位, &QLineEdit::returnPressed, this, &StockReceiveDialog::addLine);
    connect(按钮删除, &QPushButton::clicked, this, &StockReceiveDialog::deleteLine);
    connect(按钮清空, &QPushButton::clicked, this, &StockReceiveDialog::clearLines);
    connect(按钮保存入库, &QPushButton::clicked, this, &StockReceiveDialog::save);
    connect(按钮取消, &QPushButton::clicked, this, &StockReceiveDialog::reject);
    showTotal();
}

void StockReceiveDialog::search() {
    ReceiptDrugPickDialog dialog(编辑框药品关键字->text(), 编辑框药品id, this);
    dialog.exec();
    编辑框批号->setFocus();
}

void StockReceiveDialog::lookupDrug(const QString &idText) {
    const reception::DrugRow drug(idText);
    编辑框药品名称->setText(drug.value(u"商品名"));
    编辑框药品规格->setText(drug.value(u"规格"));
    const QString unit = drug.value(u"单位");
    const QString category = drug.value(u"类别");
    编辑框药品单位->setText(编辑框药品名称->text().isEmpty() ? QString()
                                                             : stock::stockUnit(category, unit));
}

void StockReceiveDialog::addLine() {
    const qint64 drugId = 编辑框药品名称->text().isEmpty() ? 0 : 编辑框药品id->text().toLongLong();
    QString refusal;
    std::optional<stock::ReceiptLine> line =
        stock::checkReceiptLine({drugId, 编辑框批号->text(), 编辑框有效期->text(),
                                 编辑框数量->text(), 编辑框进价->text(), 编辑框供货单位->text()},
                                clinicNow().date(), &refusal);
    if (!line) {
        // The boxes keep what was typed, so that only the wrong one is mended.
        showNotice(this, refusal, NoticeIcon::Error, NoticeTitle);
        return;
    }
    // Saving checks the drug still bears the name it was picked by.
    line->name = 编辑框药品名称->text();
    lines_ << *line;
    const int row = 高级表格1->rowCountWithTitle();
    高级表格1->setRowCountWithTitle(row + 1);
    const QString amount = line->cost.isEmpty()
                               ? QString()
                               : (Money::fromText(line->cost) * (line->quantity / 10)).text();
    const QStringList cells = {编辑框药品名称->text(),
                               编辑框药品规格->text(),
                               编辑框药品单位->text(),
                               line->lot,
                               dateText(line->expiry),
                               stock::quantityText(line->quantity),
                               line->cost,
                               amount,
                               line->supplier,
                               QString::number(line->drugId)};
    for (int column = 0; column < kColumnCount; ++column)
        高级表格1->setText(row, column, cells[column]);
    高级表格1->setCursorRow(row);
    showTotal();
    // The supplier usually brings the whole receipt: it stays for the next line.
    for (QLineEdit *box : {编辑框药品关键字, 编辑框批号, 编辑框有效期, 编辑框数量, 编辑框进价})
        box->clear();
    编辑框药品id->clear();
    编辑框药品关键字->setFocus();
}

void StockReceiveDialog::deleteLine() {
    const int row = 高级表格1->cursorRow();
    if (row < 1 || row > lines_.size()) return;
    高级表格1->tableModel()->removeDataRow(row - 1);
    lines_.removeAt(row - 1);
    showTotal();
}

void StockReceiveDialog::clearLines() {
    if (lines_.isEmpty()) return;
    if (!askNotice(this, QStringLiteral("确定清空入库单上的全部药品吗？"), NoticeIcon::Question,
                   NoticeTitle))
        return;
    高级表格1->setRowCountWithTitle(1);
    lines_.clear();
    showTotal();
}

void StockReceiveDialog::showTotal() {
    Money total;
    for (const stock::ReceiptLine &line : lines_)
        if (!line.cost.isEmpty()) total += Money::fromText(line.cost) * (line.quantity / 10);
    标签合计->setText(QStringLiteral("入库单共 ") + QString::number(lines_.size()) +
                      QStringLiteral(" 行，进货金额 ") + total.text() + QStringLiteral(" 元"));
}

void StockReceiveDialog::save() {
    if (lines_.isEmpty()) {
        showNotice(this, QStringLiteral("入库单上还没有药品！"), NoticeIcon::Exclamation,
                   NoticeTitle);
        return;
    }
    ClinicDatabase db;
    stock::StockWriteResult result;
    if (db.open())
        result = stock::receive(db, lines_, clinicNow(), clinicProfile.userName);
    else
        result.error = db.failureReason();
    db.close();
    if (!result.done) {
        // The receipt stays on the screen, to be saved again.
        showNotice(this, QStringLiteral("入库保存失败，请稍后再试！\n") + result.error,
                   NoticeIcon::Error, NoticeTitle);
        return;
    }
    showNotice(this,
               QStringLiteral("入库成功！共 ") + QString::number(lines_.size()) +
                   QStringLiteral(" 个批次。"),
               NoticeIcon::Information, NoticeTitle);
    lines_.clear();
    accept();
}

void StockReceiveDialog::reject() {
    if (!lines_.isEmpty() && !askNotice(this, QStringLiteral("入库单尚未保存，确定放弃吗？"),
                                        NoticeIcon::Question, NoticeTitle))
        return;
    QDialog::reject();
}
