// How long saving one visit at reception takes on a clinic's years of data
// (100 000 visits, 20 000 drugs), against the raw sqlite3 statements of the
// same save in one transaction, in the same run.
//
//   reception_save_bench [visits] [drugs]
//
// (a) raw: open, begin, for every drug line one update of its 出库量 (the
//     statement prepared once per save, its numbers bound), insert the visit
//     row with its 39 columns, commit, close;
// (b) save: ClinicDatabase open and saveVisit, the program's path
//     (WriteTransaction, one update text per counter, the bound insert).
// The visit has six western and eight herbal lines, an examination and a
// treatment.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

#include "bench_tools.h"
#include "core/gb18030.h"
#include "core/process_values.h"
#include "db/clinic_database.h"
#include "db/database_file.h"
#include "reception/visit_record.h"
#include "synthetic_data.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kSaves = 200;

VisitRecord benchVisit(int drugs, QRandomGenerator &random) {
    VisitRecord v;
    v.patientId = 1 + random.bounded(20000);
    v.pinyin = u"ZXH"_s;
    v.name = u"张小花"_s;
    v.sex = u"女"_s;
    v.age = u"42"_s;
    v.ageUnit = u"岁"_s;
    v.phone = u"13912345678"_s;
    v.idNumber = u"410522198203040021"_s;
    v.address = u"澄溪村3组12号"_s;
    v.diabetes = u"否"_s;
    v.hypertension = u"是"_s;
    v.allergy = u"无"_s;
    v.temperature = u"36.6"_s;
    v.pulse = u"76"_s;
    v.systolic = u"135"_s;
    v.diastolic = u"88"_s;
    v.respiration = u"19"_s;
    v.bloodSugar = u"5.6"_s;
    v.complaint = u"咳嗽三天"_s;
    v.symptoms = u"咽部充血，双肺呼吸音清"_s;
    v.diagnosis = u"上呼吸道感染"_s;
    const auto drugId = [&] { return QString::number(1 + random.bounded(drugs)); };
    for (int i = 0; i < 6; ++i)
        v.western << QStringList{drugId(),  u"阿莫西林胶囊"_s, u"0.25g×24粒"_s, u"2盒"_s,
                                 u"0.5g"_s, u"口服 日三次"_s,  u"25.6"_s};
    for (int i = 0; i < 8; ++i)
        v.herbal << QStringList{drugId(), u"黄芪"_s, u"饮片"_s, u"15g"_s, u"1.8"_s};
    v.examinations << QStringList{u"1"_s, u"血常规"_s, u"1"_s, u"次"_s, u"15"_s};
    v.treatments << QStringList{u"2"_s, u"针灸"_s, u"1"_s, u"次"_s, u"20"_s};
    v.herbUsage = u"水煎服 日一剂"_s;
    v.herbDoses = u"7"_s;
    v.westernFee = u"153.60"_s;
    v.herbFee = u"100.8"_s;
    v.examFee = u"15.00"_s;
    v.treatmentFee = u"20.00"_s;
    v.total = u"289.40"_s;
    v.advice = u"多饮白开水，注意休息"_s;
    return v;
}

struct RawStatement {
    sqlite3_stmt *statement = nullptr;
    RawStatement(sqlite3 *db, const QString &sql) {
        const QByteArray bytes = gb18030::encode(sql);
        if (sqlite3_prepare_v2(db, bytes.constData(), int(bytes.size()), &statement, nullptr) !=
            SQLITE_OK)
            qFatal("raw prepare failed: %s", sqlite3_errmsg(db));
    }
    ~RawStatement() { sqlite3_finalize(statement); }
    void step() {
        if (sqlite3_step(statement) == SQLITE_ERROR) qFatal("raw step failed");
        sqlite3_reset(statement);
    }
};

// The same save in plain sqlite3: what the program's path is measured against.
void rawSave(const QString &path, const VisitRecord &visit, const QDateTime &now) {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        qFatal("raw open failed");
    sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr);
    {
        RawStatement update(db,
                            u"update 药品表 set 出库量 = ifnull(出库量, 0) + ? where YID = ?"_s);
        for (const VisitLines *lines : {&visit.western, &visit.herbal}) {
            for (const QStringList &line : *lines) {
                visit_record::DispensedQuantity q;
                if (!visit_record::dispensedQuantity(line, &q)) continue;
                sqlite3_bind_int64(update.statement, 1, q.quantity);
                sqlite3_bind_int64(update.statement, 2, q.drugId);
                update.step();
            }
        }
        const FieldValues fields = visit_record::visitRowFields(visit, now, clinicProfile);
        QStringList columns, marks;
        for (const FieldValue &f : fields) {
            columns << f.column;
            marks << u"?"_s;
        }
        RawStatement insert(db, u"insert into 接诊记录 ("_s + columns.join(u',') + u") values ("_s +
                                    marks.join(u',') + u')');
        int index = 1;
        for (const FieldValue &f : fields) {
            if (f.value.typeId() == QMetaType::LongLong) {
                sqlite3_bind_int64(insert.statement, index++, f.value.toLongLong());
            } else {
                const QByteArray bytes = gb18030::encode(f.value.toString());
                sqlite3_bind_text(insert.statement, index++, bytes.constData(), int(bytes.size()),
                                  SQLITE_TRANSIENT);
            }
        }
        insert.step();
    }
    if (sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("raw commit failed");
    sqlite3_close(db);
}

}  // namespace

using bench::ms;

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int visits = bench::countArgument(argc, argv, 1, 100000);
    const int drugs = bench::countArgument(argc, argv, 2, 20000);
    QTextStream out(stdout);
    setStartupProfile();

    QTemporaryDir dir;
    const QString path = bench::freshDatabase(dir);
    QString error;
    QElapsedTimer timer;
    timer.start();
    if (!synthetic::addPatients(path, 20000, {}, &error) ||
        !synthetic::addVisits(path, visits, {}, &error) ||
        !synthetic::addDrugs(path, drugs, {}, &error))
        qFatal("%s", qPrintable(error));
    out << "wrote 20000 patients, " << visits << " visits and " << drugs << " drugs in "
        << timer.elapsed() << " ms\n";
    out.flush();

    // The two paths take turns, one save each, so that a busy disk or a busy
    // machine weighs on both alike; the fastest save and the median of each
    // path count.
    QRandomGenerator random(20240305);
    const QDateTime now(QDate(2024, 3, 5), QTime(10, 0));
    QList<double> raw, save;
    for (int i = 0; i < kSaves; ++i) {
        const VisitRecord visit = benchVisit(drugs, random);
        timer.restart();
        rawSave(path, visit, now);
        raw << double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        ClinicDatabase db(path);
        if (!db.open()) qFatal("open failed");
        const VisitSaveResult result = saveVisit(db, visit, now, clinicProfile);
        db.close();
        save << double(timer.nsecsElapsed()) / 1e6;
        if (!result.saved) qFatal("save failed: %s", qPrintable(result.error));
    }
    std::sort(raw.begin(), raw.end());
    std::sort(save.begin(), save.end());
    const double rawBest = raw.first(), saveBest = save.first();
    const double rawMedian = raw[kSaves / 2], saveMedian = save[kSaves / 2];

    out << "one visit of 14 drug lines, " << kSaves << " saves each, taking turns\n"
        << "                                            best        median\n"
        << "  raw sqlite3 statements, one transaction   " << ms(rawBest) << "    " << ms(rawMedian)
        << "\n"
        << "  open + saveVisit                          " << ms(saveBest) << "    "
        << ms(saveMedian) << "\n"
        << "  save / raw                                "
        << QString::number(saveBest / rawBest, 'f', 2) << "        "
        << QString::number(saveMedian / rawMedian, 'f', 2) << "\n"
        << "goal: save / raw at most 1.50 (best) -> "
        << (saveBest / rawBest <= 1.5 ? "met" : "NOT met") << "\n";
    return 0;
}
