#pragma once

#include <QDate>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "accounts/accounts_load.h"

class QChartView;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTabWidget;
class ListGrid;
class ListReport;

// The clinic's accounts for a range of days: the income by day with its
// total, beside it a chart of what was due and what came in and the share of
// each kind of fee; on further pages the drugs dispensed and the debts still
// owed by age. The page in view is printed or exported as a CSV file.
class IncomeStatementWindow : public QWidget {
    Q_OBJECT
  public:
    explicit IncomeStatementWindow(QWidget *parent = nullptr);

    // Reads the range of the two date boxes and fills every page; a range
    // the wrong way round, or a file that cannot be read, is said and shows
    // nothing. True when the pages were filled.
    bool runStatement();

    // The range the pages show (that of the last statement).
    QDate shownFirstDay() const { return shownFirst_; }
    QDate shownLastDay() const { return shownLast_; }
    const accounts::Accounts &shownAccounts() const { return shown_; }

    // The rows the export writes for the page in view, title rows included.
    QList<QStringList> exportRows() const;
    // The name the export suggests for the page in view.
    QString exportFileName() const;

    // Chooses the export's file: given the suggested path (in the documents
    // folder), returns the path chosen, or an empty text when cancelled. The
    // file dialog unless another chooser is set (tests answer it with a
    // path); an empty chooser puts the dialog back.
    using PathChooser = std::function<QString(QWidget *parent, const QString &suggested)>;
    static void setExportPathChooser(PathChooser chooser);

    QGroupBox *分组框1;
    QLabel *标签起;
    QDateEdit *日期框起;
    QLabel *标签止;
    QDateEdit *日期框止;
    QPushButton *按钮统计;
    QPushButton *按钮打印;
    QPushButton *按钮导出;
    QTabWidget *选择夹1;
    ListGrid *收入明细;
    QChartView *图表收入;
    QChartView *图表构成;
    ListGrid *药品用量;
    QLabel *标签账龄;
    ListGrid *欠费账龄;
    QLabel *标签欠费患者;
    ListGrid *欠费患者;

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private slots:
    void onStatementClicked();
    void onPrintClicked();
    void onExportClicked();

  private:
    void layOut(int width, int height);
    void showAccounts();
    void clearPages();
    // The range as a heading shows it: "2024-06-01 至 2024-06-15".
    QString rangeText() const;
    void fillPrint(ListReport &report) const;

    QWidget *收入页_ = nullptr;
    QWidget *药品页_ = nullptr;
    QWidget *账龄页_ = nullptr;
    QSplitter *收入分栏_ = nullptr;
    QDate shownFirst_, shownLast_, shownToday_;
    accounts::Accounts shown_;
};
