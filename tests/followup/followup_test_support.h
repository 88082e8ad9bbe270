#pragma once

// What the follow-up tests share: register patients and visits written
// straight into the file as the register and the reception write them, and
// the eight tables as they stand, to show that nothing was written to them.

#include <QStringList>

#include "clinic_test.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "db/database_file.h"

namespace followuptest {

// Rows go in through the file held open by a Seeding while one lives (many
// rows in one transaction), otherwise each through a file opened for it.
class Seeding {
  public:
    Seeding() : transaction_((db_.open(), db_)) { current() = this; }
    ~Seeding() {
        if (!transaction_.commit()) qFatal("cannot seed: %s", qPrintable(db_.lastError()));
        current() = nullptr;
    }
    static Seeding *&current() {
        static Seeding *seeding = nullptr;
        return seeding;
    }
    ClinicDatabase &db() { return db_; }

  private:
    ClinicDatabase db_;
    WriteTransaction transaction_;
};

inline qint64 insert(const QString &table, const FieldValues &values) {
    ClinicDatabase own;
    ClinicDatabase &db = Seeding::current() ? Seeding::current()->db() : own;
    if ((!db.isOpen() && !db.open()) || !db.insertRow(table, values))
        qFatal("cannot seed %s: %s", qPrintable(table), qPrintable(db.lastError()));
    return db.lastInsertKey();
}

struct Patient {
    QString name, pinyin, birth;
    bool hypertension = false, diabetes = false;
    QString sex = QStringLiteral("男");
    QString address = QStringLiteral("南岭村三组");
    QString phone = QStringLiteral("13907351234");
};

inline qint64 addPatient(const Patient &p) {
    const auto yesNo = [](bool yes) { return yes ? QStringLiteral("是") : QStringLiteral("否"); };
    return insert(QStringLiteral("患者资料库"), {{QStringLiteral("姓名"), p.name},
                                                 {QStringLiteral("性别"), p.sex},
                                                 {QStringLiteral("生日"), p.birth},
                                                 {QStringLiteral("电话"), p.phone},
                                                 {QStringLiteral("住址"), p.address},
                                                 {QStringLiteral("高血压"), yesNo(p.hypertension)},
                                                 {QStringLiteral("糖尿病"), yesNo(p.diabetes)},
                                                 {QStringLiteral("过敏史"), QStringLiteral("无")},
                                                 {QStringLiteral("拼音简码"), p.pinyin}});
}

// One visit as the reception saves it, with the vital signs given; deleted
// visits carry 删除 = 真 as the visit records leave them.
inline qint64 addVisit(qint64 hid, const QString &when, const QString &systolic,
                       const QString &diastolic, const QString &glucose, bool deleted = false,
                       const QString &age = QStringLiteral("60"),
                       const QString &ageUnit = QStringLiteral("岁")) {
    FieldValues values = {{QStringLiteral("日期"), when},
                          {QStringLiteral("患者ID"), hid},
                          {QStringLiteral("姓名"), QStringLiteral("某")},
                          {QStringLiteral("年龄"), age},
                          {QStringLiteral("岁月"), ageUnit},
                          {QStringLiteral("体温"), QStringLiteral("36.5")},
                          {QStringLiteral("心率"), QStringLiteral("78")},
                          {QStringLiteral("呼吸"), QStringLiteral("18")},
                          {QStringLiteral("收缩压"), systolic},
                          {QStringLiteral("舒张压"), diastolic},
                          {QStringLiteral("血糖"), glucose},
                          {QStringLiteral("初步诊断"), QStringLiteral("高血压病")},
                          {QStringLiteral("合计"), QStringLiteral("20.00")},
                          {QStringLiteral("实际入账"), QStringLiteral("20.00")}};
    if (deleted) values.append({QStringLiteral("删除"), QStringLiteral("真")});
    return insert(QStringLiteral("接诊记录"), values);
}

// Every row of the eight tables, every column quoted as SQLite holds it, and
// the tables' own definitions (with any index or trigger on them): what the
// original program would find in the file.
inline QStringList eightTables(const QString &path) {
    QStringList dump;
    for (const QString &table : clinicTableNames()) {
        const QStringList columns =
            rawSql(path, QStringLiteral("select name from pragma_table_info('") + table + "')");
        QStringList quoted;
        for (const QString &c : columns) quoted << QStringLiteral("quote(") + c + u')';
        dump << table
             << rawSql(path, QStringLiteral("select ") + quoted.join(QStringLiteral("||','||")) +
                                 QStringLiteral(" from ") + table);
        dump << rawSql(path, QStringLiteral("select type||' '||name||' '||ifnull(sql, '') from "
                                            "sqlite_master where tbl_name = '") +
                                 table + u'\'');
    }
    return dump;
}

}  // namespace followuptest
