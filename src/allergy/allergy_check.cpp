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
bool namedDirectly(const QString &allergen, const ClassIndexes &allergenClasses,
                   const QString &drug, const ClassIndexes &drugClasses,
                   const DrugClasses &classes) {
    if (allergen.size() < 2 || !drug.contains(allergen)) return false;
    for (const int c : drugClasses) {
        if (allergenClasses.contains(c)) continue;
        for (const QString &fragment : classes.classes()[c].fragments) {
            if (fragment.size() > allergen.size() && fragment.contains(allergen) &&
                drug.contains(fragment))
                return false;
        }
    }
    return true;
}

QString classReason(const DrugClass &shared, const QString &allergenName, const QString &drug) {
    if (shared.isCategory()) return QStringLiteral("属") + shared.name;
    // One herb under two names: 栝楼根即天花粉, 天花粉即栝楼根.
    return QStringLiteral("即") +
           (comparable(drug).contains(comparable(shared.name)) ? allergenName : shared.name);
}

// One name a side of the check goes by: the drug's or the allergen's own, or
// an ingredient of the product it names.
struct Name {
    QString key;                             // comparable
    ClassIndexes classes;                    // its classes
    const Ingredient *ingredient = nullptr;  // null for the own name
};

QList<Name> drugNames(const QString &drug, const QList<Ingredient> &ingredients,
                      const DrugClasses &classes) {
    QList<Name> names{{drug, classes.classesOfDrug(drug), nullptr}};
    for (const Ingredient &i : ingredients) names.append({i.key, classes.classesOfDrug(i.key), &i});
    return names;
}

QList<Name> allergenNames(const Allergen &allergen) {
    QList<Name> names{{allergen.core, allergen.classes, nullptr}};
    for (qsizetype i = 0; i < allergen.ingredients.size(); ++i)
        names.append({allergen.ingredients[i].key, allergen.ingredientClasses.value(i),
                      &allergen.ingredients[i]});
    return names;
}

// "即布洛芬" for a brand, "含对乙酰氨基酚" for a compound.
QString holding(const Ingredient &i) {
    return (i.otherName ? QStringLiteral("即") : QStringLiteral("含")) + i.name;
}

// Why a drug matches an allergen, by the names that met (see Finding::reason).
QString matchReason(const Allergen &allergen, const Name &side, const QString &drugName,
                    const Name &entry, int shared, bool direct, const DrugClasses &classes) {
    const DrugClass *sharedClass = shared >= 0 ? &classes.classes()[shared] : nullptr;
    if (!side.ingredient) {
        if (!entry.ingredient) {
            if (sharedClass && (sharedClass->isCategory() || !direct))
                return classReason(*sharedClass, allergen.name, drugName);
            if (comparable(withoutDosageForm(drugName)) != allergen.core)
                return QStringLiteral("含") + allergen.name;
            return QString();
        }
        if (direct) return holding(*entry.ingredient);
        return holding(*entry.ingredient) + u'，' +
               classReason(*sharedClass, allergen.name, entry.ingredient->name);
    }
    const Ingredient &held = *side.ingredient;
    if (direct) {
        // 感冒灵颗粒含对乙酰氨基酚（即扑热息痛）.
        if (held.otherName && entry.ingredient && !entry.ingredient->otherName)
            return QStringLiteral("含%1（即%2）").arg(held.name, allergen.text);
        const bool bothOtherNames =
            held.otherName && (!entry.ingredient || entry.ingredient->otherName);
        return QStringLiteral("与%1%2%3")
            .arg(allergen.text, bothOtherNames ? QStringLiteral("同为") : QStringLiteral("同含"),
                 held.name);
    }
    const QString ofAllergen =
        allergen.text + (held.otherName ? QStringLiteral("（即%1）").arg(held.name)
                                        : QStringLiteral("所含%1").arg(held.name));
    return (entry.ingredient ? holding(*entry.ingredient) + u'，' : QString()) +
           QStringLiteral("属%1，与%2同类").arg(sharedClass->name, ofAllergen);
}

}  // namespace

QList<Allergen> readAllergens(const QString &allergenText, const DrugClasses &classes) {
    QList<Allergen> allergens;
    // After the normalisation full-width signs are ASCII: ，；（）：／｜ need
    // no place of their own. Blanks separate too, but not inside a name.
    QString text = simplifiedChinese(allergenText.normalized(QString::NormalizationForm_KC));
    for (const QChar separator : QStringView(u"、,;/|()[]【】。:")) text.replace(separator, u'\n');
    QStringList pieces;
    for (const QString &part : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList words = splitAt(part, {});
        const auto knownName = [&](const QString &joined) {
            return classes.knows(comparable(withoutDosageForm(cleaned(joined))));
        };
        for (qsizetype i = 0; i < words.size();) {
            qsizetype end = -1;
            for (qsizetype j = words.size(); j >= i + 2 && end < 0; --j)
                if (knownName(words.mid(i, j - i).join(QString()))) end = j;
            // "阿 莫 西 林": single characters a blank apart are one name.
            if (end < 0 && words[i].size() == 1 && i + 1 < words.size() &&
                words[i + 1].size() == 1) {
                end = i + 1;
                while (end < words.size() && words[end].size() == 1) ++end;
            }
            if (end < 0) end = i + 1;
            pieces.append(words.mid(i, end - i).join(QString()));
            i = end;
        }
    }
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
        allergen.ingredients = classes.ingredientsOf(comparable(allergen.text));
        for (const Ingredient &i : allergen.ingredients)
            allergen.ingredientClasses.append(classes.classesOfAllergen(i.key));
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
    const QList<Ingredient> ingredients = classes.ingredientsOf(drug);
    const QList<Name> entries = drugNames(drug, ingredients, classes);

    // The drug's own name against the allergen's own first; then a name met
    // anywhere (芬必得 is 布洛芬) before a class met through an ingredient.
    enum class Pass { OwnNames, ByName, ByClass };
    for (const Pass pass : {Pass::OwnNames, Pass::ByName, Pass::ByClass}) {
        for (const Allergen &allergen : allergens) {
            for (const Name &side : allergenNames(allergen)) {
                for (const Name &entry : entries) {
                    if (pass == Pass::OwnNames && (side.ingredient || entry.ingredient)) continue;
                    const auto shared =
                        std::find_if(entry.classes.cbegin(), entry.classes.cend(),
                                     [&](int c) { return side.classes.contains(c); });
                    const bool byClass = shared != entry.classes.cend();
                    const bool direct =
                        namedDirectly(side.key, side.classes, entry.key, entry.classes, classes);
                    if (pass == Pass::ByName    ? !direct
                        : pass == Pass::ByClass ? !byClass
                                                : !direct && !byClass)
                        continue;
                    found.risk = Risk::Match;
                    found.allergen = allergen.text;
                    found.reason = matchReason(allergen, side, drugName, entry,
                                               byClass ? *shared : -1, direct, classes);
                    return found;
                }
            }
        }
    }

    for (const Allergen &allergen : allergens) {
        for (const Name &side : allergenNames(allergen)) {
            for (const Name &entry : entries) {
                for (const int drugClass : entry.classes) {
                    for (const int allergenClass : side.classes) {
                        if (!classes.crossReactive(drugClass, allergenClass)) continue;
                        const DrugClass &own = classes.classes()[drugClass];
                        found.risk = Risk::Caution;
                        found.allergen = allergen.text;
                        found.reason =
                            (entry.ingredient ? holding(*entry.ingredient) + u'，' : QString()) +
                            (own.isCategory() ? QStringLiteral("属%1，与").arg(own.name)
                                              : QStringLiteral("与")) +
                            classes.classes()[allergenClass].name + QStringLiteral("可能交叉过敏");
                        if (side.ingredient)
                            found.reason += QStringLiteral("（%1%2）")
                                                .arg(allergen.text, holding(*side.ingredient));
                        return found;
                    }
                }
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
