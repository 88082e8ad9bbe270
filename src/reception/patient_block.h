#pragma once

#include <QObject>
#include <QString>

class ChronicNoteLine;
class ClinicDatabase;
class QDateTime;
class QLabel;
class ReceptionWindow;
struct RegisterPatientView;

// The patient block of the reception window: binds the visit to a register
// patient — by a name that matches exactly one patient, by picking one in
// PatientPickDialog, or by registering the typed patient — and locks the
// bound patient's details against editing. It builds 分组框1 into the
// window's members and handles the signal fields 编辑框患者ID, 编辑框查找ID
// and 编辑框id.
class PatientBlock : public QObject {
    Q_OBJECT
  public:
    explicit PatientBlock(ReceptionWindow &window);

    // The name lookup over 患者资料库 for the text of 编辑框姓名; it runs on
    // every change of the name unless patientLoadGuard is set. It waits for
    // a file another program holds a fraction of a second at most
    // (kKeystrokeWaitMilliseconds, every read it causes together); then it
    // leaves the boxes as they are and shows the busy note.
    void lookUpName();
    // The quiet note in the top strip (提示标签数据库忙): shown while the last
    // lookup found the file held by another program or unreadable.
    QLabel *busyNote() const { return busyNote_; }
    // True while 编辑框id holds exactly "0" (a fresh window holds "").
    bool isUnbound() const;
    // The chronic patients' line of the block (due follow-ups, the trend).
    ChronicNoteLine *noteLine() const { return noteLine_; }
    // The register's 生日 of the bound patient as read at the binding.
    QString boundBirthday() const { return boundBirthday_; }

  private slots:
    void onNameChanged();
    void onPatientIdWritten(const QString &text);
    void onPickedIdWritten(const QString &text);
    void onIdWritten(const QString &text);
    void onAgeOrUnitChanged();
    void onSexSelected();
    void onAllergySelected();
    void onSearchClicked();
    void onRegisterClicked();

  private:
    void build();
    void applyLock();
    void unlock();
    void applyNoPatientDefaults();
    // 编辑框过敏源 as 组合框过敏史 says: writable for "有", empty and
    // read-only for "无".
    void followAllergyHistory();
    // A bound patient's register allergens, when the register says "有".
    void showRegisteredAllergens(const QString &allergy, const QString &allergens);
    void showBirthday(const QString &storedBirthday);
    void checkName();
    void checkAge();
    void checkPhone();
    void checkIdNumber();
    void checkChoice(class QComboBox *box, const QString &yes, const QString &no,
                     const QString &message);

    void showBusyNote(const QString &reason);

    ReceptionWindow &w_;
    // While a keystroke's lookup runs: its open file, which the binding it
    // causes (history, pinyin, the chronic line) reads through too.
    ClinicDatabase *keystrokeDb_ = nullptr;
    ChronicNoteLine *noteLine_ = nullptr;
    QLabel *busyNote_ = nullptr;
    QString boundBirthday_;
};
