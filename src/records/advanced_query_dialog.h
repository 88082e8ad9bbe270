#pragma once

#include <QDialog>

#include "records/visit_queries.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class VisitRecordsWindow;

// Finds past visits by patient and clinical criteria. Each query writes the
// advanced clauses and lists its result in the visit records window; the
// dialog stays open for the next one.
class AdvancedQueryDialog : public QDialog {
    Q_OBJECT
  public:
    AdvancedQueryDialog(VisitRecordsWindow *records, QWidget *parent = nullptr);

    // What the boxes hold now.
    records::AdvancedCriteria criteria() const;

    QLineEdit *编辑框姓名;
    QComboBox *组合框性别;
    QLineEdit *编辑框年龄1;
    QLineEdit *编辑框年龄2;
    QComboBox *组合框岁月;
    QLineEdit *编辑框住址;
    QLineEdit *编辑框收缩压;
    QLineEdit *编辑框舒张压;
    QDateEdit *日期框1;
    QDateEdit *日期框2;
    QCheckBox *选择框血糖;
    QCheckBox *选择框体温;
    QCheckBox *选择框过敏史;
    QPushButton *按钮查询;

  private slots:
    void onQueryClicked();

  private:
    QLabel *label(const QString &text, int x, int y, int width);

    VisitRecordsWindow *records_;
};
