#include "catalogs/drug_edit_dialog.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include "catalogs/drug_catalog_window.h"
#include "catalogs/notice_dialog.h"
#include "core/pinyin.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "core/typed_quantity.h"
#include "db/clinic_database.h"
#include "ui/named.h"
#include "ui/notice.h"

using namespace catalogs;

namespace {
const QString kTitle = QStringLiteral("温馨提示");
}  // namespace

DrugEditDialog::DrugEditDialog(DrugCatalogWindow *list, QWidget *parent)
    : QDialog(parent), mode_(drugDialogMode), list_(list) {
    setFixedSize(600, 251);
    const QString heading =
        modifying() ? QStringLiteral("药品信息修改") : QStringLiteral("药品信息添加");
    setWindowTitle(heading);

    标签标题 = named(new QLabel(heading, this), QStringLiteral("标签标题"));
    QFont headingFont = 标签标题->font();
    headingFont.setPointSize(14);
    headingFont.setBold(true);
    标签标题->setFont(headingFont);
    标签标题->setGeometry(20, 8, 200, 30);
    单选框中西成药 = named(new QRadioButton(QStringLiteral("中西成药外用药"), this),
                           QStringLiteral("单选框中西成药"));
    单选框中药饮片 =
        named(new QRadioButton(QStringLiteral("中药饮片"), this), QStringLiteral("单选框中药饮片"));
    单选框中西成药->setGeometry(300, 12, 140, 24);
    单选框中药饮片->setGeometry(450, 12, 120, 24);

    // Two columns of labelled boxes.
    auto label = [this](const QString &text, int x, int y) {
        auto *l = new QLabel(text, this);
        l->setGeometry(x, y, 70, 28);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    };
    auto place = [](QWidget *w, int x, int y) { w->setGeometry(x, y, 200, 28); };
    label(QStringLiteral("药品名称"), 10, 48);
    编辑框商品名 = named(new QLineEdit(this), QStringLiteral("编辑框商品名"));
    place(编辑框商品名, 86, 48);
    label(QStringLiteral("规格"), 300, 48);
    编辑框规格 = named(new QLineEdit(this), QStringLiteral("编辑框规格"));
    place(编辑框规格, 376, 48);
    label(QStringLiteral("单位"), 10, 84);
    组合框单位 = named(new QComboBox(this), QStringLiteral("组合框单位"));
    place(组合框单位, 86, 84);
    label(QStringLiteral("拼音简码"), 300, 84);
    编辑框拼音简码 = named(new QLineEdit(this), QStringLiteral("编辑框拼音简码"));
    place(编辑框拼音简码, 376, 84);
    label(QStringLiteral("常用剂量"), 10, 120);
    编辑框常用剂量 = named(new QLineEdit(this), QStringLiteral("编辑框常用剂量"));
    place(编辑框常用剂量, 86, 120);
    label(QStringLiteral("剂量单位"), 300, 120);
    组合框剂量单位 = named(new QComboBox(this), QStringLiteral("组合框剂量单位"));
    place(组合框剂量单位, 376, 120);
    label(QStringLiteral("用法"), 10, 156);
    组合框用法 = named(new QComboBox(this), QStringLiteral("组合框用法"));
    place(组合框用法, 86, 156);
    label(QStringLiteral("价格"), 300, 156);
    编辑框价格 = named(new QLineEdit(this), QStringLiteral("编辑框价格"));
    place(编辑框价格, 376, 156);
    按钮保存 = named(new QPushButton(QStringLiteral("保存"), this), QStringLiteral("按钮保存"));
    按钮取消 = named(new QPushButton(QStringLiteral("取消"), this), QStringLiteral("按钮取消"));
    按钮保存->setGeometry(376, 204, 90, 32);
    按钮取消->setGeometry(486, 204, 90, 32);
    按钮保存->setAutoDefault(false);
    按钮取消->setAutoDefault(false);

    for (QComboBox *box : {组合框单位, 组合框剂量单位, 组合框用法}) {
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
    }
    组合框单位->addItems({QStringLiteral("片"), QStringLiteral("瓶"), QStringLiteral("盒"),
                          QStringLiteral("板"), QStringLiteral("袋"), QStringLiteral("克"),
                          QStringLiteral("贴"), QStringLiteral("支"), QStringLiteral("包")});
    组合框剂量单位->addItems({QStringLiteral("片"), QStringLiteral("g"), QStringLiteral("mg"),
                              QStringLiteral("瓶"), QStringLiteral("盒"), QStringLiteral("板"),
                              QStringLiteral("袋"), QStringLiteral("贴"), QStringLiteral("支"),
                              QStringLiteral("包")});
    组合框用法->addItems({QStringLiteral("口服 日三次"), QStringLiteral("口服 日二次"),
                          QStringLiteral("口服 日一次"), QStringLiteral("必要时口服"),
                          QStringLiteral("肌肉注射 日二次"), QStringLiteral("肌肉注射 日一次"),
                          QStringLiteral("入液静点 日一次"), QStringLiteral("外用 日三次"),
                          QStringLiteral("外用")});
    组合框剂量单位->setEditText(QStringLiteral("mg"));
    组合框用法->setEditText(QStringLiteral("入液静点日一次"));

    时钟1 = named(new QTimer(this), QStringLiteral("时钟1"));
    时钟1->setInterval(60000);
    connect(时钟1, &QTimer::timeout, this, &DrugEditDialog::onTick);
    onTick();
    时钟1->start();

    connect(单选框中西成药, &QRadioButton::clicked, this, &DrugEditDialog::onWesternClicked);
    connect(单选框中药饮片, &QRadioButton::clicked, this, &DrugEditDialog::onHerbalClicked);
    connect(编辑框商品名, &QLineEdit::textChanged, this, &DrugEditDialog::onNameChanged);
    connect(按钮保存, &QPushButton::clicked, this, &DrugEditDialog::onSaveClicked);
    connect(按钮取消, &QPushButton::clicked, this, &QDialog::reject);
    按钮保存->installEventFilter(this);
    编辑框价格->installEventFilter(this);

    if (modifying()) {
        drugId_ = selectedDrugId;
        loadDrug();
    } else {
        组合框单位->setCurrentIndex(5);
        组合框剂量单位->setCurrentIndex(0);
        组合框用法->setCurrentIndex(0);
        单选框中西成药->setChecked(true);
        applyWesternRule();
    }
    编辑框商品名->setFocus();
}

bool DrugEditDialog::eventFilter(QObject *watched, QEvent *event) {
    // Enter saves while the save button has the focus, and only then.
    if (watched == 按钮保存) {
        if (event->type() == QEvent::FocusIn) 按钮保存->setDefault(true);
        if (event->type() == QEvent::FocusOut) 按钮保存->setDefault(false);
    }
    if (watched == 编辑框价格 && event->type() == QEvent::FocusOut)
        编辑框价格->setText(priceOnLeaving(编辑框价格->text()));
    return QDialog::eventFilter(watched, event);
}

void DrugEditDialog::onTick() {
    addedTime_ = drugAddedTimeText(clinicNow());
}

void DrugEditDialog::applyWesternRule() {
    for (QWidget *w :
         std::initializer_list<QWidget *>{编辑框规格, 组合框用法, 组合框剂量单位, 编辑框常用剂量})
        w->setEnabled(true);
}

void DrugEditDialog::applyHerbalRule() {
    for (QWidget *w : std::initializer_list<QWidget *>{组合框用法, 组合框剂量单位, 编辑框常用剂量})
        w->setEnabled(false);
    编辑框规格->clear();
    组合框用法->setEditText(QString());
    组合框剂量单位->setEditText(QString());
    编辑框常用剂量->clear();
    组合框单位->setEditText(QStringLiteral("g"));
}

void DrugEditDialog::onWesternClicked() {
    if (单选框中西成药->isChecked()) applyWesternRule();
}

void DrugEditDialog::onHerbalClicked() {
    if (单选框中药饮片->isChecked()) applyHerbalRule();
}

void DrugEditDialog::onNameChanged(const QString &name) {
    编辑框拼音简码->setText(pinyinInitials(name).toUpper());
}

void DrugEditDialog::loadDrug() {
    ClinicDatabase db;
    if (!db.open()) return;  // the boxes stay empty
    ResultSet rows = db.query(drugByIdSql(drugId_));
    db.close();
    if (!rows.next()) return;
    // The row version the boxes show (on a server; none in a file).
    loadedVersion_ = rows.text(QStringLiteral("版本"));
    const QString category = rows.text(QStringLiteral("类别"));
    if (category == kHerbal) {
        单选框中药饮片->setChecked(true);
        applyHerbalRule();
    } else if (category == kWestern) {
        单选框中西成药->setChecked(true);
        applyWesternRule();
    }
    单选框中西成药->setEnabled(false);
    单选框中药饮片->setEnabled(false);
    编辑框商品名->setText(rows.text(QStringLiteral("商品名")));
    编辑框规格->setText(rows.text(QStringLiteral("规格")));
    // The stored code is shown, not one worked out again from the name.
    编辑框拼音简码->setText(rows.text(QStringLiteral("拼音简码")));
    编辑框常用剂量->setText(rows.text(QStringLiteral("常用剂量")));
    组合框单位->setEditText(rows.text(QStringLiteral("单位")));
    组合框剂量单位->setEditText(rows.text(QStringLiteral("剂量单位")));
    组合框用法->setEditText(rows.text(QStringLiteral("用法")));
    storedPrice_ = rows.text(QStringLiteral("价格"));
    shownPrice_ = priceText(storedPrice_);
    编辑框价格->setText(shownPrice_);
}

DrugForm DrugEditDialog::form() const {
    return {编辑框商品名->text(),
            编辑框规格->text(),
            组合框单位->currentText(),
            编辑框常用剂量->text(),
            组合框剂量单位->currentText(),
            组合框用法->currentText(),
            编辑框价格->text(),
            单选框中西成药->isChecked() ? kWestern : kHerbal,
            编辑框拼音简码->text()};
}

void DrugEditDialog::reloadList() {
    if (list_) list_->reload();
}

void DrugEditDialog::onSaveClicked() {
    DrugForm drug = form();
    if (!drugFormComplete(drug)) {
        NoticeDialog::showNotice(NoticeKind::drugIncomplete, this);
        return;
    }
    // The name, specification, units and usage are copied into the lines of
    // every prescription that uses the drug, where these two signs separate
    // cells and lines.
    if (anyHoldsLineSeparator({drug.name, drug.packing, drug.unit, drug.dose, drug.doseUnit,
                               drug.usage, drug.price, drug.pinyin})) {
        showNotice(this, QStringLiteral("药品信息中不能含有“☆”或“□”，请修改！"),
                   NoticeIcon::Exclamation, kTitle);
        return;
    }
    // The price is charged on every line of the drug: it must be an amount.
    std::optional<QString> price = storedPriceText(drug.price);
    // An untouched price of more decimals than can be typed (an older
    // file's 0.12345) stays exactly as stored, never rounded.
    static const QRegularExpression plainNumber(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    if (!price && modifying() && drug.price == shownPrice_ &&
        plainNumber.match(storedPrice_).hasMatch())
        price = storedPrice_;
    if (!price) {
        showNotice(this, priceRefusedMessage(QStringLiteral("价格")), NoticeIcon::Exclamation,
                   kTitle);
        编辑框价格->setFocus();
        编辑框价格->selectAll();
        return;
    }
    drug.price = *price;
    ClinicDatabase db;
    if (!db.open()) {
        NoticeDialog::showNotice(NoticeKind::databaseOpenFailed, this);
        return;
    }
    const auto saveFailed = [this] {
        showNotice(this, QStringLiteral("药品信息保存失败，请稍后再试！"), NoticeIcon::Error,
                   kTitle);
    };
    if (!modifying()) {
        if (!db.insertRow(kDrugTable, newDrugFields(drug, addedTime_))) {
            saveFailed();  // every box keeps what was typed
            return;
        }
        db.close();
        编辑框价格->clear();
        编辑框规格->clear();
        编辑框商品名->clear();
        编辑框常用剂量->clear();
    } else {
        if (!db.openTable(kDrugTable)) {
            saveFailed();
            return;
        }
        if (!db.locate(drugKeyCondition(drugId_))) {
            // Deleted from the catalog while the dialog was open: nothing is
            // changed, and the doctor is told rather than left to believe it
            // was saved.
            db.close();
            showNotice(this, QStringLiteral("您要修改的药品信息未找到！"), NoticeIcon::Exclamation,
                       kTitle);
            reloadList();
            accept();
            return;
        }
        db.expectVersion(loadedVersion_);
        if (!db.updateCurrent(editedDrugFields(drug))) {
            if (db.failureReason() == ClinicDatabase::kChangedElsewhere)
                showNotice(this, ClinicDatabase::kChangedElsewhere, NoticeIcon::Exclamation,
                           kTitle);
            else
                saveFailed();
            return;
        }
        db.close();
        accept();
    }
    编辑框商品名->setFocus();
    reloadList();
}
