#pragma once

#include <QList>
#include <QString>

#include "allergy/drug_classes.h"

// The allergy check at prescribing: does a drug about to be prescribed touch
// what the patient is allergic to? It asks only when it matters: a drug the
// allergen names, or of a class the allergen names, is a match; a drug of a
// class that may cross-react (a cephalosporin for a penicillin allergy) is a
// caution; anything else, nothing. Names that merely share a character
// (阿莫西林 and 阿奇霉素, 头孢 and 头痛粉) are nothing.
namespace allergy {

enum class Risk { None, Caution, Match };

// One allergen of the patient's allergen text.
struct Allergen {
    QString text;          // as written, without the noise: 青霉素 of "青霉素皮试阳性"
    QString name;          // without a dosage form: 双黄连 of "双黄连口服液"
    QString core;          // the name in comparable form: what a drug name must contain
    ClassIndexes classes;  // the classes it names
    // When it names a product the dictionary knows (芬必得, 感冒灵): the drug
    // it is or the ingredients it holds, with the classes each belongs to.
    QList<Ingredient> ingredients;
    QList<ClassIndexes> ingredientClasses;
};

// Splits an allergen text (as typed into 过敏源) into its allergens. The
// separators are 、，, ; ； and blanks (brackets and slashes as well); blanks
// inside a name the dictionary knows, or between single characters, are not
// ("青 霉 素" is one allergen). Traditional characters are read as simplified;
// the noise around a name goes ("过敏", "皮试阳性", a trailing "类"); an
// empty text and "无" give none.
QList<Allergen> readAllergens(const QString &allergenText,
                              const DrugClasses &classes = shippedClasses());

struct Finding {
    Risk risk = Risk::None;
    QString allergen;  // Allergen::text of the allergen concerned
    QString drug;      // the drug name as given
    // Why, in the words that follow the drug's name: "属青霉素类",
    // "含甘草", "即天花粉", "即布洛芬", "含对乙酰氨基酚，属解热镇痛药",
    // "与感冒灵同含对乙酰氨基酚"; empty when the drug is what the allergen
    // names (维生素C片 for 维生素C). For a caution "属头孢菌素类，与青霉素类可
    // 能交叉过敏".
    QString reason;
};

// The check: the strongest finding over the patient's allergens (the first
// allergen that gives it). A drug is matched by its own name and by the
// ingredients of the products it names (氨咖黄敏 holds 对乙酰氨基酚; 芬必得 is
// 布洛芬); an allergen that names a product, by that product's ingredients.
Finding checkDrug(const QList<Allergen> &allergens, const QString &drugName,
                  const DrugClasses &classes = shippedClasses());
Finding checkDrug(const QString &allergenText, const QString &drugName,
                  const DrugClasses &classes = shippedClasses());

// "患者对青霉素过敏，阿莫西林胶囊属青霉素类，确定要添加吗？"
QString addQuestion(const Finding &match);
// "注意：患者对青霉素过敏，头孢克肟属头孢菌素类，与青霉素类可能交叉过敏。"
QString cautionNote(const Finding &caution);
// One question for every matched line of a prescription about to be saved.
QString saveQuestion(const QList<Finding> &matches);

}  // namespace allergy
