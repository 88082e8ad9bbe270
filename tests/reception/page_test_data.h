#pragma once

// Catalog rows for the reception page tests, written through the program's
// own database layer into the test's fresh database.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "db/clinic_database.h"

namespace pagetest {

struct Drug {
    QString name, packing, unit, dose, doseUnit, usage, price, category, pinyin;
};

inline qint64 addDrug(const Drug &d) {
    ClinicDatabase db;
    if (!db.open() ||
        !db.insertRow(QStringLiteral("药品表"), {{QStringLiteral("商品名"), d.name},
                                                 {QStringLiteral("规格"), d.packing},
                                                 {QStringLiteral("单位"), d.unit},
                                                 {QStringLiteral("常用剂量"), d.dose},
                                                 {QStringLiteral("剂量单位"), d.doseUnit},
                                                 {QStringLiteral("用法"), d.usage},
                                                 {QStringLiteral("价格"), d.price},
                                                 {QStringLiteral("类别"), d.category},
                                                 {QStringLiteral("拼音简码"), d.pinyin}}))
        qFatal("cannot seed a drug");
    return db.lastInsertKey();
}

inline qint64 addWestern(const QString &name, const QString &price, const QString &pinyin) {
    return addDrug({name, QStringLiteral("0.25g×24粒"), QStringLiteral("盒"), QStringLiteral("0.5"),
                    QStringLiteral("g"), QStringLiteral("口服 日三次"), price,
                    QStringLiteral("中西成药"), pinyin});
}

inline qint64 addHerb(const QString &name, const QString &price, const QString &pinyin) {
    return addDrug({name, QStringLiteral("饮片"), QStringLiteral("g"), QStringLiteral("10"),
                    QStringLiteral("g"), QString(), price, QStringLiteral("中药饮片"), pinyin});
}

// An examination (检查项目) or treatment (治疗项目) item.
inline qint64 addItem(const QString &table, const QString &name, const QString &unit,
                      const QString &price) {
    ClinicDatabase db;
    if (!db.open() || !db.insertRow(table, {{QStringLiteral("项目名称"), name},
                                            {QStringLiteral("单位"), unit},
                                            {QStringLiteral("单价"), price},
                                            {QStringLiteral("提交人"), QStringLiteral("管理员")}}))
        qFatal("cannot seed an item");
    return db.lastInsertKey();
}

}  // namespace pagetest
