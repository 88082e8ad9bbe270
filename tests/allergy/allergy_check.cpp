// The allergy check without any window: the matching table, the allergen
// texts as doctors type them, the wording of the questions, the dictionary
// file and the clinic's own additions to it, and how long it all takes.
#include "allergy/allergy_check.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTest>
#include <algorithm>
#include <memory>

#include "allergy/drug_classes.h"
#include "clinic_test.h"
#include "core/gb18030.h"
#include "core/run_environment.h"

using namespace Qt::StringLiterals;
using allergy::Risk;

Q_DECLARE_METATYPE(allergy::Risk)

namespace {

const allergy::DrugClasses &compiledIn() {
    static const allergy::DrugClasses classes = allergy::loadDrugClasses(QString(), nullptr);
    return classes;
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

class AllergyCheckTest : public QObject {
    Q_OBJECT
  private slots:
    void matching_data();
    void matching();
    void allergenTexts_data();
    void allergenTexts();
    void wording();
    void shippedDictionaryReadsCleanly();
    void clinicFileExtendsTheDictionary();
    void clinicFileUnknownSection();
    void clinicFileInGbk();
    void timing();
    void heldOutTable();
};

void AllergyCheckTest::matching_data() {
    QTest::addColumn<QString>("allergens");
    QTest::addColumn<QString>("drug");
    QTest::addColumn<Risk>("risk");
    QTest::addColumn<QString>("allergen");  // which allergen the finding names

    // The allergen names the drug, or a fragment of its name.
    QTest::newRow("drug itself") << u"阿莫西林"_s << u"阿莫西林胶囊"_s << Risk::Match
                                 << u"阿莫西林"_s;
    QTest::newRow("fragment") << u"头孢"_s << u"头孢克肟分散片"_s << Risk::Match << u"头孢"_s;
    QTest::newRow("no class, own name")
        << u"维生素C"_s << u"维生素C片"_s << Risk::Match << u"维生素C"_s;
    QTest::newRow("ingredient") << u"甘草"_s << u"复方甘草片"_s << Risk::Match << u"甘草"_s;
    QTest::newRow("other dosage form")
        << u"双黄连口服液"_s << u"双黄连注射液"_s << Risk::Match << u"双黄连口服液"_s;
    QTest::newRow("full-width, case") << u"ＶＣ"_s << u"vc泡腾片"_s << Risk::Match << u"VC"_s;
    QTest::newRow("latin in any case") << u"smz"_s << u"SMZ片"_s << Risk::Match << u"smz"_s;

    // The allergen names a class the drug belongs to.
    QTest::newRow("class, penicillin")
        << u"青霉素"_s << u"阿莫西林胶囊"_s << Risk::Match << u"青霉素"_s;
    QTest::newRow("class name") << u"青霉素类"_s << u"注射用氨苄西林钠"_s << Risk::Match
                                << u"青霉素"_s;
    QTest::newRow("class alias") << u"头孢类"_s << u"头孢曲松钠"_s << Risk::Match << u"头孢"_s;
    QTest::newRow("sulfa") << u"磺胺过敏"_s << u"复方新诺明片"_s << Risk::Match << u"磺胺"_s;
    QTest::newRow("nsaid class") << u"解热镇痛药"_s << u"布洛芬缓释胶囊"_s << Risk::Match
                                 << u"解热镇痛药"_s;
    QTest::newRow("nsaid latin") << u"NSAIDs"_s << u"双氯芬酸钠肠溶片"_s << Risk::Match
                                 << u"NSAIDs"_s;
    QTest::newRow("iodine") << u"碘过敏"_s << u"碘海醇注射液"_s << Risk::Match << u"碘"_s;
    QTest::newRow("benzathine") << u"青霉素"_s << u"注射用苄星青霉素"_s << Risk::Match
                                << u"青霉素"_s;

    // The allergen names another drug of the drug's class.
    QTest::newRow("same class, penicillins")
        << u"阿莫西林"_s << u"哌拉西林他唑巴坦"_s << Risk::Match << u"阿莫西林"_s;
    QTest::newRow("same class, macrolides")
        << u"阿奇霉素"_s << u"红霉素肠溶片"_s << Risk::Match << u"阿奇霉素"_s;
    QTest::newRow("same class, quinolones")
        << u"左氧氟沙星"_s << u"诺氟沙星胶囊"_s << Risk::Match << u"左氧氟沙星"_s;
    QTest::newRow("same class, nsaids")
        << u"阿司匹林"_s << u"对乙酰氨基酚片"_s << Risk::Match << u"阿司匹林"_s;
    QTest::newRow("same class, aminoglycosides")
        << u"庆大霉素"_s << u"阿米卡星注射液"_s << Risk::Match << u"庆大霉素"_s;
    QTest::newRow("same class, tetracyclines")
        << u"四环素"_s << u"盐酸多西环素片"_s << Risk::Match << u"四环素"_s;
    QTest::newRow("herb under another name")
        << u"天花粉"_s << u"栝楼根"_s << Risk::Match << u"天花粉"_s;

    // Cross-reactive classes: a caution, not a match.
    QTest::newRow("penicillin, cephalosporin")
        << u"青霉素"_s << u"头孢克肟"_s << Risk::Caution << u"青霉素"_s;
    QTest::newRow("cephalosporin, penicillin")
        << u"头孢类"_s << u"阿莫西林胶囊"_s << Risk::Caution << u"头孢"_s;
    QTest::newRow("penicillin, carbapenem")
        << u"青霉素"_s << u"注射用美罗培南"_s << Risk::Caution << u"青霉素"_s;
    QTest::newRow("iodine antiseptic, contrast")
        << u"碘伏"_s << u"碘海醇注射液"_s << Risk::Caution << u"碘伏"_s;
    QTest::newRow("insect herbs") << u"全蝎"_s << u"蜈蚣"_s << Risk::Caution << u"全蝎"_s;
    // The everyday names: 碘酒 is 碘酊, 先锋 the cephalosporins.
    QTest::newRow("tincture of iodine, povidone")
        << u"碘酒"_s << u"碘伏消毒液"_s << Risk::Match << u"碘酒"_s;
    QTest::newRow("tincture of iodine, contrast")
        << u"碘酒过敏"_s << u"碘海醇注射液"_s << Risk::Caution << u"碘酒"_s;
    QTest::newRow("先锋, cephradine")
        << u"先锋过敏"_s << u"头孢拉定胶囊"_s << Risk::Match << u"先锋"_s;

    // Several allergens in one text.
    QTest::newRow("several, second matches")
        << u"磺胺、青霉素"_s << u"阿莫西林胶囊"_s << Risk::Match << u"青霉素"_s;
    QTest::newRow("several separators")
        << u"磺胺，头孢类;链霉素"_s << u"链霉素注射液"_s << Risk::Match << u"链霉素"_s;
    QTest::newRow("several, blank separated")
        << u"磺胺 青霉素"_s << u"头孢呋辛酯片"_s << Risk::Caution << u"青霉素"_s;
    QTest::newRow("match beats an earlier caution")
        << u"青霉素；头孢"_s << u"头孢克肟"_s << Risk::Match << u"头孢"_s;

    // Noise around the names.
    QTest::newRow("skin test positive")
        << u"青霉素皮试阳性"_s << u"阿莫西林胶囊"_s << Risk::Match << u"青霉素"_s;
    QTest::newRow("skin test in brackets")
        << u"青霉素（皮试+）"_s << u"阿莫西林胶囊"_s << Risk::Match << u"青霉素"_s;
    QTest::newRow("sentence") << u"对青霉素过敏"_s << u"阿莫西林胶囊"_s << Risk::Match
                              << u"青霉素"_s;
    QTest::newRow("class drugs") << u"磺胺类药物过敏"_s << u"磺胺嘧啶片"_s << Risk::Match
                                 << u"磺胺"_s;
    QTest::newRow("对乙酰 keeps its 对")
        << u"对乙酰氨基酚过敏"_s << u"布洛芬混悬液"_s << Risk::Match << u"对乙酰氨基酚"_s;

    // Names that share characters and nothing else.
    QTest::newRow("penicillin, azithromycin")
        << u"青霉素"_s << u"阿奇霉素分散片"_s << Risk::None << QString();
    QTest::newRow("amoxicillin, azithromycin")
        << u"阿莫西林"_s << u"阿奇霉素"_s << Risk::None << QString();
    QTest::newRow("cephalosporin, headache powder")
        << u"头孢"_s << u"头痛粉"_s << Risk::None << QString();
    QTest::newRow("headache powder, cephalosporin")
        << u"头痛粉"_s << u"头孢克肟"_s << Risk::None << QString();
    QTest::newRow("streptomycin, erythromycin")
        << u"链霉素"_s << u"红霉素软膏"_s << Risk::None << QString();
    QTest::newRow("pollen, trichosanthes root")
        << u"花粉"_s << u"天花粉"_s << Risk::None << QString();
    QTest::newRow("penicillin, vitamin")
        << u"青霉素"_s << u"维生素C片"_s << Risk::None << QString();
    QTest::newRow("ester, amide anaesthetic")
        << u"普鲁卡因"_s << u"利多卡因注射液"_s << Risk::None << QString();

    // Compound products: a drug matches by its ingredients, an allergen that
    // names a product by the product's.
    QTest::newRow("ingredient of a compound")
        << u"对乙酰氨基酚"_s << u"氨咖黄敏胶囊"_s << Risk::Match << u"对乙酰氨基酚"_s;
    QTest::newRow("class through an ingredient")
        << u"阿司匹林"_s << u"感冒灵颗粒"_s << Risk::Match << u"阿司匹林"_s;
    QTest::newRow("compound as the allergen")
        << u"感冒灵"_s << u"对乙酰氨基酚片"_s << Risk::Match << u"感冒灵"_s;
    QTest::newRow("compound allergen, compound drug")
        << u"复方甘草片"_s << u"复方樟脑酊"_s << Risk::Match << u"复方甘草片"_s;
    QTest::newRow("the longer product name counts")
        << u"伪麻黄碱"_s << u"泰诺林"_s << Risk::None << QString();
    QTest::newRow("a product's name inside another's")
        << u"阿片"_s << u"复方甘草酸苷片"_s << Risk::None << QString();
    QTest::newRow("pollen, a compound with 天花粉")
        << u"花粉"_s << u"消渴丸"_s << Risk::None << QString();
    QTest::newRow("no ingredient shared")
        << u"青霉素"_s << u"复方氨酚烷胺片"_s << Risk::None << QString();

    // Brand and common names, both ways.
    QTest::newRow("brand drug") << u"布洛芬"_s << u"美林"_s << Risk::Match << u"布洛芬"_s;
    QTest::newRow("brand allergen")
        << u"泰诺林"_s << u"对乙酰氨基酚片"_s << Risk::Match << u"泰诺林"_s;
    QTest::newRow("common name, class")
        << u"灭滴灵"_s << u"替硝唑片"_s << Risk::Match << u"灭滴灵"_s;
    QTest::newRow("brand of a class") << u"青霉素"_s << u"阿莫仙"_s << Risk::Match << u"青霉素"_s;
    QTest::newRow("brand, cross-reactive")
        << u"青霉素"_s << u"西力欣"_s << Risk::Caution << u"青霉素"_s;
    QTest::newRow("brands sharing a word") << u"病毒唑"_s << u"病毒灵"_s << Risk::None << QString();

    // Classes the dictionary lacked, and names that only look alike.
    QTest::newRow("nitroimidazoles")
        << u"甲硝唑"_s << u"奥硝唑分散片"_s << Risk::Match << u"甲硝唑"_s;
    QTest::newRow("lincosamides") << u"林可霉素"_s << u"盐酸克林霉素胶囊"_s << Risk::Match
                                  << u"林可霉素"_s;
    QTest::newRow("an azole of another kind")
        << u"甲硝唑"_s << u"奥美拉唑肠溶胶囊"_s << Risk::None << QString();
    QTest::newRow("lincosamide, macrolide")
        << u"克林霉素"_s << u"克拉霉素"_s << Risk::None << QString();
    QTest::newRow("sulfa, loop diuretic")
        << u"磺胺"_s << u"呋塞米片"_s << Risk::Caution << u"磺胺"_s;
    QTest::newRow("sulfonylurea, glitazone")
        << u"格列本脲"_s << u"盐酸吡格列酮片"_s << Risk::None << QString();
    // A fragment inside a longer name of another class: 西林 of 呋喃西林 (an
    // antiseptic), 普利 of 曲普利啶 (an antihistamine in 氨酚曲麻).
    QTest::newRow("penicillin, nitrofurazone")
        << u"青霉素"_s << u"呋喃西林溶液"_s << Risk::None << QString();
    QTest::newRow("nitrofurazone, amoxicillin")
        << u"呋喃西林"_s << u"阿莫西林胶囊"_s << Risk::None << QString();
    QTest::newRow("nitrofurazone, furazolidone")
        << u"呋喃西林"_s << u"呋喃唑酮片"_s << Risk::Match << u"呋喃西林"_s;
    QTest::newRow("ACE inhibitor, triprolidine")
        << u"卡托普利"_s << u"氨酚曲麻片"_s << Risk::None << QString();
    QTest::newRow("ACE inhibitors")
        << u"卡托普利"_s << u"马来酸依那普利片"_s << Risk::Match << u"卡托普利"_s;

    // What the compounds hold, by their labels.
    QTest::newRow("caffeine, children's 氨酚烷胺")
        << u"咖啡因"_s << u"小儿氨酚烷胺颗粒"_s << Risk::Match << u"咖啡因"_s;
    QTest::newRow("chlorphenamine, 日夜百服咛")
        << u"扑尔敏"_s << u"日夜百服咛"_s << Risk::Match << u"扑尔敏"_s;
    QTest::newRow("diphenhydramine, 日夜百服咛")
        << u"苯海拉明"_s << u"日夜百服咛"_s << Risk::None << QString();
    QTest::newRow("paracetamol, 酚氨咖敏")
        << u"扑热息痛"_s << u"酚氨咖敏片"_s << Risk::Match << u"扑热息痛"_s;
    QTest::newRow("chlorphenamine, 氨酚咖那敏")
        << u"氯苯那敏"_s << u"氨酚咖那敏片"_s << Risk::Match << u"氯苯那敏"_s;
    QTest::newRow("chlorphenamine, 感冒通")
        << u"氯苯那敏"_s << u"感冒通片"_s << Risk::Match << u"氯苯那敏"_s;
    QTest::newRow("ibuprofen, 复方锌布")
        << u"布洛芬"_s << u"复方锌布颗粒"_s << Risk::Match << u"布洛芬"_s;
    QTest::newRow("bezoar, adult 氨酚黄那敏")
        << u"人工牛黄"_s << u"氨酚黄那敏颗粒"_s << Risk::Match << u"人工牛黄"_s;

    // Spellings: traditional characters, blanks inside a name, variants.
    QTest::newRow("traditional allergen")
        << u"青黴素過敏"_s << u"阿莫西林胶囊"_s << Risk::Match << u"青霉素"_s;
    QTest::newRow("traditional drug") << u"头孢"_s << u"頭孢氨苄膠囊"_s << Risk::Match << u"头孢"_s;
    QTest::newRow("blanks inside the allergen")
        << u"青 霉 素"_s << u"阿莫西林胶囊"_s << Risk::Match << u"青霉素"_s;
    QTest::newRow("blanks inside the drug")
        << u"甲硝唑"_s << u"甲 硝 唑 片"_s << Risk::Match << u"甲硝唑"_s;
    QTest::newRow("variant") << u"阿斯匹林"_s << u"阿司匹林肠溶片"_s << Risk::Match
                             << u"阿斯匹林"_s;
    QTest::newRow("variant inside a compound")
        << u"阿司匹林"_s << u"复方阿斯匹林片"_s << Risk::Match << u"阿司匹林"_s;
    QTest::newRow("older character")
        << u"氨基糖甙类"_s << u"庆大霉素注射液"_s << Risk::Match << u"氨基糖苷"_s;

    // Nothing to check against.
    QTest::newRow("empty") << QString() << u"阿莫西林胶囊"_s << Risk::None << QString();
    QTest::newRow("无") << u"无"_s << u"阿莫西林胶囊"_s << Risk::None << QString();
    QTest::newRow("only separators")
        << u" ，、 ;"_s << u"阿莫西林胶囊"_s << Risk::None << QString();
    QTest::newRow("only noise") << u"过敏"_s << u"阿莫西林胶囊"_s << Risk::None << QString();
    QTest::newRow("no drug name") << u"青霉素"_s << QString() << Risk::None << QString();
}

void AllergyCheckTest::matching() {
    QFETCH(QString, allergens);
    QFETCH(QString, drug);
    QFETCH(Risk, risk);
    QFETCH(QString, allergen);
    const allergy::Finding found = allergy::checkDrug(allergens, drug, compiledIn());
    QCOMPARE(found.risk, risk);
    QCOMPARE(found.allergen, allergen);
    QCOMPARE(found.drug, drug);
}

void AllergyCheckTest::allergenTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("allergens");
    QTest::newRow("every separator")
        << u"青霉素、头孢类，磺胺,链霉素;红霉素；碘 布洛芬　甘草"_s
        << QStringList{u"青霉素"_s, u"头孢"_s, u"磺胺"_s,   u"链霉素"_s,
                       u"红霉素"_s, u"碘"_s,   u"布洛芬"_s, u"甘草"_s};
    QTest::newRow("noise and repeats") << u"青霉素皮试阳性、青霉素类过敏反应、无、磺胺类药物"_s
                                       << QStringList{u"青霉素"_s, u"磺胺"_s};
    QTest::newRow("blanks inside names")
        << u"青 霉 素、头 孢 类，碘 布洛芬；阿 莫 西 林"_s
        << QStringList{u"青霉素"_s, u"头孢"_s, u"碘"_s, u"布洛芬"_s, u"阿莫西林"_s};
    QTest::newRow("traditional") << u"青黴素過敏、磺胺類藥物"_s
                                 << QStringList{u"青霉素"_s, u"磺胺"_s};
    QTest::newRow("nothing") << u"无"_s << QStringList{};
    QTest::newRow("empty") << QString() << QStringList{};
}

void AllergyCheckTest::allergenTexts() {
    QFETCH(QString, text);
    QFETCH(QStringList, allergens);
    QStringList read;
    for (const allergy::Allergen &a : allergy::readAllergens(text, compiledIn())) read << a.text;
    QCOMPARE(read, allergens);
}

// The doctor reads these; they name the allergen, the drug and why.
void AllergyCheckTest::wording() {
    const auto check = [](const QString &allergens, const QString &drug) {
        return allergy::checkDrug(allergens, drug, compiledIn());
    };
    const allergy::Finding amoxicillin = check(u"青霉素"_s, u"阿莫西林胶囊"_s);
    QCOMPARE(allergy::addQuestion(amoxicillin),
             u"患者对青霉素过敏，阿莫西林胶囊属青霉素类，确定要添加吗？"_s);
    QCOMPARE(allergy::addQuestion(check(u"维生素C"_s, u"维生素C片"_s)),
             u"患者对维生素C过敏，确定要添加维生素C片吗？"_s);
    QCOMPARE(allergy::addQuestion(check(u"甘草"_s, u"复方甘草片"_s)),
             u"患者对甘草过敏，复方甘草片含甘草，确定要添加吗？"_s);
    QCOMPARE(allergy::addQuestion(check(u"天花粉"_s, u"栝楼根"_s)),
             u"患者对天花粉过敏，栝楼根即天花粉，确定要添加吗？"_s);
    QCOMPARE(allergy::addQuestion(check(u"栝楼根"_s, u"天花粉"_s)),
             u"患者对栝楼根过敏，天花粉即栝楼根，确定要添加吗？"_s);
    QCOMPARE(allergy::cautionNote(check(u"青霉素"_s, u"头孢克肟"_s)),
             u"注意：患者对青霉素过敏，头孢克肟属头孢菌素类，与青霉素类可能交叉过敏。"_s);
    QCOMPARE(allergy::cautionNote(check(u"全蝎"_s, u"蜈蚣"_s)),
             u"注意：患者对全蝎过敏，蜈蚣与全蝎可能交叉过敏。"_s);
    // Through a product's ingredients and other names.
    QCOMPARE(allergy::addQuestion(check(u"布洛芬"_s, u"芬必得"_s)),
             u"患者对布洛芬过敏，芬必得即布洛芬，确定要添加吗？"_s);
    QCOMPARE(allergy::addQuestion(check(u"阿司匹林"_s, u"感冒灵颗粒"_s)),
             u"患者对阿司匹林过敏，感冒灵颗粒含对乙酰氨基酚，属解热镇痛药，确定要添加吗？"_s);
    QCOMPARE(allergy::addQuestion(check(u"芬必得"_s, u"布洛芬缓释胶囊"_s)),
             u"患者对芬必得过敏，布洛芬缓释胶囊与芬必得同为布洛芬，确定要添加吗？"_s);
    QCOMPARE(allergy::addQuestion(check(u"扑热息痛"_s, u"氨咖黄敏胶囊"_s)),
             u"患者对扑热息痛过敏，氨咖黄敏胶囊含对乙酰氨基酚（即扑热息痛），确定要添加吗？"_s);
    // 散利痛 holds no aspirin; it is asked about by its class.
    QCOMPARE(allergy::addQuestion(check(u"阿司匹林"_s, u"散利痛"_s)),
             u"患者对阿司匹林过敏，散利痛含对乙酰氨基酚，属解热镇痛药，确定要添加吗？"_s);
    QCOMPARE(allergy::addQuestion(check(u"去痛片"_s, u"感冒灵颗粒"_s)),
             u"患者对去痛片过敏，感冒灵颗粒与去痛片同含咖啡因，确定要添加吗？"_s);
    QCOMPARE(allergy::addQuestion(check(u"感冒灵"_s, u"双氯芬酸钠缓释片"_s)),
             u"患者对感冒灵过敏，双氯芬酸钠缓释片属解热镇痛药，与感冒灵所含对乙酰氨基酚同类，"
             u"确定要添加吗？"_s);
    QCOMPARE(allergy::cautionNote(check(u"青霉素"_s, u"西力欣"_s)),
             u"注意：患者对青霉素过敏，西力欣即头孢呋辛，属头孢菌素类，与青霉素类可能交叉过敏。"_s);
    QCOMPARE(allergy::cautionNote(check(u"速尿"_s, u"格列本脲片"_s)),
             u"注意：患者对速尿过敏，格列本脲片属磺酰脲类，与含磺酰胺利尿药可能交叉过敏"
             u"（速尿即呋塞米）。"_s);
    QCOMPARE(allergy::saveQuestion({amoxicillin, check(u"磺胺"_s, u"复方新诺明片"_s)}),
             u"患者对青霉素、磺胺过敏，处方中有以下药品：\n"
             u"阿莫西林胶囊属青霉素类\n复方新诺明片属磺胺类\n确定要保存吗？"_s);
}

// The file shipped with the program has every line in order and the classes
// the check is known by.
void AllergyCheckTest::shippedDictionaryReadsCleanly() {
    QStringList problems;
    const allergy::DrugClasses classes = allergy::loadDrugClasses(QString(), &problems);
    QCOMPARE(problems, QStringList{});
    for (const QString &name : {u"青霉素类"_s, u"头孢菌素类"_s, u"磺胺类"_s, u"大环内酯类"_s,
                                u"喹诺酮类"_s, u"四环素类"_s, u"氨基糖苷类"_s, u"解热镇痛药"_s,
                                u"NSAIDs"_s, u"碘造影剂"_s, u"硝基咪唑类"_s, u"林可酰胺类"_s})
        QVERIFY2(classes.find(name) >= 0, qPrintable(name));
    // The readable copy in the source tree is the one compiled in.
    QFile source(qEnvironmentVariable("CLINIC_SOURCE_DIR") + u"/src/allergy/drug_classes.txt"_s);
    QFile compiled(u":/allergy/drug_classes.txt"_s);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QVERIFY(compiled.open(QIODevice::ReadOnly));
    const QByteArray text = source.readAll();
    QCOMPARE(compiled.readAll(), text);
    // It is read without the transliterator, so it must be simplified already.
    QCOMPARE(allergy::simplifiedChinese(QString::fromUtf8(text)), QString::fromUtf8(text));
}

// The clinic's 药物类别.txt beside the database adds a class, adds a
// fragment to a known class and a cross-reaction; a line it cannot use is
// named with its number, and the rest still counts.
void AllergyCheckTest::clinicFileExtendsTheDictionary() {
    TestRunDirectory run;
    QCOMPARE(allergy::clinicClassesFile(), QDir(run.path()).filePath(u"药物类别.txt"_s));
    writeFile(allergy::clinicClassesFile(),
              u"# 本院补充\n"
              u"[药物类别]\n"
              u"青霉素类 益萨林\n"
              u"抗真菌药/唑类 康唑\n"
              u"[交叉过敏]\n"
              u"抗真菌药 四环素类\n"
              u"抗真菌药 没有这类\n"
              u"[别的]\n"
              u"[复方制剂]\n"
              u"本院感冒散/感冒散 对乙酰氨基酚、氯苯那敏\n"
              u"本院空方\n"
              u"[别名]\n"
              u"布洛芬 本院止痛片\n"_s.toUtf8());
    QStringList problems;
    const allergy::DrugClasses classes =
        allergy::loadDrugClasses(allergy::clinicClassesFile(), &problems);
    QCOMPARE(
        problems,
        (QStringList{
            u"药物类别.txt第7行：没有名为“没有这类”的类别，此类别未计入交叉过敏。"_s,
            u"药物类别.txt第8行：不认识的段落“[别的]”，应为[药物类别]、[复方制剂]、[别名]、[交叉过敏]之一。"_s,
            u"药物类别.txt第11行：复方制剂“本院空方”没有写成分，未使用。"_s}));
    QCOMPARE(allergy::checkDrug(u"青霉素"_s, u"益萨林胶囊"_s, classes).risk, Risk::Match);
    QCOMPARE(allergy::checkDrug(u"唑类"_s, u"氟康唑胶囊"_s, classes).risk, Risk::Match);
    QCOMPARE(allergy::checkDrug(u"酮康唑"_s, u"米诺环素"_s, classes).risk, Risk::Caution);
    QCOMPARE(allergy::checkDrug(u"氯苯那敏"_s, u"本院感冒散"_s, classes).risk, Risk::Match);
    QCOMPARE(allergy::checkDrug(u"阿司匹林"_s, u"感冒散"_s, classes).risk, Risk::Match);
    QCOMPARE(allergy::checkDrug(u"布洛芬"_s, u"本院止痛片"_s, classes).risk, Risk::Match);
    QCOMPARE(allergy::checkDrug(u"本院止痛片"_s, u"布洛芬缓释胶囊"_s, classes).risk, Risk::Match);
    // Without the file, none of it.
    QCOMPARE(allergy::checkDrug(u"青霉素"_s, u"益萨林胶囊"_s, compiledIn()).risk, Risk::None);
    QCOMPARE(allergy::checkDrug(u"氯苯那敏"_s, u"本院感冒散"_s, compiledIn()).risk, Risk::None);
    QCOMPARE(allergy::checkDrug(u"布洛芬"_s, u"本院止痛片"_s, compiledIn()).risk, Risk::None);
}

// A line under a section the program does not know is told and left out,
// not read as a line of the section before it (here a class 本院退热散 that
// would have matched every drug with 对乙酰氨基酚).
void AllergyCheckTest::clinicFileUnknownSection() {
    TestRunDirectory run;
    writeFile(allergy::clinicClassesFile(),
              u"[药物类别]\n抗真菌药 康唑\n[复方]\n本院退热散 对乙酰氨基酚\n"_s.toUtf8());
    QStringList problems;
    const allergy::DrugClasses classes =
        allergy::loadDrugClasses(allergy::clinicClassesFile(), &problems);
    QCOMPARE(
        problems,
        (QStringList{
            u"药物类别.txt第3行：不认识的段落“[复方]”，应为[药物类别]、[复方制剂]、[别名]、[交叉过敏]之一。"_s,
            u"药物类别.txt第4行：写在不认识的段落“[复方]”之下，未使用。"_s}));
    QCOMPARE(allergy::checkDrug(u"本院退热散"_s, u"对乙酰氨基酚片"_s, classes).risk, Risk::None);
    QCOMPARE(allergy::checkDrug(u"抗真菌药"_s, u"氟康唑胶囊"_s, classes).risk, Risk::Match);
}

// Saved from Notepad on a Chinese Windows, the file is GBK.
void AllergyCheckTest::clinicFileInGbk() {
    TestRunDirectory run;
    writeFile(allergy::clinicClassesFile(), gb18030::encode(u"[药物类别]\n抗真菌药 康唑\n"_s));
    QStringList problems;
    const allergy::DrugClasses classes =
        allergy::loadDrugClasses(allergy::clinicClassesFile(), &problems);
    QCOMPARE(problems, QStringList{});
    QCOMPARE(allergy::checkDrug(u"抗真菌药"_s, u"氟康唑胶囊"_s, classes).risk, Risk::Match);
}

// The dictionary is read at start in well under 10 ms; checking a
// prescription of 20 lines takes well under 1 ms.
void AllergyCheckTest::timing() {
    QElapsedTimer timer;
    timer.start();
    const allergy::DrugClasses first = allergy::loadDrugClasses(QString(), nullptr);
    const qint64 firstRead = timer.nsecsElapsed();
    QVERIFY(!first.classes().isEmpty());
    QList<qint64> reads;
    for (int i = 0; i < 20; ++i) {
        timer.restart();
        const allergy::DrugClasses again = allergy::loadDrugClasses(QString(), nullptr);
        reads << timer.nsecsElapsed();
        QCOMPARE(again.classes().size(), first.classes().size());
    }
    std::sort(reads.begin(), reads.end());

    const QStringList prescription = {
        u"阿莫西林胶囊"_s,     u"头孢克肟分散片"_s,   u"维生素C片"_s,
        u"布洛芬缓释胶囊"_s,   u"复方甘草片"_s,       u"左氧氟沙星片"_s,
        u"阿奇霉素分散片"_s,   u"氯雷他定片"_s,       u"蒙脱石散"_s,
        u"奥美拉唑肠溶胶囊"_s, u"硝苯地平缓释片"_s,   u"二甲双胍片"_s,
        u"葡萄糖注射液"_s,     u"0.9%氯化钠注射液"_s, u"地塞米松磷酸钠注射液"_s,
        u"利巴韦林颗粒"_s,     u"板蓝根颗粒"_s,       u"双黄连口服液"_s,
        u"复方新诺明片"_s,     u"庆大霉素注射液"_s};
    QCOMPARE(prescription.size(), 20);
    QList<qint64> checks;
    int matches = 0;
    for (int i = 0; i < 50; ++i) {
        timer.restart();
        const QList<allergy::Allergen> allergens =
            allergy::readAllergens(u"青霉素皮试阳性、磺胺类，花粉"_s, first);
        matches = 0;
        for (const QString &drug : prescription)
            if (allergy::checkDrug(allergens, drug, first).risk == Risk::Match) ++matches;
        checks << timer.nsecsElapsed();
    }
    const qint64 firstCheck = checks.first();
    std::sort(checks.begin(), checks.end());
    QCOMPARE(matches, 2);  // 阿莫西林胶囊, 复方新诺明片

    qInfo(
        "dictionary read: first %.3f ms, median %.3f ms; 20-line check: first %.3f ms, "
        "median %.3f ms, slowest %.3f ms",
        firstRead / 1e6, reads[reads.size() / 2] / 1e6, firstCheck / 1e6,
        checks[checks.size() / 2] / 1e6, checks.last() / 1e6);
    QVERIFY2(firstRead < 10'000'000, "the dictionary took 10 ms or more to read");
    QVERIFY2(checks[checks.size() / 2] < 1'000'000, "a 20-line check took 1 ms or more");
}

// The table of pairs kept apart from the dictionary (held_out_pairs.txt,
// written before the dictionary was extended): the share of exact outcomes,
// and not one question where the table says a note or nothing.
void AllergyCheckTest::heldOutTable() {
    QFile file(qEnvironmentVariable("CLINIC_SOURCE_DIR") + u"/tests/allergy/held_out_pairs.txt"_s);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QHash<QString, Risk> outcomes = {
        {u"询问"_s, Risk::Match}, {u"提醒"_s, Risk::Caution}, {u"无"_s, Risk::None}};
    const auto outcomeName = [&](Risk risk) { return outcomes.key(risk); };
    int pairs = 0, exact = 0, falseQuestions = 0, missed = 0;
    QStringList wrong;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QStringList cells = line.split(u'|');
        QVERIFY2(cells.size() == 3 && outcomes.contains(cells[2].trimmed()),
                 qPrintable(u"第%1行：%2"_s.arg(i + 1).arg(line)));
        const Risk expected = outcomes.value(cells[2].trimmed());
        const allergy::Finding found =
            allergy::checkDrug(cells[0].trimmed(), cells[1].trimmed(), compiledIn());
        ++pairs;
        if (found.risk == expected) {
            ++exact;
            continue;
        }
        if (found.risk == Risk::Match) ++falseQuestions;
        if (expected == Risk::Match) ++missed;
        wrong << u"  %1 | %2：应为%3，得%4"_s.arg(cells[0].trimmed(), cells[1].trimmed(),
                                                  outcomeName(expected), outcomeName(found.risk));
    }
    qInfo(
        "held-out pairs: %d, exact %d (%.1f%%), questions where none belongs %d, "
        "questions missed %d",
        pairs, exact, 100.0 * exact / pairs, falseQuestions, missed);
    if (!wrong.isEmpty()) qInfo("%s", qPrintable(wrong.join(u'\n')));
    QVERIFY(pairs >= 120);
    QCOMPARE(falseQuestions, 0);
    QVERIFY2(exact * 100 >= pairs * 97, "fewer than 97% of the held-out pairs exact");
}

QTEST_GUILESS_MAIN(AllergyCheckTest)
#include "allergy_check.moc"
