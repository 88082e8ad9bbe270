#include "stock/windows/stocktake_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "stock/stock_ledger.h"
#include "stock/windows/stock_window_support.h"
#include "ui/named.h"
#include "ui/notice.h"

StocktakeDialog::StocktakeDialog(qint64 drugId, QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("药品盘点"));
    const std::optional<stock::DrugStock> drug = stock_windows::readDrug(drugId, parent);
    if (!drug) return;
    drug_ = *drug;
    loaded_ = true;

    for (const stock::BatchStock &batch : drug_.batches)
        lines_ << Line{batch.batchId, batch.lot, batch.expiry, batch.remaining};
    if (drug_.unbatched != 0 || lines_.isEmpty())
        lines_ << Line{0, QStringLiteral("无批次"), QString(), drug_.unbatched};

    auto *layout = new QVBoxLayout(this);
    标签药品 =
        named(new QLabel(stock_windows::drugHeading(drug_), this), QStringLiteral("标签药品"));
    layout->addWidget(标签药品);
    if (!drug_.stockEntered)
        layout->addWidget(
            new QLabel(QStringLiteral("该药品还没有录入库存：填写实盘数量即为期初库存。"), this));

    auto *area = new QScrollArea(this);
    auto *table = new QWidget(area);
    auto *grid = new QGridLayout(table);
    grid->setHorizontalSpacing(24);
    grid->setColumnStretch(4, 1);
    const QStringList titles = {QStringLiteral("批号"), QStringLiteral("有效期"),
                                QStringLiteral("账面数量"), QStringLiteral("实盘数量")};
    for (int column = 0; column < titles.size(); ++column) {
        auto *title = new QLabel(QStringLiteral("<b>") + titles[column] + QStringLiteral("</b>"));
        grid->addWidget(title, 0, column);
    }
    for (int i = 0; i < lines_.size(); ++i) {
        const Line &line = lines_[i];
        grid->addWidget(new QLabel(line.lot), i + 1, 0);
        grid->addWidget(new QLabel(line.expiry), i + 1, 1);
        grid->addWidget(new QLabel(stock::quantityText(line.book) + drug_.unit), i + 1, 2);
        auto *counted = named(new QLineEdit, QStringLiteral("编辑框实盘") + QString::number(i + 1));
        counted->setPlaceholderText(QStringLiteral("不填则不变"));
        counted->setFixedWidth(120);
        grid->addWidget(counted, i + 1, 3);
        实盘框 << counted;
    }
    // A batch found on the shelf that the books do not know.
    const int foundRow = int(lines_.size()) + 1;
    编辑框新批号 = named(new QLineEdit, QStringLiteral("编辑框新批号"));
    编辑框新批号->setPlaceholderText(QStringLiteral("新批次的批号"));
    编辑框新有效期 = named(new QLineEdit, QStringLiteral("编辑框新有效期"));
    编辑框新有效期->setPlaceholderText(QStringLiteral("例如 2026-05-31"));
    编辑框新批次实盘 = named(new QLineEdit, QStringLiteral("编辑框新批次实盘"));
    编辑框新批次实盘->setPlaceholderText(QStringLiteral("发现的新批次"));
    编辑框新批次实盘->setFixedWidth(120);
    grid->addWidget(编辑框新批号, foundRow, 0);
    grid->addWidget(编辑框新有效期, foundRow, 1);
    grid->addWidget(new QLabel(QStringLiteral("（账外）")), foundRow, 2);
    grid->addWidget(编辑框新批次实盘, foundRow, 3);
    grid->setRowStretch(foundRow + 1, 1);
    area->setWidget(table);
    area->setWidgetResizable(true);
    layout->addWidget(area, 1);

    auto *reasonRow = new QHBoxLayout;
    reasonRow->addWidget(new QLabel(QStringLiteral("盘点原因")));
    组合框盘点原因 = named(new QComboBox(this), QStringLiteral("组合框盘点原因"));
    组合框盘点原因->setEditable(true);
    组合框盘点原因->addItems({QStringLiteral("定期盘点"), QStringLiteral("期初库存"),
                              QStringLiteral("计数差错"), QStringLiteral("其他")});
    if (!drug_.stockEntered) 组合框盘点原因->setCurrentIndex(1);
    reasonRow->addWidget(组合框盘点原因, 1);
    layout->addLayout(reasonRow);

    const stock_windows::DialogButtons buttons =
        stock_windows::addDialogButtons(this, layout, QStringLiteral("保存"));
    按钮保存 = buttons.action;
    按钮取消 = buttons.cancel;
    connect(按钮保存, &QPushButton::clicked, this, &StocktakeDialog::save);
    resize(600, 320 + 28 * std::min<int>(int(lines_.size()) + 1, 8));
    if (!实盘框.isEmpty()) 实盘框.first()->setFocus();
}

void StocktakeDialog::save() {
    const bool herbal = stock::isHerbal(drug_.category);
    QList<stock::CountedQuantity> counts;
    for (int i = 0; i < lines_.size(); ++i) {
        QLineEdit *box = 实盘框[i];
        if (box->text().trimmed().isEmpty()) continue;
        const std::optional<stock::Tenths> counted =
            stock::typedStockQuantity(box->text(), herbal, true);
        if (!counted) {
            showNotice(
                this,
                herbal ? QStringLiteral("实盘数量必须是不小于0的克数（最多一位小数），请重新输入！")
                       : QStringLiteral("实盘数量必须是不小于0的整数，请重新输入！"),
                NoticeIcon::Error, NoticeTitle);
            box->setFocus();
            box->selectAll();
            return;
        }
        counts << stock::CountedQuantity{lines_[i].batchId, *counted};
    }
    std::optional<stock::FoundBatch> found;
    if (!编辑框新批次实盘->text().trimmed().isEmpty() ||
        !编辑框新批号->text().trimmed().isEmpty() || !编辑框新有效期->text().trimmed().isEmpty()) {
        const auto refuse = [this](const QString &message, QLineEdit *box) {
            showNotice(this, message, NoticeIcon::Error, NoticeTitle);
            box->setFocus();
            box->selectAll();
        };
        const std::optional<stock::Tenths> counted =
            stock::typedStockQuantity(编辑框新批次实盘->text(), herbal, false);
        if (!counted)
            return refuse(herbal ? QStringLiteral("新批次的实盘数量必须是大于0的克数（最多一位"
                                                  "小数），请重新输入！")
                                 : QStringLiteral("新批次的实盘数量必须是正整数，请重新输入！"),
                          编辑框新批次实盘);
        if (编辑框新批号->text().trimmed().isEmpty())
            return refuse(QStringLiteral("请填写新批次的批号！"), 编辑框新批号);
        const std::optional<QDate> expiry = stock::typedExpiry(编辑框新有效期->text());
        if (!expiry)
            return refuse(
                QStringLiteral("新批次的有效期格式不对，请按 年-月-日 填写，例如 2026-05-31！"),
                编辑框新有效期);
        found = stock::FoundBatch{编辑框新批号->text().trimmed(), *expiry, *counted};
    }
    if (counts.isEmpty() && !found) {
        showNotice(this, QStringLiteral("请填写实盘数量！"), NoticeIcon::Exclamation, NoticeTitle);
        return;
    }
    ClinicDatabase db;
    stock::StockWriteResult result;
    if (db.open())
        result = stock::stocktake(db, drug_.drugId, counts, 组合框盘点原因->currentText(),
                                  clinicNow(), clinicProfile.userName, found);
    else
        result.error = db.failureReason();
    db.close();
    if (!result.done) {
        showNotice(this, QStringLiteral("盘点保存失败！\n") + result.error, NoticeIcon::Error,
                   NoticeTitle);
        return;
    }
    showNotice(this, QStringLiteral("盘点已保存！"), NoticeIcon::Information, NoticeTitle);
    accept();
}
