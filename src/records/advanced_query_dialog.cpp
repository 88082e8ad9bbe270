#include "records/advanced_query_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/process_values.h"
#include "core/run_environment.h"
#include "records/visit_records_window.h"
#include "ui/named.h"

AdvancedQueryDialog::AdvancedQueryDialog(VisitRecordsWindow *records, QWidget *parent)
    : QDialog(parent), records_(records) {
    setWindowTitle(QStringLiteral("高级查询"));
    setFixedSize(376, 250);

    const auto edit = [this](const QString &name, int x, int y, int width) {
        auto *box = named(new QLineEdit(this), name);
        box->setGeometry(x, y, width, 24);
        return box;
    };
    const auto choices = [this](const QString &name, const QStringList &items, int x, int y) {
        auto *box = named(new QComboBox(this), name);
        box->addItems(items);
        box->setGeometry(x, y, 100, 24);
        return box;
    };
    const auto tick = [this](const QString &name, const QString &text, int x, int y, int width) {
        auto *box = named(new QCheckBox(text, this), name);
        box->setGeometry(x, y, width, 24);
        return box;
    };
    const auto dateBox = [this](const QString &name, int x, int y) {
        auto *box = named(new QDateEdit(this), name);
        box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        box->setCalendarPopup(true);
        box->setGeometry(x, y, 120, 24);
        return box;
    };

    label(QStringLiteral("姓  名"), 12, 12, 50);
    编辑框姓名 = edit(QStringLiteral("编辑框姓名"), 64, 12, 100);
    label(QStringLiteral("性  别"), 190, 12, 50);
    组合框性别 = choices(QStringLiteral("组合框性别"),
                         {records::kNoLimit, QStringLiteral("男"), QStringLiteral("女")}, 242, 12);
    label(QStringLiteral("年  龄"), 12, 44, 50);
    编辑框年龄1 = edit(QStringLiteral("编辑框年龄1"), 64, 44, 40);
    label(QStringLiteral("--"), 108, 44, 16);
    编辑框年龄2 = edit(QStringLiteral("编辑框年龄2"), 124, 44, 40);
    label(QStringLiteral("岁  月"), 190, 44, 50);
    组合框岁月 = choices(QStringLiteral("组合框岁月"),
                         {records::kNoLimit, QStringLiteral("岁"), QStringLiteral("月")}, 242, 44);
    label(QStringLiteral("住  址"), 12, 76, 50);
    编辑框住址 = edit(QStringLiteral("编辑框住址"), 64, 76, 278);
    label(QStringLiteral("收缩压>"), 12, 108, 52);
    编辑框收缩压 = edit(QStringLiteral("编辑框收缩压"), 64, 108, 100);
    label(QStringLiteral("舒张压>"), 190, 108, 52);
    编辑框舒张压 = edit(QStringLiteral("编辑框舒张压"), 242, 108, 100);
    label(QStringLiteral("就诊时间"), 12, 140, 52);
    日期框1 = dateBox(QStringLiteral("日期框1"), 64, 140);
    label(QStringLiteral("--"), 190, 140, 16);
    日期框2 = dateBox(QStringLiteral("日期框2"), 222, 140);
    选择框血糖 = tick(QStringLiteral("选择框血糖"), QStringLiteral("血糖高于6.1"), 12, 172, 110);
    选择框体温 = tick(QStringLiteral("选择框体温"), QStringLiteral("体温高于37℃"), 126, 172, 110);
    选择框过敏史 = tick(QStringLiteral("选择框过敏史"), QStringLiteral("有过敏史"), 240, 172, 110);
    按钮查询 = named(new QPushButton(QStringLiteral("查询"), this), QStringLiteral("按钮查询"));
    按钮查询->setGeometry(144, 208, 88, 30);
    按钮查询->setDefault(true);

    // One year up to and including today.
    const QDate today = clinicNow().date();
    日期框2->setDate(today);
    日期框1->setDate(today.addYears(-1));

    connect(按钮查询, &QPushButton::clicked, this, &AdvancedQueryDialog::onQueryClicked);
}

QLabel *AdvancedQueryDialog::label(const QString &text, int x, int y, int width) {
    auto *caption = new QLabel(text, this);
    caption->setGeometry(x, y, width, 24);
    return caption;
}

records::AdvancedCriteria AdvancedQueryDialog::criteria() const {
    records::AdvancedCriteria c;
    c.name = 编辑框姓名->text();
    c.sex = 组合框性别->currentText();
    c.lowestAge = 编辑框年龄1->text();
    c.highestAge = 编辑框年龄2->text();
    c.ageUnit = 组合框岁月->currentText();
    c.address = 编辑框住址->text();
    c.systolicAbove = 编辑框收缩压->text();
    c.diastolicAbove = 编辑框舒张压->text();
    c.firstDay = 日期框1->date();
    c.lastDay = 日期框2->date();
    c.bloodSugarHigh = 选择框血糖->isChecked();
    c.allergen = 选择框过敏史->isChecked();
    c.temperatureHigh = 选择框体温->isChecked();
    return c;
}

void AdvancedQueryDialog::onQueryClicked() {
    visitQueryMode = advancedVisitQuery;
    advancedQueryClauses = records::advancedClauses(criteria());
    if (records_) records_->runQuery();
}
