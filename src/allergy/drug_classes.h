#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The drug classes the allergy check knows: which drugs belong together
// (every penicillin to 青霉素类, by the fragment 西林 in its name), what a
// class is also called, and which classes may cross-react; and the products a
// clinic stocks under names that do not say what is in them: compound
// remedies with their ingredients (氨咖黄敏), brand and common names with the
// drug they are (芬必得 is 布洛芬). They come from a plain text file a person
// can read and extend: drug_classes.txt, compiled into the program, and the
// clinic's own 药物类别.txt beside the database file.
namespace allergy {

// The text with traditional characters as their simplified forms (青黴素 as
// 青霉素), and the few older characters of drug names as today's (乙醯 as
// 乙酰, 糖甙 as 糖苷). The first call that meets a Chinese character sets up
// ICU's transliterator (some 80 ms); each character is looked up once.
QString simplifiedChinese(const QString &text);

// The form in which names are compared: full-width letters, digits and signs
// as their ASCII forms, traditional characters as simplified, Latin letters
// in lower case, no blanks.
QString comparable(const QString &text);

// How a class name or an allergen compares with the names of a class: the
// comparable text without a trailing 类, 类药, 药物 or 药 (头孢类 and 头孢
// name the same class; so do 解热镇痛药 and 解热镇痛类).
QString classNameKey(const QString &comparableName);

// The pieces of a text between separators: blanks and the characters given.
// Written out rather than a regular expression: the first check of a day
// then costs no pattern compiling.
QStringList splitAt(const QString &text, QStringView separators);

// A product the dictionary knows by a name of its own: a compound with its
// ingredients ([复方制剂]), or another name of one drug ([别名]: a brand, a
// common name, an older or variant spelling).
struct Product {
    QString name;                // as the file writes it: 复方氨酚烷胺, 芬必得
    QStringList names;           // comparable: the names that find it in a drug's name
    QStringList ingredients;     // as the file writes them: 对乙酰氨基酚, 咖啡因
    QStringList ingredientKeys;  // the same, comparable
    bool otherName = false;      // [别名]: the product is its one ingredient
};

// What a name stands for through the products named in it.
struct Ingredient {
    QString name;            // as the file writes it: 对乙酰氨基酚
    QString key;             // comparable
    bool otherName = false;  // reached through other names only (芬必得 is 布洛芬)
};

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
    // Adds the classes, products and cross-reactions of one dictionary text.
    // A class named again gets the further fragments; a product named again,
    // the further ingredients. A line that cannot be used is left out and
    // told in *problems as "<source>第<n>行：<why>"; the other lines still
    // count. The program's own file is written in simplified characters and
    // is read without the transliterator (foldTraditional false), so that
    // reading it stays quick.
    void read(const QString &text, const QString &source, QStringList *problems,
              bool foldTraditional = true);

    const QList<DrugClass> &classes() const { return classes_; }
    // The class of a name or alias as the file writes it; -1 when none.
    int find(const QString &name) const;

    // The classes a drug belongs to: those with a fragment in its name. A
    // fragment that lies only inside a longer fragment of another class does
    // not count: 西林 of 呋喃西林 makes no penicillin.
    ClassIndexes classesOfDrug(const QString &comparableName) const;
    // The classes an allergen names: by the class's name or an alias (the
    // whole allergen), or by a fragment the allergen contains (as above).
    ClassIndexes classesOfAllergen(const QString &comparableAllergen) const;
    bool crossReactive(int first, int second) const;

    const QList<Product> &products() const { return products_; }
    // The ingredients of the products named in a comparable name, each once,
    // and theirs in turn (复方阿斯匹林 holds 阿斯匹林, which is 阿司匹林). Of
    // two product names found where one contains the other, the longer
    // counts: 泰诺林 is not 泰诺.
    QList<Ingredient> ingredientsOf(const QString &comparableName) const;
    // True when a comparable name is exactly a class's name or alias, one of
    // its fragments or a product's name: "青 霉 素" is one allergen, not three.
    bool knows(const QString &comparableName) const;

  private:
    // True when a fragment of the class lies in the name other than inside a
    // longer fragment of another class.
    bool holdsFragment(const QString &comparableName, int classIndex,
                       const QString &fragment) const;
    int addClass(const QStringList &names);
    int findKey(const QString &key) const;
    int addProduct(const QString &name, const QStringList &keys, bool otherName);

    QList<DrugClass> classes_;
    QList<Product> products_;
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
