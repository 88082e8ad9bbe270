#pragma once

#include <QWidget>
#include <functional>

#include "followup/followup_queries.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ListGrid;

// The follow-up list of the village's hypertension and diabetes patients:
// one row per registered patient and disease with the newest measurement,
// its classification, what follows and when the next follow-up is due; the
// year's figures above it. Overdue rows are red, rows due within two weeks
// amber, referrals marked. Double-clicking a row opens the patient's trend
// chart; the list is printed with its filter in the heading, or exported as
// a CSV file.
class ChronicFollowUpWindow : public QWidget {
    Q_OBJECT
  public:
    explicit ChronicFollowUpWindow(QWidget *parent = nullptr);

    // Reads the file again and shows the rows the boxes ask for.
    void runQuery();
    followup::Filter filter() const;
    // The rows shown, in grid order (grid row i is shownRows()[i - 1]).
    const QVector<followup::FollowUpRow> &shownRows() const { return shown_; }
    const followup::FollowUpList &list() const { return list_; }

    // Tests answer the export's file dialog with a path (empty = cancelled).
    using PathChooser = std::function<QString(QWidget *parent, const QString &suggested)>;
    static void setExportPathChooser(PathChooser chooser);

    QGroupBox *分组框1;
    QComboBox *组合框病种;
    QComboBox *组合框状态;
    QLineEdit *编辑框查找;
    QPushButton *按钮查询;
    QPushButton *按钮打印;
    QPushButton *按钮导出;
    QLabel *标签高血压;
    QLabel *标签糖尿病;
    ListGrid *随访列表;

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private slots:
    void onQueryClicked();
    void onPrintClicked();
    void onExportClicked();
    void onRowDoubleClicked();
    // Shows the rows read last that pass the boxes' filter.
    void showRows();

  private:
    void layOut(int width, int height);

    followup::FollowUpList list_;
    QString loadedSearch_;  // the search the rows were read with
    QVector<followup::FollowUpRow> shown_;
};
