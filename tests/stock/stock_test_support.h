#pragma once

// What the stock tests share: drugs and receipts seeded through the
// program's own writes, visits saved as reception saves them, and the
// ledger read back behind the program's back.

#include <QDateTime>
#include <QFile>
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

// The first column of a query straight through sqlite3.
inline QStringList raw(const QString &sql) {
    return rawSql(databasePath(), sql);
}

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

// Whether a test's database is there to read: its file, or on the server
// the test's run (the server's database has no file in it).
inline bool testDatabaseAlive() {
    return testOnServer() ? testRunAlive() : QFile::exists(databasePath());
}

// The catalog's name of a drug: a visit's line carries it, and the save
// checks it against the catalog. Lines built before any database exists (a
// test's table of cases) carry a placeholder.
inline QString drugName(qint64 drugId) {
    if (!testDatabaseAlive()) return u"药"_s;
    return raw(u"select 商品名 from 药品表 where YID = "_s + QString::number(drugId)).value(0);
}

inline QStringList westernLine(qint64 drugId, const QString &quantity) {
    return {QString::number(drugId),
            drugName(drugId),
            u"规格"_s,
            quantity,
            u"0.5g"_s,
            u"口服 日三次"_s,
            u"1"_s};
}

inline QStringList herbalLine(qint64 drugId, const QString &amount) {
    return {QString::number(drugId), drugName(drugId), QString(), amount, u"1"_s};
}

// The patient the visits are saved for: the save checks the bound patient
// is still in the register under that name.
inline qint64 visitPatient() {
    const QString there = raw(u"select HID from 患者资料库 where 姓名 = '张三'"_s).value(0);
    if (!there.isEmpty()) return there.toLongLong();
    ClinicDatabase db;
    FieldValues values;
    values << FieldValue{u"姓名"_s, u"张三"_s} << FieldValue{u"性别"_s, u"男"_s};
    if (!db.open() || !db.insertRow(u"患者资料库"_s, values)) qFatal("cannot seed the patient");
    return db.lastInsertKey();
}

inline VisitRecord visitWith(const VisitLines &western, const VisitLines &herbal = {},
                             const QString &doses = u"1"_s) {
    VisitRecord v;
    v.patientId = visitPatient();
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
