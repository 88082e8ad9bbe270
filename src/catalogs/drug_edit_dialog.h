#pragma once

#include <QDialog>
#include <QPointer>

#include "catalogs/catalog_queries.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class DrugCatalogWindow;

// Adds drugs to 药品表 or modifies one, as drugDialogMode says when it opens.
// The category decides which fields a drug needs; a modification never
// changes it. Adding keeps the dialog open for the next drug.
class DrugEditDialog : public QDialog {
    Q_OBJECT
  public:
    explicit DrugEditDialog(DrugCatalogWindow *list, QWidget *parent = nullptr);

    // The time a drug saved now is stamped with, to the minute.
    QString addedTimeText() const { return addedTime_; }
    bool modifying() const { return mode_ == catalogs::kDrugModify; }

    QLabel *标签标题;
    QRadioButton *单选框中西成药;
    QRadioButton *单选框中药饮片;
    QLineEdit *编辑框商品名;
    QLineEdit *编辑框规格;
    QComboBox *组合框单位;
    QLineEdit *编辑框拼音简码;
    QLineEdit *编辑框常用剂量;
    QComboBox *组合框剂量单位;
    QComboBox *组合框用法;
    QLineEdit *编辑框价格;
    QPushButton *按钮保存;
    QPushButton *按钮取消;
    QTimer *时钟1;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private slots:
    void onWesternClicked();
    void onHerbalClicked();
    void onNameChanged(const QString &name);
    void onSaveClicked();
    void onTick();

  private:
    void applyWesternRule();
    void applyHerbalRule();
    void loadDrug();
    catalogs::DrugForm form() const;
    void reloadList();

    int mode_;
    QString drugId_;
    QString loadedVersion_;
    QString addedTime_;
    // The price as the file holds it and as the box first showed it: saved
    // with another field changed, an untouched price stays as it was stored
    // (an older file's 0.12345 included), never rounded.
    QString storedPrice_, shownPrice_;
    QPointer<DrugCatalogWindow> list_;
};
