#include "allergy/drug_classes.h"

#include <unicode/translit.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <memory>

#include "core/gb18030.h"
#include "core/run_environment.h"

namespace allergy {

namespace {

const QString kClassesSection = QStringLiteral("[药物类别]");
const QString kCrossSection = QStringLiteral("[交叉过敏]");
const QString kProductSection = QStringLiteral("[复方制剂]");
const QString kOtherNameSection = QStringLiteral("[别名]");

quint64 pairKey(int first, int second) {
    if (first > second) std::swap(first, second);
    return (quint64(quint32(first)) << 32) | quint32(second);
}

// The fields of a dictionary line: blanks separate them; the list signs a
// person may type out of habit do as well.
QStringList fields(const QString &line) {
    return splitAt(line, u"、,，;；");
}

// ICU's Traditional-Simplified, made once; null when ICU lacks it (the
// check then compares the characters as written).
icu::Transliterator *traditionalToSimplified() {
    static const std::unique_ptr<icu::Transliterator> made = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
            icu::UnicodeString(u"Traditional-Simplified"), UTRANS_FORWARD, status));
        if (U_FAILURE(status)) t.reset();
        return t;
    }();
    return made.get();
}

// One character's simplified form. The transliterator works on phrases,
// but drug names need only characters, and a character looked up once is
// kept: a check of a prescription then costs hash lookups.
QChar simplifiedChar(QChar c) {
    // Characters of chemistry and pharmacy that the transliterator leaves:
    // 乙醯 is 乙酰, 糖甙 is 糖苷, 噁唑 is 恶唑.
    switch (c.unicode()) {
        case u'醯':
            return u'酰';
        case u'甙':
            return u'苷';
        case u'噁':
            return u'恶';
        default:
            break;
    }
    const bool han = (c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF) ||
                     (c.unicode() >= 0xF900 && c.unicode() <= 0xFAFF);
    if (!han) return c;
    static QHash<char16_t, char16_t> known;
    const auto found = known.constFind(c.unicode());
    if (found != known.cend()) return QChar(*found);
    char16_t folded = c.unicode();
    if (icu::Transliterator *t = traditionalToSimplified()) {
        icu::UnicodeString text(folded);
        t->transliterate(text);
        if (text.length() == 1) folded = text.charAt(0);
    }
    known.insert(c.unicode(), folded);
    return QChar(folded);
}

QString comparableForm(const QString &text, bool foldTraditional) {
    QString folded = text.normalized(QString::NormalizationForm_KC);
    if (foldTraditional) folded = simplifiedChinese(folded);
    folded = folded.toLower();
    folded.removeIf([](QChar c) { return c.isSpace(); });
    return folded;
}

}  // namespace

QString simplifiedChinese(const QString &text) {
    QString folded = text;
    for (QChar &c : folded) c = simplifiedChar(c);
    return folded;
}

QStringList splitAt(const QString &text, QStringView separators) {
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text[i].isSpace() && !separators.contains(text[i])) continue;
        if (i > start) pieces.append(text.mid(start, i - start));
        start = i + 1;
    }
    return pieces;
}

QString comparable(const QString &text) {
    return comparableForm(text, true);
}

QString classNameKey(const QString &comparableName) {
    for (const QString &suffix :
         {QStringLiteral("类药物"), QStringLiteral("类药"), QStringLiteral("药物"),
          QStringLiteral("类"), QStringLiteral("药")}) {
        if (comparableName.size() > suffix.size() && comparableName.endsWith(suffix))
            return comparableName.chopped(suffix.size());
    }
    return comparableName;
}

bool DrugClass::isCategory() const {
    return name.endsWith(u'类') || name.endsWith(u'药') || name.endsWith(u'剂');
}

int DrugClasses::find(const QString &name) const {
    return findKey(classNameKey(comparable(name)));
}

int DrugClasses::findKey(const QString &key) const {
    for (int i = 0; i < classes_.size(); ++i)
        if (classes_[i].names.contains(key)) return i;
    return -1;
}

int DrugClasses::addClass(const QStringList &keys) {
    for (const QString &key : keys) {
        const int known = findKey(key);
        if (known >= 0) return known;
    }
    classes_.append(DrugClass());
    return int(classes_.size()) - 1;
}

int DrugClasses::addProduct(const QString &name, const QStringList &keys, bool otherName) {
    for (int i = 0; i < products_.size(); ++i) {
        if (products_[i].otherName != otherName) continue;
        // [别名] gathers a drug's other names by the drug; [复方制剂] a
        // product by any of its names.
        if (otherName ? products_[i].name == name
                      : std::any_of(keys.cbegin(), keys.cend(), [&](const QString &k) {
                            return products_[i].names.contains(k);
                        }))
            return i;
    }
    Product added;
    added.name = name;
    added.otherName = otherName;
    products_.append(added);
    return int(products_.size()) - 1;
}

void DrugClasses::read(const QString &text, const QString &source, QStringList *problems,
                       bool foldTraditional) {
    enum class Section { None, Classes, Products, OtherNames, Cross, Unknown };
    Section section = Section::None;
    // The heading of an unknown section: its lines are told, not read as the
    // lines of the section before it.
    QString unknownHeading;
    const auto problem = [&](int lineNumber, const QString &why) {
        if (problems) problems->append(source + QStringLiteral("第%1行：").arg(lineNumber) + why);
    };
    const auto keyOf = [&](const QString &name) { return comparableForm(name, foldTraditional); };
    const auto addKey = [](QStringList &keys, const QString &key) {
        if (!key.isEmpty() && !keys.contains(key)) keys.append(key);
    };
    const QString sections =
        QStringList{kClassesSection, kProductSection, kOtherNameSection, kCrossSection}.join(u'、');
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const int lineNumber = i + 1;
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QString header = line.normalized(QString::NormalizationForm_KC)
                                   .replace(u'【', u'[')
                                   .replace(u'】', u']')
                                   .remove(u' ');
        if (header.startsWith(u'[')) {
            if (header == kClassesSection)
                section = Section::Classes;
            else if (header == kProductSection)
                section = Section::Products;
            else if (header == kOtherNameSection)
                section = Section::OtherNames;
            else if (header == kCrossSection)
                section = Section::Cross;
            else {
                section = Section::Unknown;
                unknownHeading = line;
                problem(lineNumber,
                        QStringLiteral("不认识的段落“%1”，应为%2之一。").arg(line, sections));
            }
            continue;
        }
        const QStringList parts = fields(line);
        const QStringList names =
            parts.first().normalized(QString::NormalizationForm_KC).split(u'/', Qt::SkipEmptyParts);
        if (section == Section::None) {
            problem(lineNumber, QStringLiteral("写在%1之前，未使用。").arg(sections));
        } else if (section == Section::Unknown) {
            problem(lineNumber,
                    QStringLiteral("写在不认识的段落“%1”之下，未使用。").arg(unknownHeading));
        } else if (section == Section::Classes) {
            if (names.isEmpty()) {
                problem(lineNumber, QStringLiteral("缺少类别名，未使用。"));
                continue;
            }
            QStringList keys;
            for (const QString &name : names) addKey(keys, classNameKey(keyOf(name)));
            if (keys.isEmpty()) {
                problem(lineNumber, QStringLiteral("缺少类别名，未使用。"));
                continue;
            }
            DrugClass &drugClass = classes_[addClass(keys)];
            if (drugClass.name.isEmpty()) drugClass.name = names.first();
            for (const QString &key : keys) addKey(drugClass.names, key);
            for (const QString &fragment : parts.mid(1))
                addKey(drugClass.fragments, keyOf(fragment));
            if (drugClass.fragments.isEmpty()) {
                // A class without fragments could never hold a drug.
                problem(lineNumber,
                        QStringLiteral("类别“%1”没有写药名或片段。").arg(drugClass.name));
            }
        } else if (section == Section::Products || section == Section::OtherNames) {
            // [复方制剂]: 名称/别名 成分 成分 …; [别名]: 药名 别名 别名 ….
            const bool otherName = section == Section::OtherNames;
            QStringList keys;
            if (otherName) {
                for (const QString &alias : parts.mid(1)) addKey(keys, keyOf(alias));
            } else {
                for (const QString &name : names) addKey(keys, keyOf(name));
            }
            const QStringList ingredients = otherName ? names.mid(0, 1) : parts.mid(1);
            if (names.isEmpty() || keys.isEmpty() || ingredients.isEmpty()) {
                problem(lineNumber,
                        otherName ? QStringLiteral("“%1”没有写别名，未使用。").arg(line)
                                  : QStringLiteral("复方制剂“%1”没有写成分，未使用。").arg(line));
                continue;
            }
            Product &product = products_[addProduct(names.first(), keys, otherName)];
            for (const QString &key : keys) addKey(product.names, key);
            for (const QString &ingredient : ingredients) {
                const QString key = keyOf(ingredient);
                if (key.isEmpty() || product.ingredientKeys.contains(key)) continue;
                product.ingredients.append(ingredient);
                product.ingredientKeys.append(key);
            }
        } else {
            ClassIndexes group;
            for (const QString &name : parts) {
                const int found = findKey(classNameKey(keyOf(name)));
                if (found < 0) {
                    problem(lineNumber,
                            QStringLiteral("没有名为“%1”的类别，此类别未计入交叉过敏。").arg(name));
                } else if (!group.contains(found)) {
                    group.append(found);
                }
            }
            if (parts.size() < 2) problem(lineNumber, QStringLiteral("交叉过敏至少要写两个类别。"));
            for (int a = 0; a < group.size(); ++a)
                for (int b = a + 1; b < group.size(); ++b)
                    crossPairs_.insert(pairKey(group[a], group[b]));
        }
    }
}

QList<Ingredient> DrugClasses::ingredientsOf(const QString &comparableName) const {
    QList<Ingredient> found;
    QStringList seen{comparableName};
    // The texts still to look into, with whether they were reached through
    // other names only.
    QList<std::pair<QString, bool>> pending{{comparableName, true}};
    // A variant inside a brand inside a compound is as deep as names go.
    for (int depth = 0; depth < 3 && !pending.isEmpty(); ++depth) {
        QList<std::pair<QString, bool>> next;
        for (const auto &[text, throughOtherNames] : pending) {
            // The products named in the text, with the name that found each.
            QList<std::pair<int, QString>> named;
            for (int p = 0; p < products_.size(); ++p) {
                for (const QString &name : products_[p].names) {
                    if (text.contains(name)) {
                        named.append({p, name});
                        break;
                    }
                }
            }
            for (const auto &[p, name] : named) {
                const bool inLonger =
                    std::any_of(named.cbegin(), named.cend(), [&, n = name](const auto &other) {
                        return other.second.size() > n.size() && other.second.contains(n);
                    });
                if (inLonger) continue;
                const Product &product = products_[p];
                for (int k = 0; k < product.ingredients.size(); ++k) {
                    const QString &key = product.ingredientKeys[k];
                    if (seen.contains(key)) continue;
                    seen.append(key);
                    const bool otherName = throughOtherNames && product.otherName;
                    found.append({product.ingredients[k], key, otherName});
                    next.append({key, otherName});
                }
            }
        }
        pending = next;
    }
    return found;
}

bool DrugClasses::knows(const QString &comparableName) const {
    if (comparableName.isEmpty()) return false;
    const QString key = classNameKey(comparableName);
    for (const DrugClass &c : classes_)
        if (c.names.contains(key) || c.fragments.contains(comparableName)) return true;
    for (const Product &p : products_)
        if (p.names.contains(comparableName)) return true;
    return false;
}

bool DrugClasses::holdsFragment(const QString &comparableName, int classIndex,
                                const QString &fragment) const {
    for (qsizetype at = comparableName.indexOf(fragment); at >= 0;
         at = comparableName.indexOf(fragment, at + 1)) {
        bool covered = false;
        for (int c = 0; c < classes_.size() && !covered; ++c) {
            if (c == classIndex) continue;
            for (const QString &longer : classes_[c].fragments) {
                if (longer.size() <= fragment.size() || !longer.contains(fragment)) continue;
                for (qsizetype start = comparableName.indexOf(longer); start >= 0 && !covered;
                     start = comparableName.indexOf(longer, start + 1))
                    covered = start <= at && at + fragment.size() <= start + longer.size();
                if (covered) break;
            }
        }
        if (!covered) return true;
    }
    return false;
}

ClassIndexes DrugClasses::classesOfDrug(const QString &comparableName) const {
    ClassIndexes found;
    for (int i = 0; i < classes_.size(); ++i) {
        for (const QString &fragment : classes_[i].fragments) {
            if (holdsFragment(comparableName, i, fragment)) {
                found.append(i);
                break;
            }
        }
    }
    return found;
}

ClassIndexes DrugClasses::classesOfAllergen(const QString &comparableAllergen) const {
    const QString key = classNameKey(comparableAllergen);
    ClassIndexes found;
    for (int i = 0; i < classes_.size(); ++i) {
        if (classes_[i].names.contains(key)) {
            found.append(i);
            continue;
        }
        for (const QString &fragment : classes_[i].fragments) {
            if (holdsFragment(comparableAllergen, i, fragment)) {
                found.append(i);
                break;
            }
        }
    }
    return found;
}

bool DrugClasses::crossReactive(int first, int second) const {
    return first != second && crossPairs_.contains(pairKey(first, second));
}

DrugClasses loadDrugClasses(const QString &clinicFile, QStringList *problems) {
    DrugClasses classes;
    QFile shipped(QStringLiteral(":/allergy/drug_classes.txt"));
    if (shipped.open(QIODevice::ReadOnly)) {
        classes.read(QString::fromUtf8(shipped.readAll()), QStringLiteral("药物类别词典"), problems,
                     false);
    } else if (problems) {
        problems->append(QStringLiteral("程序自带的药物类别词典无法读取，过敏核对只按药名比对。"));
    }
    if (!clinicFile.isEmpty() && QFileInfo::exists(clinicFile)) {
        QFile own(clinicFile);
        const QString source = QFileInfo(clinicFile).fileName();
        if (own.open(QIODevice::ReadOnly))
            classes.read(gb18030::decodeTextFile(own.readAll()), source, problems);
        else if (problems)
            problems->append(source + QStringLiteral("无法读取：") + own.errorString());
    }
    return classes;
}

QString clinicClassesFile() {
    return QFileInfo(databasePath()).dir().filePath(QStringLiteral("药物类别.txt"));
}

namespace {

struct Shipped {
    DrugClasses classes;
    QStringList problems;
    Shipped() { classes = loadDrugClasses(clinicClassesFile(), &problems); }
};

const Shipped &shipped() {
    static const Shipped loaded;
    return loaded;
}

}  // namespace

const DrugClasses &shippedClasses() {
    return shipped().classes;
}

QStringList shippedClassesProblems() {
    return shipped().problems;
}

}  // namespace allergy
