#include "followup/chronic_note_line.h"

#include <QLabel>

#include "followup/followup_queries.h"
#include "followup/vitals_trend_dialog.h"
#include "ui/named.h"
#include "ui/press_label.h"

ChronicNoteLine::ChronicNoteLine(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("慢病提示行"));
    // Small enough for the strip above the patient's name.
    QFont small = font();
    small.setPixelSize(12);
    setFont(small);
    标签慢病提示 = named(new QLabel(this), QStringLiteral("标签慢病提示"));
    标签慢病提示->setStyleSheet(QStringLiteral("color: rgb(150, 80, 0);"));
    标签慢病提示->setTextFormat(Qt::PlainText);
    透明标签趋势 =
        named(new PressLabel(QStringLiteral("☆趋势☆"), this), QStringLiteral("透明标签趋势"));
    透明标签趋势->setStyleSheet(QStringLiteral("color: rgb(0, 70, 160);"));
    透明标签趋势->setToolTip(QStringLiteral("血压、血糖趋势图"));
    connect(透明标签趋势, &PressLabel::pressed, this, &ChronicNoteLine::onTrendPressed);
}

void ChronicNoteLine::showPatient(qint64 hid, ClinicDatabase *db) {
    hid_ = hid;
    setNote(QString());
    if (hid <= 0) return;
    // A file that cannot be read leaves the line empty: reception says what
    // matters about the file where it reads the patient.
    const followup::PatientVitals vitals =
        db ? followup::loadPatientVitals(hid, *db) : followup::loadPatientVitals(hid);
    if (!vitals.ok || !vitals.found) return;
    setNote(followup::dueNote(vitals));
}

void ChronicNoteLine::showSavedVisit(qint64 hid, qint64 visitId) {
    hid_ = hid;
    const followup::PatientVitals vitals = followup::loadPatientVitals(hid);
    if (!vitals.ok || !vitals.found) {
        setNote(QString());
        return;
    }
    // A visit that measured none of the patient's diseases leaves them as
    // due as they were.
    QString note = followup::savedVisitNote(vitals, visitId);
    if (note.isEmpty()) note = followup::dueNote(vitals);
    setNote(note);
}

void ChronicNoteLine::setNote(const QString &note) {
    note_ = note;
    showNote();
}

void ChronicNoteLine::showNote() {
    // Cut to the strip with "…"; the whole of it when the mouse rests on it.
    标签慢病提示->setText(
        标签慢病提示->fontMetrics().elidedText(note_, Qt::ElideRight, 标签慢病提示->width()));
    标签慢病提示->setToolTip(note_);
}

void ChronicNoteLine::onTrendPressed() {
    VitalsTrendDialog::openFor(hid_, window());
}

void ChronicNoteLine::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const int star = 透明标签趋势->sizeHint().width();
    标签慢病提示->setGeometry(0, 0, std::max(0, width() - star - 4), height());
    透明标签趋势->setGeometry(width() - star, 0, star, height());
    showNote();
}
