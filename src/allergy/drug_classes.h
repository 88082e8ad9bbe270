#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The drug classes the allergy check knows: which drugs belong together
// (every penicillin to 青霉素类, by the fragment 西林 in its name), what a
// class is also called, and which classes may cross-react. They come from a
// plain text file a person can read and extend: drug_classes.txt, compiled
// into the program, and the clinic's own 药物类别.txt beside the database file.
namespace allergy {

// The form in which names are compared: full-width letters, digits and signs
// as their ASCII forms, Latin letters in lower case, no blanks.
QString comparable(const QString &text);

// How a class name or an allergen compares with the names of a class: the
// comparable text without a trailing 类, 类药, 药物 or 药 (头孢类 and 头孢
// name the same class; so do 解热镇痛药 and 解热镇痛类).
QString classNameKey(const QString &comparableName);

// The pieces of a text between separators: blanks and the characters given.
// Written out rather than a regular expression: the first check of a day
// then costs no pattern compiling.
QStringList splitAt(const QString &text, QStringView separators);

// Indexes into DrugClasses::classes(), in dictionary order.
using ClassIndexes = QList<int>;

struct DrugClass {
    QString name;  // as the file writes it: 青霉素类
    // The name and its aliases as an allergen text names the whole class:
    // comparable, without the trailing 类 (头孢菌素, 头孢, nsaids).
    QStringList names;
    // Name fragments of its drugs, comparable (西林, 头孢, 阿司匹林).
    QStringList fragments;
    // A class of drugs (青霉素类, 解热镇痛药, 含碘消毒剂) rather than one
    // herb under several names (天花粉, also called 栝楼根).
    bool isCategory() const;
};

class DrugClasses {
  public:
    // Adds the classes and cross-reactions of one dictionary text. A class
    // named again gets the further fragments. A line that cannot be used is
    // left out and told in *problems as "<source>第<n>行：<why>"; the other
    // lines still count.
    void read(const QString &text, const QString &source, QStringList *problems);

    const QList<DrugClass> &classes() const { return classes_; }
    // The class of a name or alias as the file writes it; -1 when none.
    int find(const QString &name) const;

    // The classes a drug belongs to: those with a fragment in its name.
    ClassIndexes classesOfDrug(const QString &comparableName) const;
    // The classes an allergen names: by the class's name or an alias (the
    // whole allergen), or by a fragment the allergen contains.
    ClassIndexes classesOfAllergen(const QString &comparableAllergen) const;
    bool crossReactive(int first, int second) const;

  private:
    int addClass(const QStringList &names);

    QList<DrugClass> classes_;
    QSet<quint64> crossPairs_;
};

// Reads the compiled-in dictionary, then the clinic's file when there is one;
// problems of either go into *problems. Not cached: for the timing test and
// for shippedClasses().
DrugClasses loadDrugClasses(const QString &clinicFile, QStringList *problems);

// The clinic's file: 药物类别.txt in the folder of the database file.
QString clinicClassesFile();

// The dictionary of the running program, read at the first call and kept.
const DrugClasses &shippedClasses();
// What was wrong in the files when shippedClasses() read them (empty when
// nothing), for one message to the doctor.
QStringList shippedClassesProblems();

}  // namespace allergy
