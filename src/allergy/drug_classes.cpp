#include "allergy/drug_classes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "core/gb18030.h"
#include "core/run_environment.h"

namespace allergy {

namespace {

const QString kClassesSection = QStringLiteral("[药物类别]");
const QString kCrossSection = QStringLiteral("[交叉过敏]");

quint64 pairKey(int first, int second) {
    if (first > second) std::swap(first, second);
    return (quint64(quint32(first)) << 32) | quint32(second);
}

// The fields of a dictionary line: blanks separate them; the list signs a
// person may type out of habit do as well.
QStringList fields(const QString &line) {
    return splitAt(line, u"、,，;；");
}

// The clinic may save its file from Notepad in either encoding.
QString decodeFileText(const QByteArray &bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return gb18030::decode(bytes);
}

}  // namespace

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
    QString folded = text.normalized(QString::NormalizationForm_KC).toLower();
    folded.removeIf([](QChar c) { return c.isSpace(); });
    return folded;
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
    const QString key = classNameKey(comparable(name));
    for (int i = 0; i < classes_.size(); ++i)
        if (classes_[i].names.contains(key)) return i;
    return -1;
}

int DrugClasses::addClass(const QStringList &names) {
    for (const QString &name : names) {
        const int known = find(name);
        if (known >= 0) return known;
    }
    DrugClass added;
    added.name = names.first();
    classes_.append(added);
    return int(classes_.size()) - 1;
}

void DrugClasses::read(const QString &text, const QString &source, QStringList *problems) {
    enum class Section { None, Classes, Cross } section = Section::None;
    const auto problem = [&](int lineNumber, const QString &why) {
        if (problems) problems->append(source + QStringLiteral("第%1行：").arg(lineNumber) + why);
    };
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
            else if (header == kCrossSection)
                section = Section::Cross;
            else
                problem(lineNumber, QStringLiteral("不认识的段落“%1”，应为%2或%3。")
                                        .arg(line, kClassesSection, kCrossSection));
            continue;
        }
        const QStringList parts = fields(line);
        if (section == Section::None) {
            problem(lineNumber,
                    QStringLiteral("写在%1或%2之前，未使用。").arg(kClassesSection, kCrossSection));
        } else if (section == Section::Classes) {
            const QStringList names = parts.first()
                                          .normalized(QString::NormalizationForm_KC)
                                          .split(u'/', Qt::SkipEmptyParts);
            if (names.isEmpty()) {
                problem(lineNumber, QStringLiteral("缺少类别名，未使用。"));
                continue;
            }
            DrugClass &drugClass = classes_[addClass(names)];
            for (const QString &name : names) {
                const QString key = classNameKey(comparable(name));
                if (!key.isEmpty() && !drugClass.names.contains(key)) drugClass.names.append(key);
            }
            for (const QString &fragment : parts.mid(1)) {
                const QString key = comparable(fragment);
                if (!drugClass.fragments.contains(key)) drugClass.fragments.append(key);
            }
            if (drugClass.fragments.isEmpty()) {
                // A class without fragments could never hold a drug.
                problem(lineNumber,
                        QStringLiteral("类别“%1”没有写药名或片段。").arg(drugClass.name));
            }
        } else {
            ClassIndexes group;
            for (const QString &name : parts) {
                const int found = find(name);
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

ClassIndexes DrugClasses::classesOfDrug(const QString &comparableName) const {
    ClassIndexes found;
    for (int i = 0; i < classes_.size(); ++i) {
        for (const QString &fragment : classes_[i].fragments) {
            if (comparableName.contains(fragment)) {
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
            if (comparableAllergen.contains(fragment)) {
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
        classes.read(QString::fromUtf8(shipped.readAll()), QStringLiteral("药物类别词典"),
                     problems);
    } else if (problems) {
        problems->append(QStringLiteral("程序自带的药物类别词典无法读取，过敏核对只按药名比对。"));
    }
    if (!clinicFile.isEmpty() && QFileInfo::exists(clinicFile)) {
        QFile own(clinicFile);
        const QString source = QFileInfo(clinicFile).fileName();
        if (own.open(QIODevice::ReadOnly))
            classes.read(decodeFileText(own.readAll()), source, problems);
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
