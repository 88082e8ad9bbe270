#pragma once

#include <QWidget>

class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class ClinicDatabase;
class ListGrid;
class PatientBlock;
class PressLabel;
class SignalField;
class VitalSigns;

// The reception window: one outpatient visit at a time. It lays out its
// areas and wires them; each area's behaviour lives in its own piece:
//   - PatientBlock (patient_block.*): binding the visit to a register patient
//   - VitalSigns (vital_signs.*): the clinical block and its vital-sign checks
//   - DiagnosisPickDialog / DiagnosisListWindow: the preliminary diagnosis
//   - the four tab pages, fees and saving, printing and past visits: their
//     own files, plugged in below where marked.
// The window itself keeps the top strip, the history and today's lists, the
// right-hand list, the resize rules and the reset "☆清空全部☆".
class ReceptionWindow : public QWidget {
    Q_OBJECT
  public:
    explicit ReceptionWindow(QWidget *parent = nullptr);
    ~ReceptionWindow() override;

    // ---- Top strip ----
    QGroupBox *分组框5;
    PressLabel *透明患者资料库;
    PressLabel *透明药品库;
    PressLabel *透明西药经验方;
    PressLabel *透明中药经验方;
    PressLabel *透明管理检查项目;
    PressLabel *透明管理治疗项目;
    PressLabel *透明管理治疗项目1;
    PressLabel *透明全部清空;
    QLabel *门诊号标签;
    // Hidden signal fields of the patient block (write with SignalField::write).
    SignalField *编辑框患者ID;
    SignalField *编辑框查找ID;
    SignalField *编辑框id;

    // ---- Patient block (built and run by PatientBlock) ----
    QGroupBox *分组框1;
    QLineEdit *编辑框姓名;
    QComboBox *组合框性别;
    QLineEdit *编辑框年龄;
    QComboBox *组合框岁月;
    QLineEdit *编辑框电话;
    QDateTimeEdit *日期框1;
    QLineEdit *编辑框身份证号码;
    QLineEdit *编辑框住址;
    QComboBox *组合框高血压;
    QComboBox *组合框糖尿病;
    QComboBox *组合框过敏史;
    QLineEdit *编辑框过敏源;
    QGroupBox *分组框6;
    QLineEdit *编辑框查找;
    QPushButton *按钮查找;
    QPushButton *按钮添加患者;

    // ---- Clinical block (built and run by VitalSigns) ----
    QGroupBox *分组框2;
    QLineEdit *编辑框体温;
    QLineEdit *编辑框心率;
    QLineEdit *编辑框收缩压;
    QLineEdit *编辑框舒张压;
    QLineEdit *编辑框呼吸;
    QLineEdit *编辑框血糖;
    QLineEdit *编辑框主诉;
    QLineEdit *编辑框症状及体征;
    QLineEdit *编辑框初步诊断;
    PressLabel *透明标签36;  // "☆☆☆": the vital-sign fill-in
    PressLabel *透明标签14;  // "☆": the diagnosis picker

    // ---- History: the bound patient's earlier visits ----
    QGroupBox *分组框3;
    ListGrid *高级表格1;

    // ---- Tab control: the four pages ----
    QTabWidget *选择夹1;
    QWidget *西药页;  // "中西成药、外用处方   "
    QWidget *中药页;  // "   中药饮片处方   "
    QWidget *检查页;  // "   检查项目   "
    QWidget *治疗页;  // "   治疗项目   "

    // ---- Fee block ----
    QGroupBox *分组框4;
    QLineEdit *编辑框西药费;
    QLineEdit *编辑框中药费;
    QLineEdit *编辑框治疗费;
    QLineEdit *编辑框检查费;
    QLineEdit *编辑框合计费;
    QLineEdit *编辑框实际收取;
    QLineEdit *编辑框欠费;
    QComboBox *组合框医嘱;
    QPushButton *按钮保存病历;

    // ---- Right column ----
    QLabel *透明标签34;
    ListGrid *高级表格3;  // templates or catalogue items, by tab page
    QLabel *透明标签35;
    ListGrid *高级表格4;  // today's visits

    PatientBlock *patientBlock() const { return patientBlock_; }
    VitalSigns *vitalSigns() const { return vitalSigns_; }

    // The reset "☆清空全部☆"; also the last step of saving a visit.
    void resetAll();
    // Recomputes nextVisitNumber and shows it in 门诊号标签.
    void showNextVisitNumber();
    // Refills today's visits.
    void fillTodaysVisits();
    // Refills the history list for the patient in 编辑框id, through db when
    // given (open), else through a connection of its own.
    void fillHistory(ClinicDatabase *db = nullptr);
    void clearHistory();
    // The right-hand list with the western templates (page 0's content).
    void fillWesternTemplates();

    // ---- Places the tab pages fill ----
    // Reset step 2: the clear actions ("清空") of the herbal, western,
    // examination and treatment pages, in this order.
    void runPageClearActions();
    // Reset step 8: empty the pages' signal fields 编辑框药品id, 编辑框药费,
    // 编辑框中药id, 编辑框药费中药, 编辑框检查项目价格 (each runs its handler).
    void emptyPageSignalFields();
    // The resize rules of the page controls (高级表格2, 高级表格5, 分组框7-10,
    // 高级表格6/7), found by objectName among the pages.
    void applyPageResizeRules();

  protected:
    void resizeEvent(QResizeEvent *event) override;
    // A half-recorded visit is not dropped without asking (visit_checks).
    void closeEvent(QCloseEvent *event) override;

  private slots:
    // The shown tab page changed: the pages refill 高级表格3 here.
    void onTabPageChanged(int index);
    void onOpenPatientList();
    void onOpenDrugCatalog();
    void onOpenWesternTemplates();
    void onOpenHerbTemplates();
    void onOpenExamItems();
    void onOpenTreatmentItems();
    void onOpenDiagnosisList();
    void onOpenDiagnosisPicker();

  private:
    void buildTopStrip();
    void buildHistory();
    void buildTabs();
    void buildFeeBlock();
    void buildRightColumn();
    void applyResizeRules();

    PatientBlock *patientBlock_ = nullptr;
    VitalSigns *vitalSigns_ = nullptr;
};
