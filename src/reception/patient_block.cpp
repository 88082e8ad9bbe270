#include "reception/patient_block.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>

#include "core/process_values.h"
#include "core/run_environment.h"
#include "core/text.h"
#include "db/clinic_database.h"
#include "followup/chronic_note_line.h"
#include "patients/patient_queries.h"
#include "reception/leave_check.h"
#include "reception/page_support.h"
#include "reception/patient_pick_dialog.h"
#include "reception/reception_queries.h"
#include "reception/reception_window.h"
#include "reception/signal_field.h"
#include "ui/named.h"
#include "ui/notice.h"

namespace {

const QString kLanwoTitle = QStringLiteral("澜沃科技温馨提示");

QComboBox *choice(const QString &name, const QStringList &items, QWidget *parent) {
    auto *box = named(new QComboBox(parent), name);
    // Editable, as the block's checks expect: the doctor may type into it.
    box->setEditable(true);
    box->addItems(items);
    return box;
}

// Whether the block held another bound patient before this one was loaded:
// the allergens typed for that one are not this one's.
bool anotherPatientWasBound(const QString &idBefore, const QString &idNow) {
    return !idBefore.isEmpty() && idBefore != QStringLiteral("0") && idBefore != idNow;
}

}  // namespace

using reception::caption;

PatientBlock::PatientBlock(ReceptionWindow &window) : QObject(&window), w_(window) {
    build();

    connect(w_.编辑框姓名, &QLineEdit::textChanged, this, &PatientBlock::onNameChanged);
    connect(w_.编辑框患者ID, &SignalField::written, this, &PatientBlock::onPatientIdWritten);
    connect(w_.编辑框查找ID, &SignalField::written, this, &PatientBlock::onPickedIdWritten);
    connect(w_.编辑框id, &SignalField::written, this, &PatientBlock::onIdWritten);
    connect(w_.编辑框年龄, &QLineEdit::textChanged, this, &PatientBlock::onAgeOrUnitChanged);
    connect(w_.组合框岁月, &QComboBox::currentIndexChanged, this,
            &PatientBlock::onAgeOrUnitChanged);
    connect(w_.组合框性别, &QComboBox::activated, this, &PatientBlock::onSexSelected);
    connect(w_.组合框过敏史, &QComboBox::activated, this, &PatientBlock::onAllergySelected);
    connect(w_.按钮查找, &QPushButton::clicked, this, &PatientBlock::onSearchClicked);
    connect(w_.按钮添加患者, &QPushButton::clicked, this, &PatientBlock::onRegisterClicked);

    LeaveCheck::install(w_.编辑框姓名, [this] { checkName(); });
    LeaveCheck::install(w_.编辑框年龄, [this] { checkAge(); });
    LeaveCheck::install(w_.编辑框电话, [this] { checkPhone(); });
    LeaveCheck::install(w_.编辑框身份证号码, [this] { checkIdNumber(); });
    LeaveCheck::install(w_.编辑框住址,
                        [this] { w_.编辑框住址->setText(w_.编辑框住址->text().trimmed()); });
    LeaveCheck::install(w_.组合框过敏史, [this] {
        checkChoice(w_.组合框过敏史, QStringLiteral("有"), QStringLiteral("无"),
                    QStringLiteral("请填写此患者是否有药物过敏史，默认为无"));
        // A typed "有" opens the allergens box as choosing it does; the "无"
        // put back for a wrong text empties it.
        followAllergyHistory();
    });
    LeaveCheck::install(w_.组合框高血压, [this] {
        checkChoice(w_.组合框高血压, QStringLiteral("是"), QStringLiteral("否"),
                    QStringLiteral("请选择此患者是否有高血压慢病史"));
    });
    LeaveCheck::install(w_.组合框糖尿病, [this] {
        checkChoice(w_.组合框糖尿病, QStringLiteral("是"), QStringLiteral("否"),
                    QStringLiteral("请选择填写此患者是否有糖尿病慢病史"));
    });
}

void PatientBlock::build() {
    auto *box = w_.分组框1 = named(new QGroupBox(&w_), QStringLiteral("分组框1"));
    box->setGeometry(0, 50, 420, 207);

    caption(box, QStringLiteral("姓名"), 4, 16, 38);
    w_.编辑框姓名 = named(new QLineEdit(box), QStringLiteral("编辑框姓名"));
    w_.编辑框姓名->setGeometry(44, 16, 112, 24);
    w_.编辑框姓名->setStyleSheet(QStringLiteral("background: rgb(238, 250, 253);"));
    caption(box, QStringLiteral("性别"), 158, 16, 34);
    w_.组合框性别 =
        choice(QStringLiteral("组合框性别"), {QStringLiteral("男"), QStringLiteral("女")}, box);
    w_.组合框性别->setGeometry(194, 16, 54, 24);
    caption(box, QStringLiteral("年龄"), 250, 16, 34);
    w_.编辑框年龄 = named(new QLineEdit(box), QStringLiteral("编辑框年龄"));
    w_.编辑框年龄->setGeometry(286, 16, 62, 24);
    w_.组合框岁月 =
        choice(QStringLiteral("组合框岁月"), {QStringLiteral("岁"), QStringLiteral("月")}, box);
    w_.组合框岁月->setEditable(false);
    w_.组合框岁月->setGeometry(352, 16, 60, 24);

    caption(box, QStringLiteral("电话"), 4, 46, 38);
    w_.编辑框电话 = named(new QLineEdit(box), QStringLiteral("编辑框电话"));
    w_.编辑框电话->setGeometry(44, 46, 150, 24);
    caption(box, QStringLiteral("出生日期"), 196, 46, 62);
    w_.日期框1 = named(new QDateTimeEdit(box), QStringLiteral("日期框1"));
    w_.日期框1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    w_.日期框1->setCalendarPopup(true);
    w_.日期框1->setGeometry(260, 46, 152, 24);
    w_.日期框1->setDateTime(clinicNow());

    caption(box, QStringLiteral("身份证号码"), 4, 76, 72);
    w_.编辑框身份证号码 = named(new QLineEdit(box), QStringLiteral("编辑框身份证号码"));
    w_.编辑框身份证号码->setGeometry(78, 76, 334, 24);
    caption(box, QStringLiteral("住址"), 4, 106, 38);
    w_.编辑框住址 = named(new QLineEdit(box), QStringLiteral("编辑框住址"));
    w_.编辑框住址->setGeometry(44, 106, 368, 24);

    const QStringList yesNo = {QStringLiteral("否"), QStringLiteral("是")};
    caption(box, QStringLiteral("高血压"), 4, 136, 46);
    w_.组合框高血压 = choice(QStringLiteral("组合框高血压"), yesNo, box);
    w_.组合框高血压->setGeometry(52, 136, 48, 24);
    caption(box, QStringLiteral("糖尿病"), 102, 136, 46);
    w_.组合框糖尿病 = choice(QStringLiteral("组合框糖尿病"), yesNo, box);
    w_.组合框糖尿病->setGeometry(150, 136, 48, 24);
    caption(box, QStringLiteral("过敏史"), 200, 136, 46);
    w_.组合框过敏史 =
        choice(QStringLiteral("组合框过敏史"), {QStringLiteral("无"), QStringLiteral("有")}, box);
    w_.组合框过敏史->setGeometry(248, 136, 48, 24);
    w_.编辑框过敏源 = named(new QLineEdit(box), QStringLiteral("编辑框过敏源"));
    w_.编辑框过敏源->setPlaceholderText(QStringLiteral("过敏源"));
    w_.编辑框过敏源->setGeometry(300, 136, 112, 24);

    w_.分组框6 = named(new QGroupBox(box), QStringLiteral("分组框6"));
    w_.分组框6->setGeometry(4, 164, 412, 40);
    w_.编辑框查找 = named(new QLineEdit(w_.分组框6), QStringLiteral("编辑框查找"));
    w_.编辑框查找->setGeometry(6, 8, 178, 26);
    w_.按钮查找 =
        named(new QPushButton(QStringLiteral("查找"), w_.分组框6), QStringLiteral("按钮查找"));
    w_.按钮查找->setGeometry(190, 7, 64, 28);
    w_.按钮添加患者 = named(new QPushButton(QStringLiteral("添加到患者资料库"), w_.分组框6),
                            QStringLiteral("按钮添加患者"));
    w_.按钮添加患者->setGeometry(260, 7, 146, 28);

    // The chronic patients' quiet line, in the free strip above the name.
    noteLine_ = new ChronicNoteLine(box);
    noteLine_->setGeometry(8, 1, 404, 15);
    // In the top strip, between the star labels and the visit number.
    busyNote_ = named(new QLabel(w_.分组框5), QStringLiteral("提示标签数据库忙"));
    busyNote_->setGeometry(962, 22, 220, 24);
    busyNote_->setStyleSheet(QStringLiteral("color: rgb(150, 90, 0);"));
    busyNote_->hide();
}

bool PatientBlock::isUnbound() const {
    return w_.编辑框id->text() == QStringLiteral("0");
}

// ---- Name lookup ----

void PatientBlock::onNameChanged() {
    if (patientLoadGuard) return;
    lookUpName();
}

void PatientBlock::lookUpName() {
    // Every read of this keystroke, the binding's history and pinyin
    // included, shares one short wait and reports into the note.
    DatabaseWaitLimit quick(ClinicDatabase::kKeystrokeWaitMilliseconds);
    QuietReadFailures quiet;
    // The file is opened once per keystroke: the binding below reads the
    // history, the pinyin and the chronic line through the same connection.
    ClinicDatabase db;
    db.open();
    const QScopedValueRollback<ClinicDatabase *> shared(keystrokeDb_, &db);
    const ResultSet rows = db.query(reception::nameLookupSql(w_.编辑框姓名->text()));

    if (!rows.ok() && !w_.编辑框姓名->text().isEmpty()) {
        // Not knowing is not "no such patient": nothing is unbound, reset or
        // offered for registering on the strength of a read that failed.
        showBusyNote(rows.failure());
        return;
    }
    busyNote_->hide();

    if (rows.rowCount() == 1) {
        const reception::RegisterPatient p = reception::readPatient(rows, 0);
        // A name committed at once (an input method's word) goes from one
        // patient straight to the next, without the defaults in between.
        if (anotherPatientWasBound(w_.编辑框id->text(), QString::number(p.hid)))
            w_.编辑框过敏源->clear();
        w_.组合框性别->setCurrentText(p.sex);
        w_.编辑框电话->setText(p.phone);
        w_.编辑框住址->setText(p.address);
        w_.编辑框身份证号码->setText(p.idNumber);
        w_.组合框高血压->setCurrentText(p.hypertension);
        w_.组合框糖尿病->setCurrentText(p.diabetes);
        w_.组合框过敏史->setCurrentText(p.allergy);
        followAllergyHistory();
        showRegisteredAllergens(p.allergy, p.allergens);
        // Binding comes before the age: while bound, showing the age must not
        // move the birthday it was computed from.
        w_.编辑框患者ID->write(QString::number(p.hid));
        showBirthday(p.birthday);
        applyLock();
    } else if (rows.rowCount() == 0) {
        applyNoPatientDefaults();
        w_.编辑框患者ID->write(QStringLiteral("0"));
        w_.日期框1->setEnabled(true);
        w_.按钮添加患者->setEnabled(true);
        for (QLineEdit *box : {w_.编辑框年龄, w_.编辑框电话, w_.编辑框住址, w_.编辑框身份证号码})
            box->setReadOnly(false);
    } else {
        // Namesakes: the doctor picks the right one with "查找".
        applyNoPatientDefaults();
        w_.编辑框患者ID->write(QStringLiteral("0"));
        w_.日期框1->setEnabled(true);
        w_.编辑框查找->setText(w_.编辑框姓名->text());
        w_.按钮添加患者->setEnabled(false);
    }
    if (quiet.failed()) showBusyNote(quiet.reason());
}

void PatientBlock::showBusyNote(const QString &reason) {
    // Short enough for the room beside the visit number; the whole reason
    // in the tooltip.
    busyNote_->setText(reason == ClinicDatabase::kBusyReason
                           ? QStringLiteral("数据库被占用，未能查找患者")
                           : QStringLiteral("数据库读取失败，未能查找患者"));
    busyNote_->setToolTip(QStringLiteral("未能查找患者：") + reason +
                          QStringLiteral("\n请稍后重新输入姓名。"));
    busyNote_->show();
}

void PatientBlock::showBirthday(const QString &storedBirthday) {
    const QDate birthday = patients::storedDate(storedBirthday);
    const QDateTime now = clinicNow();
    const auto age = reception::ageFromBirthday(birthday, now);
    if (!age) {
        // No date in the register: today's date and no age, rather than the
        // previous patient's values or the year 1.
        w_.日期框1->setDateTime(now);
        w_.编辑框年龄->clear();
        w_.组合框岁月->setCurrentText(QStringLiteral("岁"));
        return;
    }
    w_.日期框1->setDateTime(QDateTime(birthday, QTime(0, 0)));
    w_.编辑框年龄->setText(age->number);
    w_.组合框岁月->setCurrentText(age->unit);
}

void PatientBlock::applyNoPatientDefaults() {
    w_.组合框性别->setCurrentText(QStringLiteral("男"));
    w_.编辑框电话->clear();
    w_.编辑框住址->clear();
    w_.编辑框身份证号码->clear();
    w_.组合框过敏史->setCurrentText(QStringLiteral("无"));
    followAllergyHistory();
    w_.组合框高血压->setCurrentText(QStringLiteral("否"));
    w_.组合框糖尿病->setCurrentText(QStringLiteral("否"));
    w_.日期框1->setDateTime(clinicNow());
    w_.编辑框年龄->clear();
    w_.组合框岁月->setCurrentText(QStringLiteral("岁"));
}

void PatientBlock::applyLock() {
    for (QWidget *control :
         {static_cast<QWidget *>(w_.日期框1), static_cast<QWidget *>(w_.组合框性别),
          static_cast<QWidget *>(w_.组合框高血压), static_cast<QWidget *>(w_.组合框糖尿病),
          static_cast<QWidget *>(w_.组合框岁月), static_cast<QWidget *>(w_.按钮添加患者)})
        control->setEnabled(false);
    for (QLineEdit *box : {w_.编辑框电话, w_.编辑框身份证号码, w_.编辑框住址, w_.编辑框年龄})
        box->setReadOnly(true);
}

void PatientBlock::unlock() {
    for (QWidget *control :
         {static_cast<QWidget *>(w_.日期框1), static_cast<QWidget *>(w_.组合框性别),
          static_cast<QWidget *>(w_.组合框高血压), static_cast<QWidget *>(w_.组合框糖尿病),
          static_cast<QWidget *>(w_.组合框岁月), static_cast<QWidget *>(w_.按钮添加患者),
          static_cast<QWidget *>(w_.组合框过敏史)})
        control->setEnabled(true);
    for (QLineEdit *box : {w_.编辑框电话, w_.编辑框身份证号码, w_.编辑框住址, w_.编辑框年龄})
        box->setReadOnly(false);
}

// ---- Signal fields ----

void PatientBlock::onPatientIdWritten(const QString &text) {
    w_.编辑框id->write(text);
    if (text == QStringLiteral("0"))
        unlock();
    else
        applyLock();
}

void PatientBlock::onPickedIdWritten(const QString &text) {
    if (anotherPatientWasBound(w_.编辑框id->text(), text)) w_.编辑框过敏源->clear();
    w_.编辑框id->write(text);
    if (text == QStringLiteral("0")) return;  // the reset
    ClinicDatabase db;
    db.open();
    const ResultSet rows = db.query(reception::patientByIdSql(text));
    db.close();
    if (rows.rowCount() > 0) {
        const reception::RegisterPatient p = reception::readPatient(rows, 0);
        // The writer has set patientLoadGuard: the name does not start a
        // lookup, so namesakes do not unbind the picked patient.
        w_.编辑框姓名->setText(p.name);
        w_.组合框性别->setCurrentText(p.sex);
        w_.编辑框住址->setText(p.address);
        w_.组合框过敏史->setCurrentText(p.allergy);
        w_.组合框高血压->setCurrentText(p.hypertension);
        w_.组合框糖尿病->setCurrentText(p.diabetes);
        w_.编辑框电话->setText(p.phone);
        w_.编辑框身份证号码->setText(p.idNumber);
        followAllergyHistory();
        showRegisteredAllergens(p.allergy, p.allergens);
        showBirthday(p.birthday);
    }
    currentPatientId = leadingWholeNumber(text);
    applyLock();
    patientLoadGuard = false;
}

void PatientBlock::onIdWritten(const QString &text) {
    currentPatientId = leadingWholeNumber(text);
    // One connection for the three reads: the keystroke's when it caused
    // this, else one of its own.
    ClinicDatabase own;
    ClinicDatabase *db = keystrokeDb_;
    if (!db) {
        own.open();
        db = &own;
    }
    w_.fillHistory(db);
    ResultSet rows = db->query(reception::pinyinByIdSql(text));
    const bool found = rows.next();
    currentPatientPinyin = found ? rows.text(QStringLiteral("拼音简码")) : QString();
    // The birth date the register gave the bound patient: the save checks
    // that the file still holds this patient, not a namesake given the id.
    boundBirthday_ = found ? rows.text(QStringLiteral("生日")) : QString();
    noteLine_->showPatient(currentPatientId, db);
}

// ---- Age and birthday ----

void PatientBlock::onAgeOrUnitChanged() {
    if (!isUnbound()) return;
    const bool inMonths = w_.组合框岁月->currentText() == QStringLiteral("月");
    w_.日期框1->setDateTime(reception::birthdayFromAge(
        clinicNow(), leadingWholeNumber(w_.编辑框年龄->text()), inMonths));
}

// ---- Selections ----

void PatientBlock::onSexSelected() {
    w_.编辑框年龄->setFocus(Qt::OtherFocusReason);
}

void PatientBlock::onAllergySelected() {
    followAllergyHistory();
}

void PatientBlock::followAllergyHistory() {
    // Also when 过敏史 is set by loading a patient or by the defaults: the
    // allergens typed for one patient must not stay in the box, and be saved
    // with the visit, of the next one whose 过敏史 is "无"; and a patient
    // loaded with "有" gets the box to type them in.
    if (w_.组合框过敏史->currentText() == QStringLiteral("有")) {
        w_.编辑框过敏源->setReadOnly(false);
    } else if (w_.组合框过敏史->currentText() == QStringLiteral("无")) {
        w_.编辑框过敏源->clear();
        w_.编辑框过敏源->setReadOnly(true);
    }
}

void PatientBlock::showRegisteredAllergens(const QString &allergy, const QString &allergens) {
    // What the register knows is saved with the visit without being typed
    // again; the doctor may still add to it.
    if (allergy == QStringLiteral("有")) w_.编辑框过敏源->setText(allergens);
}

// ---- Leave-checks ----

void PatientBlock::checkName() {
    if (gbkLength(w_.编辑框姓名->text()) < 13) return;
    showNotice(&w_, QStringLiteral("请正确填写患者姓名，最大文本长度12字符"), NoticeIcon::Error,
               kLanwoTitle);
    w_.编辑框姓名->clear();
    focusBack(w_.编辑框姓名);
}

void PatientBlock::checkAge() {
    const QString text = w_.编辑框年龄->text();
    if (text.isEmpty()) return;
    const qint64 age = leadingWholeNumber(text);
    if (age <= 110 && age >= 0) return;
    showNotice(&w_, QStringLiteral("请正确填写患者年龄或月龄"), NoticeIcon::Error, kLanwoTitle);
    w_.编辑框年龄->clear();
    focusBack(w_.编辑框年龄);
}

void PatientBlock::checkPhone() {
    const QString text = w_.编辑框电话->text();
    if (text.trimmed().isEmpty()) return;
    const int length = gbkLength(text);
    if (length == 7 || length == 8 || length == 11) return;
    showNotice(&w_, QStringLiteral("电话号码支持7位、8位或11位，此项可以省略"), NoticeIcon::Error,
               NoticeTitle);
    focusBack(w_.编辑框电话);
    w_.编辑框电话->clear();
}

void PatientBlock::checkIdNumber() {
    const QString text = w_.编辑框身份证号码->text();
    if (text.trimmed().isEmpty() || gbkLength(text) == 18) return;
    showNotice(&w_, QStringLiteral("请正确输入患者18位身份证号码，此项可以省略"), NoticeIcon::Error,
               NoticeTitle);
    focusBack(w_.编辑框身份证号码);
    w_.编辑框身份证号码->clear();
}

void PatientBlock::checkChoice(QComboBox *box, const QString &yes, const QString &no,
                               const QString &message) {
    const QString text = box->currentText();
    if (text == yes || text == no) return;
    showNotice(&w_, message, NoticeIcon::Error, NoticeTitle);
    focusBack(box);
    box->setCurrentText(no);
}

// ---- Search and registering ----

void PatientBlock::onSearchClicked() {
    PatientPickDialog dialog(w_.编辑框查找->text(), w_.编辑框查找ID, &w_);
    dialog.exec();
}

void PatientBlock::onRegisterClicked() {
    const QString message =
        reception::registerCheckMessage(w_.编辑框姓名->text(), w_.组合框性别->currentText(),
                                        w_.编辑框年龄->text(), w_.编辑框住址->text());
    if (!message.isEmpty()) {
        showNotice(&w_, message, NoticeIcon::Error, NoticeTitle);
        return;
    }
    reception::TypedPatient p;
    p.name = w_.编辑框姓名->text();
    p.sex = w_.组合框性别->currentText();
    p.birthday = dateText(w_.日期框1->date());
    p.phone = w_.编辑框电话->text();
    p.idNumber = w_.编辑框身份证号码->text();
    p.address = w_.编辑框住址->text();
    p.hypertension = w_.组合框高血压->currentText();
    p.diabetes = w_.组合框糖尿病->currentText();
    p.allergy = w_.组合框过敏史->currentText();
    p.allergens = w_.编辑框过敏源->text();

    ClinicDatabase db;
    const bool stored =
        db.open() && db.insertRow(QStringLiteral("患者资料库"),
                                  reception::registeredPatientFields(p, clinicProfile.userName));
    db.close();
    if (!stored) {
        // Nothing was stored: every box keeps what was typed, and no patient
        // is bound, so that the doctor can try again.
        showNotice(&w_, QStringLiteral("数据库连接失败，请稍后再试！"), NoticeIcon::Error,
                   NoticeTitle);
        return;
    }
    lookUpName();
}
