/*
 * Fills an existing SQLite clinic file with synthetic patients, visits and drugs. Each add
 * function runs all its inserts in one immediate transaction that is committed or rolled back as a
 * whole. A Generator seeded from options.seed draws every value, so the same options give the same
 * rows on every run. Prescription lines add their fees into Money as they are drawn, so a visit's
 * fee columns come from the same values as its line amounts. Inserter prepares one insert and
 * rebinds it per row, passing text as GB18030 bytes and Int values as integers.
 */
#include "synthetic_data.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "core/gb18030.h"
#include "core/money.h"
#include "core/pinyin.h"
#include "core/prescription_text.h"
#include "core/text.h"

using namespace Qt::StringLiterals;

namespace synthetic {
namespace {

// Two of these surnames have two characters, so a name has two to four characters: the surname
// plus one or two given characters.
const QStringList surnames = {u"王"_s, u"李"_s, u"张"_s, u"刘"_s, u"陈"_s,   u"杨"_s,  u"黄"_s,
                              u"赵"_s, u"吴"_s, u"周"_s, u"徐"_s, u"孙"_s,   u"马"_s,  u"朱"_s,
                              u"胡"_s, u"郭"_s, u"何"_s, u"高"_s, u"林"_s,   u"罗"_s,  u"郑"_s,
                              u"梁"_s, u"谢"_s, u"宋"_s, u"唐"_s, u"欧阳"_s, u"诸葛"_s};
// Generator::name draws from this one QChar at a time by index.
const QString givenCharacters =
    u"伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英文华建国玉梅红海燕志强春花小红宝"
    u"福德龙凤云飞晓东淑珍长行重"_s;
const QStringList villages = {u"东岭村"_s, u"西河村"_s, u"南坪村"_s, u"北山村"_s,
                              u"澄溪村"_s, u"柳树湾"_s, u"石桥村"_s, u"杨家庄"_s};
const QStringList complaints = {u"咳嗽三天"_s,     u"发热一天"_s,   u"头痛头晕两天"_s,
                                u"腹痛腹泻半天"_s, u"咽痛伴流涕"_s, u"腰腿疼痛一周"_s,
                                u"皮肤瘙痒"_s,     u"复诊取药"_s};
const QStringList signs = {u"咽部充血，双肺呼吸音清"_s, u"体温升高，扁桃体Ⅱ度肿大"_s,
                           u"腹软，脐周轻压痛"_s, u"神清，心律齐，未闻及杂音"_s,
                           u"腰椎旁压痛，直腿抬高试验阴性"_s};
const QStringList diagnoses = {u"上呼吸道感染"_s, u"急性支气管炎"_s, u"急性胃肠炎"_s,
                               u"高血压病"_s,     u"2型糖尿病"_s,    u"腰肌劳损"_s,
                               u"荨麻疹"_s,       u"急性扁桃体炎"_s};
const QStringList advice = {u"多饮水，注意休息"_s, u"清淡饮食，三日后复诊"_s,
                            u"按时服药，不适随诊"_s, QString()};

// Western drug prices are per package, multiplied by the quantity. Herb prices are per dose unit,
// multiplied by the number in dose: 黄芪 at 12 cents with dose "15" gives 180 cents.
struct Drug {
    int id;
    QString name, packing, unit, dose, usage;
    Money price;
};
// The id goes out as the first cell of each western prescription line.
const QList<Drug> westernDrugs = {
    {15, u"阿莫西林胶囊"_s, u"0.25g×24粒"_s, u"盒"_s, u"0.5g"_s, u"口服 日三次"_s,
     Money::fromCents(1280)},
    {7, u"维生素C片"_s, u"0.1g×100片"_s, u"瓶"_s, u"0.1g"_s, u"口服 日三次"_s,
     Money::fromCents(300)},
    {21, u"复方甘草片"_s, u"100片"_s, u"瓶"_s, u"3片"_s, u"口服 日三次"_s, Money::fromCents(650)},
    {33, u"布洛芬缓释胶囊"_s, u"0.3g×20粒"_s, u"盒"_s, u"0.3g"_s, u"口服 日两次"_s,
     Money::fromCents(1520)},
    {40, u"头孢克肟分散片"_s, u"0.1g×12片"_s, u"盒"_s, u"0.1g"_s, u"口服 日两次"_s,
     Money::fromCents(2260)},
    {52, u"葡萄糖注射液"_s, u"5%×250ml"_s, u"瓶"_s, u"250ml"_s, u"静滴 日一次"_s,
     Money::fromCents(435)},
};
// herbLines takes these in list order, the first three to five, not random picks.
const QList<Drug> herbs = {
    {101, u"黄芪"_s, u"饮片"_s, u"g"_s, u"15"_s, QString(), Money::fromCents(12)},
    {102, u"当归"_s, u"饮片"_s, u"g"_s, u"10"_s, QString(), Money::fromCents(35)},
    {103, u"甘草"_s, u"饮片"_s, u"g"_s, u"6"_s, QString(), Money::fromCents(8)},
    {104, u"金银花"_s, u"饮片"_s, u"g"_s, u"12"_s, QString(), Money::fromCents(40)},
    {105, u"连翘"_s, u"饮片"_s, u"g"_s, u"10"_s, QString(), Money::fromCents(22)},
};
struct Item {
    int id;
    QString name, unit;
    Money price;
};
const QList<Item> examinations = {{1, u"血常规"_s, u"次"_s, Money::fromCents(1500)},
                                  {2, u"尿常规"_s, u"次"_s, Money::fromCents(1000)},
                                  {3, u"血糖测定"_s, u"次"_s, Money::fromCents(500)}};
const QList<Item> treatments = {{1, u"静脉输液"_s, u"次"_s, Money::fromCents(800)},
                                {2, u"针灸"_s, u"次"_s, Money::fromCents(2000)},
                                {3, u"换药"_s, u"次"_s, Money::fromCents(600)}};

// Every value comes from random_, so values depend on the order of the draws. Adding, removing or
// reordering one call in a generator loop shifts every later row for the same seed.
class Generator {
  public:
    explicit Generator(quint32 seed) : random_(seed) {}

    // Returns 0 to n - 1. pick relies on this, and each list here has at least one entry.
    int below(int n) { return int(random_.bounded(n)); }
    bool percent(int p) { return below(100) < p; }
    template <typename T>
    const T &pick(const QList<T> &list) {
        return list[below(int(list.size()))];
    }

    QString name() {
        QString n = pick(surnames);
        const int given = percent(70) ? 2 : 1;
        for (int i = 0; i < given; ++i) n += givenCharacters[below(int(givenCharacters.size()))];
        return n;
    }
    QString digits(int count) {
        QString d;
        for (int i = 0; i < count; ++i) d += QChar(u'0' + below(10));
        return d;
    }
    // Takes tenths as integers: decimal(361, 392) yields "36.1" to "39.2", and a draw of 375 gives
    // "37.5".
    QString decimal(int lowTenths, int highTenths) {
        const int v = lowTenths + below(highTenths - lowTenths + 1);
        return QString::number(v / 10) + u'.' + QString::number(v % 10);
    }
    // A village, a group 1 to 9 and a house 1 to 60, as in 西河村3组42号.
    QString address() {
        return pick(villages) + QString::number(1 + below(9)) + u"组"_s +
               QString::number(1 + below(60)) + u"号"_s;
    }

    // Lines of a page and their fee sum, exact as the windows sum.
    QString westernLines(Money *fee) {
        // Zero to three lines, so a visit may have no western prescription.
        QList<QStringList> lines;
        const int count = below(4);
        for (int i = 0; i < count; ++i) {
            const Drug &d = pick(westernDrugs);
            const int quantity = 1 + below(3);
            // A line costs price times quantity: 阿莫西林胶囊 at 1280 cents taken 2 gives 2560 cents.
            // The line keeps that amount, and the caller's fee gets it too.
            const Money lineFee = d.price * quantity;
            *fee += lineFee;
            lines << QStringList{QString::number(d.id),
                                 d.name,
                                 d.packing,
                                 QString::number(quantity) + d.unit,
                                 d.dose,
                                 d.usage,
                                 lineFee.plainText()};
        }
        return PrescriptionText::join(lines);
    }
    QString herbLines(Money *fee) {
        QList<QStringList> lines;
        // Herbs appear on 15 of every 100 pages on average.
        if (!percent(15)) return QString();
        const int count = 3 + below(3);
        for (int i = 0; i < count; ++i) {
            const Drug &h = herbs[i];
            const Money lineFee = h.price * h.dose.toLongLong();
            *fee += lineFee;
            lines << QStringList{QString::number(h.id), h.name, h.packing, h.dose + h.unit,
                                 lineFee.plainText()};
        }
        *fee = *fee * 7;
        return PrescriptionText::join(lines);
    }
    // At most one line, chosen with the given percent chance, with quantity 1 or 2.
    QString itemLines(const QList<Item> &items, int chance, Money *fee) {
        QList<QStringList> lines;
        if (!percent(chance)) return QString();
        const Item &item = pick(items);
        const int quantity = 1 + below(2);
        const Money lineFee = item.price * quantity;
        *fee += lineFee;
        // id, name, quantity, unit, amount: the cells an item line is saved with.
        lines << QStringList{QString::number(item.id), item.name, QString::number(quantity),
                             item.unit, lineFee.plainText()};
        return PrescriptionText::join(lines);
    }

  private:
    QRandomGenerator random_;
};

// One prepared insert of the named columns, reused for every row.
class Inserter {
  public:
    // Builds "insert into T (a,b,...) values (?,?,...)" with one mark per column and encodes it as
    // GB18030 before preparing it. If preparing fails, statement_ is null and ok() returns false,
    // so callers check ok() before the first insert.
    Inserter(sqlite3 *db, const QString &table, const QStringList &columns) {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i) marks << u"?"_s;
        const QByteArray sql =
            gb18030::encode(u"insert into "_s + table + u" ("_s + columns.join(u',') +
                            u") values ("_s + marks.join(u',') + u')');
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement_, nullptr) !=
            SQLITE_OK)
            statement_ = nullptr;
    }
    // sqlite3_finalize accepts a null statement, so an Inserter whose prepare failed still
    // destroys cleanly.
    ~Inserter() { sqlite3_finalize(statement_); }
    bool ok() const { return statement_ != nullptr; }

    // Binds values by position from 1, so their order must match the constructor's columns. Any
    // column left without a value is null, because the bindings are cleared after each row.
    bool insert(const QVariantList &values) {
        int index = 1;
        for (const QVariant &v : values) {
            // Only QVariants holding Int bind as integers. Numbers built as strings, such as ages,
            // are bound as text.
            if (v.typeId() == QMetaType::Int) {
                sqlite3_bind_int64(statement_, index, v.toInt());
            } else {
                const QByteArray bytes = gb18030::encode(v.toString());
                // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because bytes is
                // destroyed at the end of each pass.
                sqlite3_bind_text(statement_, index, bytes.constData(), int(bytes.size()),
                                  SQLITE_TRANSIENT);
            }
            ++index;
        }
        const bool done = sqlite3_step(statement_) == SQLITE_DONE;
        // Reset and clear the bindings so the same statement can take the next row.
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
        return done;
    }

  private:
    sqlite3_stmt *statement_ = nullptr;
};

// Opens the file read-write without creating it, so the file must already exist. "begin immediate"
// takes the write lock before any work. Work's inserts are committed only if work succeeds. On any
// failure they are rolled back, and the reason goes to error when error is given.
bool withTransaction(const QString &path, QString *error,
                     const std::function<bool(sqlite3 *, QString *)> &work) {
    auto failWith = [error](const QString &reason) {
        if (error) *error = reason;
        return false;
    };
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        // A failed sqlite3_open_v2 can still hand back a handle, so it is closed here as well.
        sqlite3_close(db);
        return failWith(u"cannot open "_s + path);
    }
    QString reason;
    bool done = sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr) == SQLITE_OK &&
                work(db, &reason);
    if (done) {
        done = sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (!done) {
        // Work can fail without giving a reason, for example when an Inserter does not prepare, so
        // SQLite's last message is used instead.
        if (reason.isEmpty()) reason = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    return done || failWith(reason);
}

QString yesNo(Generator &g, int yesPercent) {
    return g.percent(yesPercent) ? u"是"_s : u"否"_s;
}

}  // namespace

// Patients are aged 1 to 90 years. Birthdays go back that many years plus up to 364 days from
// options.lastDay. Each patient was added within the last options.days days, between 08:00 and
// 17:59.
bool addPatients(const QString &databasePath, int count, const Options &options, QString *error) {
    return withTransaction(databasePath, error, [&](sqlite3 *db, QString *reason) {
        Inserter insert(db, u"患者资料库"_s,
                        {u"姓名"_s, u"性别"_s, u"年龄"_s, u"生日"_s, u"电话"_s, u"身份证号"_s,
                         u"住址"_s, u"高血压"_s, u"糖尿病"_s, u"过敏史"_s, u"过敏源"_s,
                         u"拼音简码"_s, u"用户名"_s, u"添加时间"_s});
        if (!insert.ok()) return false;
        Generator g(options.seed);
        const QDate today = QDate::fromString(options.lastDay, Qt::ISODate);
        for (int i = 0; i < count; ++i) {
            const QString name = g.name();
            const int age = 1 + g.below(90);
            const QDate birthday = today.addYears(-age).addDays(-g.below(365));
            const bool allergic = g.percent(10);
            const QDateTime added(today.addDays(-g.below(options.days)),
                                  QTime(8 + g.below(10), g.below(60), g.below(60)));
            // The patient's 拼音简码 is stored in upper case, while addVisits stores pinyinInitials as
            // it comes.
            if (!insert.insert({name, g.percent(50) ? u"男"_s : u"女"_s, QString::number(age),
                                dateText(birthday), u"13"_s + g.digits(9), u"4105"_s + g.digits(14),
                                g.address(), yesNo(g, 20), yesNo(g, 10),
                                allergic ? u"有"_s : u"无"_s, allergic ? u"青霉素"_s : QString(),
                                pinyinInitials(name).toUpper(), u"管理员"_s,
                                dateTimeText(added)})) {
                *reason = u"insert failed: "_s + QString::fromUtf8(sqlite3_errmsg(db));
                return false;
            }
        }
        return true;
    });
}

bool addVisits(const QString &databasePath, int count, const Options &options, QString *error) {
    return withTransaction(databasePath, error, [&](sqlite3 *db, QString *reason) {
        const QStringList columns = {
            u"日期"_s,     u"患者ID"_s,     u"姓名"_s,     u"拼音简码"_s, u"性别"_s,
            u"年龄"_s,     u"岁月"_s,       u"电话"_s,     u"身份证"_s,   u"住址"_s,
            u"糖尿病"_s,   u"高血压"_s,     u"过敏史"_s,   u"过敏源"_s,   u"体温"_s,
            u"心率"_s,     u"收缩压"_s,     u"舒张压"_s,   u"呼吸"_s,     u"血糖"_s,
            u"主诉"_s,     u"症状及体征"_s, u"初步诊断"_s, u"西药处方"_s, u"中药处方"_s,
            u"中药用法"_s, u"中药剂次"_s,   u"检查项目"_s, u"治疗方"_s,   u"西药费"_s,
            u"中药费"_s,   u"检查费"_s,     u"治疗费"_s,   u"合计"_s,     u"实际入账"_s,
            u"欠费"_s,     u"医嘱"_s,       u"提交人"_s,   u"医生"_s,     u"删除"_s};
        Inserter insert(db, u"接诊记录"_s, columns);
        if (!insert.ok()) return false;
        Generator g(options.seed);
        // Patient ids are drawn at random from 1 to this count, unrelated to the name on the
        // visit. Without options.patients the count is one per five visits, and at least 1.
        const int patients = options.patients > 0 ? options.patients : std::max(1, count / 5);
        const QDateTime first(
            QDate::fromString(options.lastDay, Qt::ISODate).addDays(-options.days), QTime(8, 0));
        // Visits rise in time with their number, as they are saved one after
        // another; ten working hours a day.
        const qint64 span = qint64(options.days) * 10 * 3600;
        for (int i = 0; i < count; ++i) {
            // Spreads visits evenly over ten-hour days. With 30 days the span is 1,080,000 s, and
            // visit 50,000 of 100,000 falls at 540,000 s: day 15, second 0, so 08:00 of that day.
            const qint64 at = span * i / std::max(1, count);
            const QDateTime when = first.addDays(at / 36000).addSecs(at % 36000);
            const QString name = g.name();
            const bool infant = g.percent(5);
            // About 5 in 100 visits are infants whose age counts months, 1 to 11, saved with 岁月
            // "月".
            const int age = infant ? 1 + g.below(11) : 1 + g.below(90);
            const bool allergic = g.percent(10);
            // Blood pressure is recorded for every non-infant aged 35 or more, and for about one
            // in five other non-infants.
            const bool pressure = !infant && (age >= 35 || g.percent(20));
            Money western, herbal, examination, treatment;
            const QString westernText = g.westernLines(&western);
            const QString herbText = g.herbLines(&herbal);
            const QString examinationText = g.itemLines(examinations, 20, &examination);
            const QString treatmentText = g.itemLines(treatments, 15, &treatment);
            const Money total = western + herbal + examination + treatment;
            const bool owing = g.percent(8);
            // Owed is a whole number of yuan from 1 up to the total's whole yuan plus one. A total
            // of 2560 cents gives below(26), so owed is 100 to 2600 cents.
            const Money owed =
                owing ? Money::fromCents(100 * (1 + g.below(int(total.cents() / 100) + 1)))
                      : Money();
            // Same order as columns; the patient id is the only value bound as an integer.
            const QVariantList values = {
                dateTimeText(when),
                1 + g.below(patients),
                name,
                pinyinInitials(name),
                g.percent(50) ? u"男"_s : u"女"_s,
                QString::number(age),
                infant ? u"月"_s : u"岁"_s,
                u"13"_s + g.digits(9),
                u"4105"_s + g.digits(14),
                g.address(),
                yesNo(g, 10),
                yesNo(g, 20),
                allergic ? u"有"_s : u"无"_s,
                allergic ? u"青霉素"_s : QString(),
                g.decimal(361, 392),
                QString::number(60 + g.below(41)),
                pressure ? QString::number(100 + g.below(70)) : QString(),
                pressure ? QString::number(60 + g.below(40)) : QString(),
                QString::number(16 + g.below(7)),
                g.percent(30) ? g.decimal(40, 95) : QString(),
                g.pick(complaints),
                g.pick(signs),
                g.pick(diagnoses),
                westernText,
                herbText,
                herbText.isEmpty() ? QString() : u"水煎服 日一剂"_s,
                herbText.isEmpty() ? QString() : u"7"_s,
                examinationText,
                treatmentText,
                western.text(),
                herbal.text(),
                examination.text(),
                treatment.text(),
                total.text(),
                (total - owed).text(),
                owing ? owed.text() : QString(),
                g.pick(advice),
                u"管理员"_s,
                u"李医生"_s,
                g.percent(options.deletedPercent) ? u"真"_s : u"假"_s,
            };
            if (!insert.insert(values)) {
                *reason = u"insert failed: "_s + QString::fromUtf8(sqlite3_errmsg(db));
                return false;
            }
        }
        return true;
    });
}

// Each row repeats a catalog entry with its position appended to the name, so names do not repeat.
// 拼音简码 comes from the name without that number.
bool addDrugs(const QString &databasePath, int count, const Options &options, QString *error) {
    return withTransaction(databasePath, error, [&](sqlite3 *db, QString *reason) {
        Inserter insert(db, u"药品表"_s,
                        {u"商品名"_s, u"规格"_s, u"单位"_s, u"常用剂量"_s, u"剂量单位"_s, u"用法"_s,
                         u"价格"_s, u"类别"_s, u"拼音简码"_s, u"出库量"_s, u"添加时间"_s});
        if (!insert.ok()) return false;
        Generator g(options.seed);
        for (int i = 0; i < count; ++i) {
            // Every fifth row is a herb: i = 4, 9, 14, and so on.
            const bool herb = i % 5 == 4;
            const Drug &d = herb ? g.pick(herbs) : g.pick(westernDrugs);
            // A number keeps the names apart, as a catalog of many makers does.
            const QString name = d.name + QString::number(i + 1);
            if (!insert.insert({name, d.packing, d.unit, d.dose, herb ? u"g"_s : QString(), d.usage,
                                d.price.plainText(), herb ? u"中药饮片"_s : u"中西成药"_s,
                                pinyinInitials(d.name).toUpper(), QString::number(g.below(5000)),
                                u"2023-01-05 09："_s + QString::number(10 + g.below(50))})) {
                *reason = u"insert failed: "_s + QString::fromUtf8(sqlite3_errmsg(db));
                return false;
            }
        }
        return true;
    });
}

}  // namespace synthetic
