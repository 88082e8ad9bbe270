// The reception window as a whole: what creation shows, the reset
// "☆清空全部☆" and its order, the resize rules, the diagnosis picker and the
// diagnosis list; and the window's SQL texts apart from any widget.
#include "reception/reception_window.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "clinic_test.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "patients/patient_list_window.h"
#include "reception/diagnosis_list_window.h"
#include "reception/diagnosis_pick_dialog.h"
#include "reception/herbal_page.h"
#include "reception/reception_queries.h"
#include "reception/signal_field.h"
#include "reception_test_support.h"
#include "seed_rows.h"
#include "ui/list_grid.h"
#include "ui/press_label.h"

namespace {

qint64 addVisit(const QString &name, const QString &date, const QString &diagnosis,
                qint64 patientId = 1, const QString &deleted = QStringLiteral("假")) {
    return seedRow(QStringLiteral("接诊记录"), {{QStringLiteral("日期"), date},
                                                {QStringLiteral("患者ID"), patientId},
                                                {QStringLiteral("姓名"), name},
                                                {QStringLiteral("初步诊断"), diagnosis},
                                                {QStringLiteral("删除"), deleted}});
}

QStringList gridRows(const ListGrid *grid) {
    QStringList rows;
    for (int row = 1; row < grid->rowCountWithTitle(); ++row) {
        QStringList cells;
        for (int c = 0; c < grid->gridColumnCount(); ++c) cells << grid->text(row, c);
        rows << cells.join(u'|');
    }
    return rows;
}

QStringList diagnosisNames() {
    return rawSql(databasePath(), QStringLiteral("select 疾病名称 from 诊断名称 order by ZDID"));
}

}  // namespace

class ReceptionWindowTest : public ReceptionTestCase {
    Q_OBJECT
  private slots:
    void init() { startReceptionTest(); }
    void cleanup() { finishReceptionTest(); }

    void sqlTextsAreBuiltSafely() {
        QCOMPARE(
            reception::todaysVisitsSql(QDate(2024, 3, 5)),
            QStringLiteral("select JZID,姓名,初步诊断 from 接诊记录 where 删除 = '假' and  日期 "
                           "between '2024-03-05 00:00:00' and '2024-03-08 00:00:00'  order "
                           "by JZID DESC"));
        QCOMPARE(reception::lastVisitNumberSql(),
                 QStringLiteral("select JZID from 接诊记录  order by JZID desc"));
        // An id enters the SQL text only as the whole number it stands for.
        QCOMPARE(reception::historySql(QStringLiteral("7 or 1=1")),
                 QStringLiteral(
                     "select JZID,日期,初步诊断 from 接诊记录 where 患者ID = 7 and 删除 = '假'"));
        QCOMPARE(reception::pinyinByIdSql(QString()),
                 QStringLiteral("select 拼音简码, 生日 from 患者资料库 where Hid = 0"));
        QCOMPARE(reception::nameLookupSql(QStringLiteral("O'Neil")),
                 QStringLiteral("select * from 患者资料库 where 姓名 ='O''Neil'"));
        QCOMPARE(reception::patientSearchSql(QStringLiteral("张 三")),
                 QStringLiteral("select * from 患者资料库 where 姓名 || 拼音简码 like'%张%三%'"));
        QCOMPARE(reception::patientByIdSql(QStringLiteral("12")),
                 QStringLiteral("select * from 患者资料库 where Hid ='12'"));
    }

    void creationShowsNumberTodayAndTemplates() {
        {
            ReceptionWindow empty;
            QCOMPARE(empty.门诊号标签->text(), QStringLiteral("门诊号： 1"));
            QCOMPARE(nextVisitNumber, 1);
            QCOMPARE(empty.高级表格4->rowCountWithTitle(), 1);
        }
        addVisit(QStringLiteral("昨天"), QStringLiteral("2024-06-14 16:00:00"),
                 QStringLiteral("甲"));
        const qint64 first = addVisit(QStringLiteral("早上"), QStringLiteral("2024-06-15 08:10:00"),
                                      QStringLiteral("乙"));
        addVisit(QStringLiteral("删了"), QStringLiteral("2024-06-15 08:30:00"),
                 QStringLiteral("丙"), 1, QStringLiteral("真"));
        const qint64 last = addVisit(QStringLiteral("刚才"), QStringLiteral("2024-06-15 09:40:00"),
                                     QStringLiteral("丁"));
        seedRow(QStringLiteral("西药经验方"),
                {{QStringLiteral("处方名称"), QStringLiteral("感冒方")},
                 {QStringLiteral("处方组成"), QString()}});
        currentPatientId = 99;
        ReceptionWindow w;
        QCOMPARE(currentPatientId, 0);
        QCOMPARE(w.windowTitle(), clinicProfile.clinicName + QStringLiteral("智能管理系统"));
        QCOMPARE(w.门诊号标签->text(), QStringLiteral("门诊号： ") + QString::number(last + 1));
        QCOMPARE(nextVisitNumber, last + 1);
        QCOMPARE(gridRows(w.高级表格4),
                 QStringList({QString::number(last) + QStringLiteral("|刚才|丁"),
                              QString::number(first) + QStringLiteral("|早上|乙")}));
        QCOMPARE(gridRows(w.高级表格3), QStringList({QStringLiteral("1|感冒方")}));
        QCOMPARE(w.透明标签34->text(), QStringLiteral("西药经验方（双击可添加到处方）"));
        QCOMPARE(w.组合框医嘱->currentText(), QStringLiteral("用药期间切勿饮酒"));
        QVERIFY(w.编辑框过敏源->isReadOnly());
        QCOMPARE(w.编辑框id->text(), QString());
        QStringList captions;
        for (int i = 0; i < w.选择夹1->count(); ++i) captions << w.选择夹1->tabText(i);
        QCOMPARE(captions,
                 QStringList({QStringLiteral("中西成药、外用处方   "),
                              QStringLiteral("   中药饮片处方   "),
                              QStringLiteral("   检查项目   "), QStringLiteral("   治疗项目   ")}));
    }

    void resetEmptiesTheVisitInItsOrder() {
        const qint64 hid = seedRow(QStringLiteral("患者资料库"),
                                   {{QStringLiteral("姓名"), QStringLiteral("吴十")},
                                    {QStringLiteral("性别"), QStringLiteral("女")},
                                    {QStringLiteral("生日"), QStringLiteral("1960-02-02")},
                                    {QStringLiteral("住址"), QStringLiteral("坝上")},
                                    {QStringLiteral("拼音简码"), QStringLiteral("ws")}});
        addVisit(QStringLiteral("吴十"), QStringLiteral("2024-01-01 08:00:00"),
                 QStringLiteral("咳嗽"), hid);
        ReceptionWindow w;
        w.show();
        typeText(w.编辑框姓名, QStringLiteral("吴十"));
        QCOMPARE(w.编辑框id->text(), QString::number(hid));
        QCOMPARE(w.高级表格1->rowCountWithTitle(), 2);
        for (QLineEdit *box : {w.编辑框体温, w.编辑框心率, w.编辑框收缩压, w.编辑框舒张压,
                               w.编辑框呼吸, w.编辑框血糖, w.编辑框主诉, w.编辑框症状及体征,
                               w.编辑框初步诊断, w.编辑框实际收取, w.编辑框欠费})
            box->setText(QStringLiteral("9"));
        w.编辑框查找->setText(QStringLiteral("留着"));
        // A herb typed by hand and never added, and seven doses.
        auto *herbal = w.findChild<HerbalPage *>();
        herbal->编辑框药品名称中药->setText(QStringLiteral("自采蒲公英"));
        herbal->编辑框药品规格中药->setText(QStringLiteral("鲜品"));
        herbal->编辑框剂次->setText(QStringLiteral("7"));
        w.组合框医嘱->setCurrentIndex(2);
        w.选择夹1->setCurrentIndex(2);
        w.按钮保存病历->setEnabled(false);
        w.高级表格3->setEnabled(false);
        const QString number = w.门诊号标签->text();

        // The signal fields' writes, each recorded once its handler (and the
        // writes that handler makes) has run.
        QStringList order;
        for (SignalField *field : {w.编辑框患者ID, w.编辑框查找ID, w.编辑框id})
            connect(field, &SignalField::written, &w,
                    [&order, field](const QString &text) { order << field->objectName() + text; });
        QTest::mouseClick(w.透明全部清空, Qt::LeftButton);

        // The name lookup of step 1 unbinds before step 7 writes the fields.
        QCOMPARE(order, QStringList({"编辑框id0", "编辑框患者ID0", "编辑框id0", "编辑框查找ID0",
                                     "编辑框id0", "编辑框患者ID0", "编辑框id0"}));
        QCOMPARE(w.编辑框姓名->text(), QString());
        for (QLineEdit *box : {w.编辑框体温, w.编辑框心率, w.编辑框收缩压, w.编辑框舒张压,
                               w.编辑框呼吸, w.编辑框血糖, w.编辑框主诉, w.编辑框症状及体征,
                               w.编辑框初步诊断, w.编辑框实际收取, w.编辑框欠费, w.编辑框年龄})
            QVERIFY2(box->text().isEmpty(), qPrintable(box->objectName()));
        QCOMPARE(w.编辑框id->text(), QStringLiteral("0"));
        QCOMPARE(currentPatientId, 0);
        QVERIFY(w.日期框1->isEnabled());
        QVERIFY(!w.编辑框住址->isReadOnly());
        QCOMPARE(w.组合框性别->currentText(), QStringLiteral("男"));
        QCOMPARE(w.组合框岁月->currentText(), QStringLiteral("岁"));
        QCOMPARE(w.高级表格1->rowCountWithTitle(), 1);
        QVERIFY(w.按钮保存病历->isEnabled());
        QVERIFY(w.高级表格3->isEnabled());
        // The next herb typed starts afresh, for one dose.
        QCOMPARE(herbal->编辑框药品名称中药->text(), QString());
        QCOMPARE(herbal->编辑框药品规格中药->text(), QString());
        QCOMPARE(herbal->doseCount(), QStringLiteral("1"));
        // What the reset leaves alone.
        QCOMPARE(w.门诊号标签->text(), number);
        QCOMPARE(w.编辑框查找->text(), QStringLiteral("留着"));
        QCOMPARE(w.组合框医嘱->currentIndex(), 2);
        QCOMPARE(w.选择夹1->currentIndex(), 2);
    }

    void resetWithoutANameStillEmptiesThePatientBlock() {
        ReceptionWindow w;
        w.show();
        typeText(w.编辑框电话, QStringLiteral("1234567"));
        typeText(w.编辑框住址, QStringLiteral("河西"));
        w.组合框性别->setCurrentIndex(1);
        QTest::mouseClick(w.透明全部清空, Qt::LeftButton);
        QCOMPARE(w.编辑框电话->text(), QString());
        QCOMPARE(w.编辑框住址->text(), QString());
        QCOMPARE(w.组合框性别->currentText(), QStringLiteral("男"));
        QCOMPARE(w.编辑框id->text(), QStringLiteral("0"));
    }

    void resizeRulesFollowTheWindow() {
        ReceptionWindow w;
        w.resize(1600, 900);
        w.show();
        QCOMPARE(w.分组框5->width(), 1600);
        QCOMPARE(w.门诊号标签->x(), 1600 - 180);
        QCOMPARE(w.高级表格3->width(), 1600 - 1120);
        QCOMPARE(w.高级表格4->width(), 1600 - 1120);
        QCOMPARE(w.分组框3->height(), 900 - 560);
        QCOMPARE(w.高级表格1->height(), 900 - 560 - 25);
        QCOMPARE(w.高级表格4->height(), 900 - 560 - 25);
        QCOMPARE(w.高级表格3->gridColumnWidth(1), 1600 - 1120 - 80);
        QCOMPARE(w.高级表格4->gridColumnWidth(2), 1600 - 1120 - 150);
        QCOMPARE(w.选择夹1->height(), 900 - 172);
        QCOMPARE(w.分组框4->height(), 100);
        QCOMPARE(w.分组框4->y(), w.选择夹1->geometry().bottom() + 1);
        QCOMPARE(w.透明标签34->width(), w.高级表格4->width());
        QCOMPARE(w.透明标签35->width(), w.高级表格4->width());
        // The page controls tied to the tab control's height (a control not
        // found has an empty geometry and fails its comparison).
        const auto page = [&w](const char *name) {
            const QWidget *control = w.findChild<QWidget *>(QString::fromUtf8(name));
            return control ? control->geometry() : QRect();
        };
        const int tab = 900 - 172;
        QCOMPARE(page("高级表格2").height(), tab - 190);
        QCOMPARE(page("高级表格5").height(), tab - 166);
        QCOMPARE(page("分组框8").y(), tab - 190 + 123);
        for (const char *group : {"分组框7", "分组框9", "分组框10"})
            QCOMPARE(page(group).y(), tab - 190 + 123);
        QCOMPARE(page("高级表格7").height(), tab - 158);
        QCOMPARE(page("高级表格6").height(), tab - 158);
    }

    void pickedDiagnosesAreAppendedWithOneSpace() {
        seedRow(QStringLiteral("诊断名称"),
                {{QStringLiteral("疾病名称"), QStringLiteral("上呼吸道感染")}});
        seedRow(QStringLiteral("诊断名称"),
                {{QStringLiteral("疾病名称"), QStringLiteral("高血压")}});
        ReceptionWindow w;
        w.show();
        QStringList offered;
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<DiagnosisPickDialog *>(modal);
            QVERIFY(dialog);
            for (int i = 0; i < dialog->列表框1->count(); ++i)
                offered << dialog->列表框1->item(i)->text();
            QListWidget *list = dialog->列表框1;
            const QPoint item = list->visualItemRect(list->item(0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item);
            if (modal->isVisible()) modal->close();
        });
        QTest::mouseClick(w.透明标签14, Qt::LeftButton);
        QCOMPARE(offered, QStringList({QStringLiteral("上呼吸道感染"), QStringLiteral("高血压")}));
        QCOMPARE(w.编辑框初步诊断->text(), QStringLiteral("上呼吸道感染"));

        onNextModal([](QWidget *modal) {
            QListWidget *list = qobject_cast<DiagnosisPickDialog *>(modal)->列表框1;
            // Enter with nothing selected picks nothing.
            QTest::keyClick(list, Qt::Key_Return);
            QVERIFY(modal->isVisible());
            list->setCurrentRow(1);
            QTest::keyClick(list, Qt::Key_Return);
            if (modal->isVisible()) modal->close();
        });
        QTest::mouseClick(w.透明标签14, Qt::LeftButton);
        QCOMPARE(w.编辑框初步诊断->text(), QStringLiteral("上呼吸道感染 高血压"));
    }

    void diagnosisNamesAreAddedAndDeleted() {
        DiagnosisListWindow window;
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("接诊页面初步诊断项目管理"));
        typeText(window.编辑框疾病名称, QStringLiteral("  咽炎 "));
        QTest::mouseClick(window.按钮添加, Qt::LeftButton);
        QCOMPARE(window.编辑框疾病名称->text(), QString());
        typeText(window.编辑框疾病名称, QStringLiteral("   "));
        QTest::mouseClick(window.按钮添加, Qt::LeftButton);
        typeText(window.编辑框疾病名称, QStringLiteral("咽炎"));
        QTest::mouseClick(window.按钮添加, Qt::LeftButton);
        QCOMPARE(diagnosisNames(), QStringList({QStringLiteral("咽炎"), QStringLiteral("咽炎")}));
        const QStringList ids = rawSql(databasePath(), QStringLiteral("select ZDID from 诊断名称"));
        QCOMPARE(gridRows(window.高级表格1),
                 QStringList({ids[0] + QStringLiteral("|咽炎"), ids[1] + QStringLiteral("|咽炎")}));

        window.高级表格1->setCursorRow(1);
        notices_->answers = {false};
        QTest::mouseClick(window.按钮删除, Qt::LeftButton);
        QCOMPARE(notices_->lastText(), QStringLiteral("您真的要删除此项目吗？"));
        QCOMPARE(notices_->notices.last().buttons, NoticeButtons::OkCancel);
        QCOMPARE(diagnosisNames().size(), 2);

        window.高级表格1->setCursorRow(1);
        QTest::mouseClick(window.按钮删除, Qt::LeftButton);
        QCOMPARE(rawSql(databasePath(), QStringLiteral("select ZDID from 诊断名称")),
                 QStringList({ids[1]}));
        QCOMPARE(window.高级表格1->rowCountWithTitle(), 2);
        QCOMPARE(notices_->notices.size(), 2);
    }

    void starLabelsOpenTheirWindows() {
        ReceptionWindow w;
        w.show();
        QTest::mouseClick(w.透明患者资料库, Qt::LeftButton);
        PatientListWindow *list = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<PatientListWindow *>(top); found && found->isVisible())
                list = found;
        QVERIFY(list);
        list->close();

        // The modal ones, each its own window class.
        const QList<std::pair<PressLabel *, const char *>> modals = {
            {w.透明管理治疗项目1, "DiagnosisListWindow"},
            {w.透明西药经验方, "WesternTemplateListWindow"},
            {w.透明管理检查项目, "ExamItemListWindow"},
            {w.透明管理治疗项目, "TreatmentItemListWindow"}};
        for (const auto &[label, className] : modals) {
            QString opened;
            onNextModal([&opened](QWidget *modal) {
                opened = QString::fromLatin1(modal->metaObject()->className());
                modal->close();
            });
            QTest::mouseClick(label, Qt::LeftButton);
            QCOMPARE(opened, QString::fromLatin1(className));
        }
    }
};

QTEST_MAIN(ReceptionWindowTest)
#include "reception_window.moc"
