/*
 * Shows every name from 诊断名称 in a list and appends the picked one to the given diagnosis box, then
 * closes. Names are loaded once when the dialog is built. A double-click and Enter both go through
 * onPicked, Enter being caught by an event filter on the list.
 */
#include "reception/diagnosis_pick_dialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

#include "db/clinic_database.h"
#include "reception/reception_queries.h"
#include "ui/named.h"

DiagnosisPickDialog::DiagnosisPickDialog(QLineEdit *diagnosisBox, QWidget *parent)
    : QDialog(parent), diagnosisBox_(diagnosisBox) {
    setWindowTitle(QStringLiteral("双击或回车添加到接诊页面"));
    setFixedSize(423, 264);
    列表框1 = named(new QListWidget(this), QStringLiteral("列表框1"));
    列表框1->setGeometry(2, 2, 416, 240);

    ClinicDatabase db;
    db.open();
    ResultSet rows = db.query(reception::diagnosisNamesSql());
    db.close();
    while (rows.next()) {
        auto *item = new QListWidgetItem(rows.text(QStringLiteral("疾病名称")), 列表框1);
        // The ZDID is stored on each item, but onPicked uses only the item's text.
        item->setData(Qt::UserRole, rows.integer(QStringLiteral("ZDID")));
    }
    connect(列表框1, &QListWidget::itemDoubleClicked, this, &DiagnosisPickDialog::onPicked);
    列表框1->installEventFilter(this);
}

bool DiagnosisPickDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == 列表框1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            onPicked();
            return true;  // Enter picks; it does not close the dialog otherwise
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DiagnosisPickDialog::onPicked() {
    // Enter with nothing selected picks nothing and keeps the dialog open.
    const QListWidgetItem *item = 列表框1->currentItem();
    // An item can stay current after its selection is cleared, so the selection is checked as
    // well.
    if (!item || !item->isSelected()) return;
    diagnosisBox_->setText(reception::appendDiagnosis(diagnosisBox_->text(), item->text()));
    accept();
}
