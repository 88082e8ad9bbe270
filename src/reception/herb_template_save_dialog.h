#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QLineEdit;
class QPushButton;

// Stores the herbal prescription of the reception window as a new template
// (中药经验方), with its usage and its fee for one dose (a template is the
// prescription of one dose, whatever the number of doses of the visit). The name is stored as
// typed. A save closes the dialog accepted without a message; a duplicate name keeps it open.
class HerbTemplateSaveDialog : public QDialog {
    Q_OBJECT
  public:
    HerbTemplateSaveDialog(const QList<QStringList> &lines, const QString &oneDoseFeeText,
                           const QString &usage, QWidget *parent = nullptr);

    QLineEdit *编辑框处方名称;
    QLineEdit *编辑框用法;
    QLineEdit *编辑框金额;
    QPushButton *按钮确定;
    QPushButton *按钮取消;

  private slots:
    void onSaveClicked();

  private:
    QList<QStringList> lines_;
};
