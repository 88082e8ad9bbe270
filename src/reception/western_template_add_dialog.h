#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QLineEdit;
class QPushButton;

// Stores the western prescription of the reception window as a new template
// (西药经验方). The amount is the western fee and cannot be changed here. On a
// duplicate name the dialog stays open with what was typed; after a save it
// closes accepted, so that the caller reloads the template list.
class WesternTemplateAddDialog : public QDialog {
    Q_OBJECT
  public:
    WesternTemplateAddDialog(const QList<QStringList> &lines, const QString &westernFeeText,
                             QWidget *parent = nullptr);

    QLineEdit *编辑框处方名称;
    QLineEdit *编辑框处方金额;
    QPushButton *按钮确定;
    QPushButton *按钮2;

  private slots:
    void onSaveClicked();

  private:
    QList<QStringList> lines_;
    QString westernFeeText_;
};
