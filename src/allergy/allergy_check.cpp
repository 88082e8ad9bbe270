#include "allergy/allergy_check.h"

#include <algorithm>

namespace allergy {

namespace {

// What doctors write around an allergen's name, longest first so that
// "过敏反应" goes whole rather than leaving "反应".
const QStringList &noiseWords() {
    static const QStringList words = {
        QStringLiteral("过敏反应"), QStringLiteral("过敏源"), QStringLiteral("过敏原"),
        QStringLiteral("过敏史"),   QStringLiteral("过敏性"), QStringLiteral("皮试阳性"),
        QStringLiteral("过敏"),     QStringLiteral("皮试"),   QStringLiteral("阳性"),
        QStringLiteral("可疑"),     QStringLiteral("+")};
    return words;
}

// Trailing words that say "the class of" or "and the like".
const QStringList &trailingWords() {
    static const QStringList words = {QStringLiteral("类药物"), QStringLiteral("类药"),
                                      QStringLiteral("类"), QStringLiteral("等")};
    return words;
}

// Texts that name no allergen.
bool namesNothing(const QString &text) {
    static const QStringList nothing = {
        QStringLiteral("无"),   QStringLiteral("否"),   QStringLiteral("有"),
        QStringLiteral("没有"), QStringLiteral("不详"), QStringLiteral("未知"),
        QStringLiteral("不明"), QStringLiteral("药物"), QStringLiteral("药"),
        QStringLiteral("其他"), QStringLiteral("其它")};
    if (nothing.contains(text)) return true;
    for (const QChar c : text)
        if (c.isLetter()) return false;
    return true;
}

// Dosage forms at the end of a name, longest first: 双黄连口服液 and
// 双黄连注射液 are the same drug to an allergic patient.
const QStringList &dosageForms() {
    static const QStringList forms = {
        QStringLiteral("干混悬剂"), QStringLiteral("口服溶液"), QStringLiteral("肠溶胶囊"),
        QStringLiteral("注射液"),   QStringLiteral("注射剂"),   QStringLiteral("粉针剂"),
        QStringLiteral("口服液"),   QStringLiteral("混悬液"),   QStringLiteral("软胶囊"),
        QStringLiteral("缓释片"),   QStringLiteral("控释片"),   QStringLiteral("肠溶片"),
        QStringLiteral("分散片"),   QStringLiteral("泡腾片"),   QStringLiteral("咀嚼片"),
        QStringLiteral("滴眼液"),   QStringLiteral("滴耳液"),   QStringLiteral("滴鼻液"),
        QStringLiteral("喷雾剂"),   QStringLiteral("气雾剂"),   QStringLiteral("颗粒剂"),
        QStringLiteral("胶囊"),     QStringLiteral("颗粒"),     QStringLiteral("冲剂"),
        QStringLiteral("糖浆"),     QStringLiteral("粉针"),     QStringLiteral("针剂"),
        QStringLiteral("溶液"),     QStringLiteral("片剂"),     QStringLiteral("含片"),
        QStringLiteral("胶丸"),     QStringLiteral("滴丸"),     QStringLiteral("软膏"),
        QStringLiteral("乳膏"),     QStringLiteral("眼膏"),     QStringLiteral("凝胶"),
        QStringLiteral("栓剂"),     QStringLiteral("贴剂"),     QStringLiteral("合剂"),
        QStringLiteral("散剂"),     QStringLiteral("搽剂"),     QStringLiteral("洗剂"),
        QStringLiteral("片"),       QStringLiteral("丸"),       QStringLiteral("散"),
        QStringLiteral("膏"),       QStringLiteral("栓"),       QStringLiteral("贴")};
    return forms;
}

QString withoutDosageForm(QString name) {
    const QString injected = QStringLiteral("注射用");
    if (name.startsWith(injected) && name.size() > injected.size() + 1)
        name.remove(0, injected.size());
    for (const QString &form : dosageForms()) {
        // 碘酊 stays 碘酊: one character names nothing precisely enough.
        if (name.endsWith(form) && name.size() - form.size() >= 2) return name.chopped(form.size());
    }
    return name;
}

QString cleaned(QString text) {
    for (const QString &noise : noiseWords()) text.remove(noise);
    text = text.trimmed();
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (const QString &word : trailingWords()) {
            if (text.size() > word.size() && text.endsWith(word)) {
                text.chop(word.size());
                stripped = true;
            }
        }
    }
    // "对青霉素过敏": the 对 is the sentence's, not the drug's; but 对乙酰氨基酚
    // keeps it.
    if (text.startsWith(u'对') && text.size() > 2 && !text.startsWith(QStringLiteral("对乙酰")))
        text.remove(0, 1);
    return text.trimmed();
}

// True when the allergen's name lies in the drug's name as itself, not as a
// piece of a longer name of a class the allergen is not in: 花粉 (pollen)
// does not name 天花粉.
bool namedDirectly(const Allergen &allergen, const QString &drug, const ClassIndexes &drugClasses,
                   const DrugClasses &classes) {
    if (allergen.core.size() < 2 || !drug.contains(allergen.core)) return false;
    for (const int c : drugClasses) {
        if (allergen.classes.contains(c)) continue;
        for (const QString &fragment : classes.classes()[c].fragments) {
            if (fragment.size() > allergen.core.size() && fragment.contains(allergen.core) &&
                drug.contains(fragment))
                return false;
        }
    }
    return true;
}

QString classReason(const DrugClass &shared, const Allergen &allergen, const QString &drug) {
    if (shared.isCategory()) return QStringLiteral("属") + shared.name;
    // One herb under two names: 栝楼根即天花粉, 天花粉即栝楼根.
    return QStringLiteral("即") +
           (comparable(drug).contains(comparable(shared.name)) ? allergen.name : shared.name);
}

}  // namespace

QList<Allergen> readAllergens(const QString &allergenText, const DrugClasses &classes) {
    QList<Allergen> allergens;
    // After the normalisation full-width signs are ASCII: ，；（）：／｜ need
    // no place of their own.
    const QStringList pieces =
        splitAt(allergenText.normalized(QString::NormalizationForm_KC), u"、,;/|()[]【】。:");
    for (const QString &piece : pieces) {
        Allergen allergen;
        allergen.text = cleaned(piece);
        if (namesNothing(allergen.text)) continue;
        allergen.name = withoutDosageForm(allergen.text);
        allergen.core = comparable(allergen.name);
        const bool known = std::any_of(allergens.cbegin(), allergens.cend(),
                                       [&](const Allergen &a) { return a.core == allergen.core; });
        if (known) continue;
        allergen.classes = classes.classesOfAllergen(comparable(allergen.text));
        allergens.append(allergen);
    }
    return allergens;
}

Finding checkDrug(const QList<Allergen> &allergens, const QString &drugName,
                  const DrugClasses &classes) {
    Finding found;
    found.drug = drugName;
    if (allergens.isEmpty()) return found;
    const QString drug = comparable(drugName);
    if (drug.isEmpty()) return found;
    const ClassIndexes drugClasses = classes.classesOfDrug(drug);

    for (const Allergen &allergen : allergens) {
        const auto shared = std::find_if(drugClasses.cbegin(), drugClasses.cend(),
                                         [&](int c) { return allergen.classes.contains(c); });
        const bool direct = namedDirectly(allergen, drug, drugClasses, classes);
        if (shared == drugClasses.cend() && !direct) continue;
        found.risk = Risk::Match;
        found.allergen = allergen.text;
        if (shared != drugClasses.cend() && (classes.classes()[*shared].isCategory() || !direct))
            found.reason = classReason(classes.classes()[*shared], allergen, drugName);
        else if (comparable(withoutDosageForm(drugName)) != allergen.core)
            found.reason = QStringLiteral("含") + allergen.name;
        return found;
    }

    for (const Allergen &allergen : allergens) {
        for (const int drugClass : drugClasses) {
            for (const int allergenClass : allergen.classes) {
                if (!classes.crossReactive(drugClass, allergenClass)) continue;
                const DrugClass &own = classes.classes()[drugClass];
                found.risk = Risk::Caution;
                found.allergen = allergen.text;
                found.reason = (own.isCategory() ? QStringLiteral("属%1，与").arg(own.name)
                                                 : QStringLiteral("与")) +
                               classes.classes()[allergenClass].name +
                               QStringLiteral("可能交叉过敏");
                return found;
            }
        }
    }
    return found;
}

Finding checkDrug(const QString &allergenText, const QString &drugName,
                  const DrugClasses &classes) {
    return checkDrug(readAllergens(allergenText, classes), drugName, classes);
}

QString addQuestion(const Finding &match) {
    if (match.reason.isEmpty())
        return QStringLiteral("患者对%1过敏，确定要添加%2吗？").arg(match.allergen, match.drug);
    return QStringLiteral("患者对%1过敏，%2%3，确定要添加吗？")
        .arg(match.allergen, match.drug, match.reason);
}

QString cautionNote(const Finding &caution) {
    return QStringLiteral("注意：患者对%1过敏，%2%3。")
        .arg(caution.allergen, caution.drug, caution.reason);
}

QString saveQuestion(const QList<Finding> &matches) {
    QStringList allergens, lines;
    for (const Finding &match : matches) {
        if (!allergens.contains(match.allergen)) allergens.append(match.allergen);
        lines.append(match.drug + match.reason);
    }
    return QStringLiteral("患者对%1过敏，处方中有以下药品：\n%2\n确定要保存吗？")
        .arg(allergens.join(u'、'), lines.join(u'\n'));
}

}  // namespace allergy
