// The clinic's own settings reaching the program: a name saved in "诊所信息"
// changes the captions of the windows already open and the next prints; the
// doctor chosen at the start records the visits and signs the prescriptions,
// and "切换医生" changes the doctor of the visits saved after it only.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "accounts/income_statement_window.h"
#include "app/main_window.h"
#include "catalogs/drug_catalog_window.h"
#include "clinic_test.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "followup/chronic_follow_up_window.h"
#include "patients/patient_list_window.h"
#include "reception/reception_window.h"
#include "reception/western_page.h"
#include "records/arrears_book_window.h"
#include "records/visit_records_window.h"
#include "report/list_report.h"
#include "report/report_document.h"
#include "report/report_test_tools.h"
#include "report/template_report.h"
#include "settings/clinic_settings.h"
#include "settings/clinic_settings_dialog.h"
#include "settings/doctor_pick_dialog.h"
#include "stock/windows/drug_stock_window.h"
#include "ui/list_grid.h"
#include "ui/picture_button.h"
#include "ui/report_preview.h"

using namespace Qt::StringLiterals;

namespace {

template <typename Window>
Window *openWindow() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<Window *>(w); window && window->isVisible()) return window;
    return nullptr;
}

void retype(QLineEdit *box, const QString &text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    typeText(box, text);
}

void addPatient(const QString &name) {
    ClinicDatabase db;
    if (!db.open() || !db.insertRow(u"患者资料库"_s, {{u"姓名"_s, name},
                                                      {u"性别"_s, u"男"_s},
                                                      {u"生日"_s, u"1970-05-01"_s},
                                                      {u"拼音简码"_s, u"ZSF"_s},
                                                      {u"高血压"_s, u"否"_s},
                                                      {u"糖尿病"_s, u"否"_s},
                                                      {u"过敏史"_s, u"无"_s}}))
        qFatal("cannot seed a patient");
}

QString storedDoctor(int visitId) {
    return rawSql(databasePath(),
                  u"select 医生 from 接诊记录 where JZID = "_s + QString::number(visitId))
        .value(0, u"<no row>"_s);
}

// The western prescription of the reception window as printed, rendered to
// PDF and read back.
QString printedPrescription(ReceptionWindow &w, const QString &pdf) {
    bool rendered = false;
    setReportShowHandler(
        [&](ReportDocument &report) { rendered = renderReportToPdf(report, pdf); });
    QTest::mouseClick(w.findChild<WesternPage *>()->按钮打印处方, Qt::LeftButton);
    setReportShowHandler({});
    return rendered ? compact(pdfText(pdf)) : u"<not printed>"_s;
}

// A visit of the bound patient, saved with the window's own button.
void saveVisitAtReception(ReceptionWindow &w, const QString &patient) {
    typeText(w.编辑框姓名, patient);
    QCOMPARE(w.编辑框住址->isReadOnly(), true);  // bound to the register
    w.编辑框初步诊断->setText(u"上呼吸道感染"_s);
    QTest::mouseClick(w.按钮保存病历, Qt::LeftButton);
    QVERIFY(w.编辑框姓名->text().isEmpty());  // saved and reset
}

// Chooses in the doctor picker as the doctor does: the row, then Enter.
void chooseInPicker(const QString &doctor) {
    onNextModal([doctor](QWidget *modal) {
        auto *picker = qobject_cast<DoctorPickDialog *>(modal);
        QVERIFY(picker);
        const QList<QListWidgetItem *> found =
            picker->列表医生->findItems(doctor, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        picker->列表医生->setCurrentItem(found.first());
        QTest::keyClick(picker->列表医生, Qt::Key_Return);
        if (picker->isVisible()) picker->close();
    });
}

}  // namespace

class ClinicSettingsAppliedTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        run_ = std::make_unique<TestRunDirectory>();
        notices_ = std::make_unique<NoticeRecorder>();
        setClinicNow(QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
        clinic_settings::apply(clinic_settings::defaults());
        QDir(run_->path()).mkdir(u"grf"_s);
        QVERIFY(QFile::copy(sourceTemplate(u"CF.grf"_s), run_->path() + u"/grf/CF.grf"_s));
    }
    void cleanup() {
        for (QWidget *w : QApplication::topLevelWidgets()) w->close();
        clinic_settings::apply(clinic_settings::defaults());
        setReportShowHandler({});
        setClinicNow({});
        notices_.reset();
        run_.reset();
    }

    void menuAndStatusLine();
    void savedNameReachesOpenWindowsAndTheNextPrints();
    void doctorAtTheDeskRecordsAndSignsTheVisits();

  private:
    std::unique_ptr<TestRunDirectory> run_;
    std::unique_ptr<NoticeRecorder> notices_;
};

void ClinicSettingsAppliedTest::menuAndStatusLine() {
    MainWindow window;
    QCOMPARE(window.菜单项诊所信息->text(), u"诊所信息"_s);
    QCOMPARE(window.菜单项切换医生->text(), u"切换医生"_s);
    QCOMPARE(window.标签接诊医生->text(), u"接诊医生：值班医师"_s);
    QString opened;
    onNextModal([&opened](QWidget *modal) {
        opened = QString::fromLatin1(modal->metaObject()->className());
        modal->close();
    });
    window.菜单项诊所信息->trigger();
    QCOMPARE(opened, u"ClinicSettingsDialog"_s);
}

void ClinicSettingsAppliedTest::savedNameReachesOpenWindowsAndTheNextPrints() {
    MainWindow window;
    window.show();
    window.超级按钮接诊->click();
    window.超级按钮患者资料库->click();
    window.超级按钮门诊记录->click();
    window.超级按钮记账簿->click();
    window.超级按钮收入统计->click();
    window.超级按钮药品管理->click();
    window.菜单项慢病随访->trigger();
    window.菜单项药品库存->trigger();
    auto *reception = openWindow<ReceptionWindow>();
    auto *patients = openWindow<PatientListWindow>();
    auto *records = openWindow<VisitRecordsWindow>();
    auto *arrears = openWindow<ArrearsBookWindow>();
    auto *income = openWindow<IncomeStatementWindow>();
    auto *followUp = openWindow<ChronicFollowUpWindow>();
    auto *stock = openWindow<DrugStockWindow>();
    auto *drugs = openWindow<DrugCatalogWindow>();
    QVERIFY(reception && patients && records && arrears && income && followUp && stock && drugs);
    QCOMPARE(drugs->windowTitle(), u"南岭村卫生所药品管理"_s);
    QCOMPARE(reception->windowTitle(), u"桐湾镇南岭村卫生室智能管理系统"_s);

    onNextModal([](QWidget *modal) {
        auto *d = qobject_cast<ClinicSettingsDialog *>(modal);
        QVERIFY(d);
        retype(d->编辑框诊所名称, u"清溪镇东岭村卫生室"_s);
        QTest::mouseClick(d->按钮保存, Qt::LeftButton);
        if (d->isVisible()) d->close();
    });
    window.菜单项诊所信息->trigger();
    QVERIFY(notices_->notices.isEmpty());

    // The windows already open, at once.
    const QString name = u"清溪镇东岭村卫生室"_s;
    QCOMPARE(reception->windowTitle(), name + u"智能管理系统"_s);
    QCOMPARE(reception->findChild<QLabel *>(u"透明标签21"_s)->text(), name + u"检查项目申请单"_s);
    QCOMPARE(reception->findChild<QLabel *>(u"透明标签41"_s)->text(), name + u"治疗项目申请单"_s);
    QCOMPARE(patients->windowTitle(), name + u"患者资料库"_s);
    QCOMPARE(records->windowTitle(), name + u"门诊记录查询"_s);
    QCOMPARE(arrears->windowTitle(), name + u"电子记账簿"_s);
    QCOMPARE(income->windowTitle(), name + u"收入统计"_s);
    QCOMPARE(followUp->windowTitle(), name + u"慢病随访"_s);
    QCOMPARE(stock->windowTitle(), name + u"药品库存"_s);
    QCOMPARE(drugs->windowTitle(), name + u"药品管理"_s);

    // The next list print.
    QString heading;
    setReportShowHandler([&heading](ReportDocument &report) {
        if (auto *list = dynamic_cast<ListReport *>(&report)) heading = list->heading();
    });
    QTest::mouseClick(patients->超级按钮打印, Qt::LeftButton);
    setReportShowHandler({});
    QCOMPARE(heading, name + u"患者信息表"_s);

    // The next prescription, on paper.
    const QString sheet = printedPrescription(*reception, run_->path() + u"/cf.pdf"_s);
    QVERIFY2(sheet.contains(name + u"处方签"_s), qPrintable(sheet));
    QVERIFY(!sheet.contains(u"桐湾镇"_s));

    // And the next start reads it back.
    setStartupProfile();
    startWithClinicSettings();
    QCOMPARE(clinicProfile.clinicName, name);
}

void ClinicSettingsAppliedTest::doctorAtTheDeskRecordsAndSignsTheVisits() {
    const clinic_settings::Settings two{
        u"清溪卫生室"_s, u"林护士"_s, {u"张医生"_s, u"李医生"_s}, u"张医生"_s};
    QVERIFY(clinic_settings::write(two, settingsPath()));
    addPatient(u"王大山"_s);

    // The start asks; the second doctor takes the desk.
    setStartupProfile();
    chooseInPicker(u"李医生"_s);
    startWithClinicSettings();
    MainWindow window;
    window.show();
    QCOMPARE(window.标签接诊医生->text(), u"接诊医生：李医生"_s);

    window.超级按钮接诊->click();
    auto *reception = openWindow<ReceptionWindow>();
    QVERIFY(reception);
    typeText(reception->编辑框姓名, u"王大山"_s);
    const QString sheet = printedPrescription(*reception, run_->path() + u"/cf1.pdf"_s);
    QVERIFY2(sheet.contains(u"李医生"_s), qPrintable(sheet));
    reception->resetAll();
    saveVisitAtReception(*reception, u"王大山"_s);
    QCOMPARE(storedDoctor(1), u"李医生"_s);
    QCOMPARE(rawSql(databasePath(), u"select 提交人 from 接诊记录 where JZID = 1"_s),
             QStringList{u"林护士"_s});

    // Switching: the next visit only.
    chooseInPicker(u"张医生"_s);
    window.菜单项切换医生->trigger();
    QCOMPARE(window.标签接诊医生->text(), u"接诊医生：张医生"_s);
    saveVisitAtReception(*reception, u"王大山"_s);
    QCOMPARE(storedDoctor(2), u"张医生"_s);
    QCOMPARE(storedDoctor(1), u"李医生"_s);

    // The earlier visit, reopened and printed again, is still signed by the
    // doctor who saw the patient.
    ListGrid *today = reception->高级表格4;
    int row = 0;
    for (int r = 1; r < today->rowCountWithTitle(); ++r)
        if (today->text(r, 0).trimmed() == u"1"_s) row = r;
    QVERIFY(row > 0);
    today->setCursorRow(row);
    const QRect cell = today->visualRect(today->model()->index(row - 1, 1));
    QTest::mouseClick(today->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(today->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY(!reception->按钮保存病历->isEnabled());  // shown for viewing
    QString signedBy;
    setReportShowHandler([&signedBy](ReportDocument &report) {
        signedBy = static_cast<TemplateReport &>(report).parameter(u"医师"_s);
    });
    QTest::mouseClick(reception->findChild<WesternPage *>()->按钮打印处方, Qt::LeftButton);
    setReportShowHandler({});
    QCOMPARE(signedBy, u"李医生"_s);
}

QTEST_MAIN(ClinicSettingsAppliedTest)
#include "clinic_settings_applied.moc"
