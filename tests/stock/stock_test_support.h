#pragma once

// What the stock tests share: drugs and receipts seeded through the
// program's own writes, visits saved as reception saves them, and the
// ledger read back behind the program's back.

#include <QDateTime>
#include <QStringList>

#include "clinic_test.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "reception/visit_record.h"
#include "stock/stock_ledger.h"
#include "stock/stock_queries.h"

namespace stock_test {

using namespace Qt::StringLiterals;

inline qint64 addDrug(const QString &name, const QString &category = u"中西成药"_s,
                      const QString &unit = u"盒"_s, const QString &pinyin = u"X"_s) {
    FieldValues values;
    values << FieldValue{u"商品名"_s, name} << FieldValue{u"规格"_s, u"0.25g×24粒"_s}
           << FieldValue{u"单位"_s, unit} << FieldValue{u"价格"_s, u"12.5"_s}
           << FieldValue{u"类别"_s, category} << FieldValue{u"拼音简码"_s, pinyin}
           << FieldValue{u"出库量"_s, 0.0};
    ClinicDatabase db;
    const bool added = db.open() && db.insertRow(u"药品表"_s, values);
    if (!added) qFatal("cannot seed a drug");
    return db.lastInsertKey();
}

inline qint64 addHerb(const QString &name, const QString &pinyin = u"X"_s) {
    return addDrug(name, u"中药饮片"_s, u"g"_s, pinyin);
}

// Receives one batch and returns its PCID.
inline qint64 receiveBatch(qint64 drugId, const QString &expiry, qint64 quantity,
                           const QString &lot = QString(),
                           const QDateTime &at = QDateTime(QDate(2024, 3, 1), QTime(9, 0))) {
    ClinicDatabase db;
    stock::ReceiptLine line;
    line.drugId = drugId;
    line.lot = lot.isEmpty() ? u"L"_s + expiry : lot;
    line.expiry = QDate::fromString(expiry, Qt::ISODate);
    line.quantity = quantity * 10;
    line.cost = u"1.20"_s;
    line.supplier = u"县医药公司"_s;
    if (!db.open() || !stock::receive(db, {line}, at, u"admin"_s).done)
        qFatal("cannot receive a batch");
    const ResultSet last = db.query(u"select max(PCID) from 药品批次"_s);
    return last.integer(0, 0);
}

inline QStringList westernLine(qint64 drugId, const QString &quantity) {
    return {QString::number(drugId), u"药"_s, u"规格"_s, quantity, u"0.5g"_s,
            u"口服 日三次"_s,        u"1"_s};
}

inline QStringList herbalLine(qint64 drugId, const QString &amount) {
    return {QString::number(drugId), u"草药"_s, QString(), amount, u"1"_s};
}

inline VisitRecord visitWith(const VisitLines &western, const VisitLines &herbal = {},
                             const QString &doses = u"1"_s) {
    VisitRecord v;
    v.patientId = 1;
    v.name = u"张三"_s;
    v.diagnosis = u"上呼吸道感染"_s;
    v.western = western;
    v.herbal = herbal;
    v.herbDoses = doses;
    v.herbUsage = u"水煎服 日一剂"_s;
    v.total = u"0.00"_s;
    return v;
}

inline VisitSaveResult saveAt(const VisitRecord &visit, const QDateTime &at) {
    return saveVisit(visit, at, ClinicProfile{u"卫生室"_s, u"李医生"_s, u"admin"_s});
}

// The first column of a query straight through sqlite3.
inline QStringList raw(const QString &sql) {
    return rawSql(databasePath(), sql);
}

// A sum of ledger rows as the ledger holds them, written by hand.
inline stock::Tenths handSum(const QString &condition) {
    return stock::tenthsOfStored(
        raw(u"select ifnull(sum(数量), 0) from 库存流水 where "_s + condition).value(0).toDouble());
}

inline stock::DrugStock drugStock(qint64 drugId) {
    ClinicDatabase db;
    bool ok = false;
    if (!db.open()) qFatal("cannot open");
    const std::optional<stock::DrugStock> stock = stock::readDrugStock(db, drugId, &ok);
    if (!ok || !stock) qFatal("cannot read the stock");
    return *stock;
}

}  // namespace stock_test
