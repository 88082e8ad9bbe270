// Templates at reception: storing a page's prescription as a template and
// applying one, checked against the template tables and the pages.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "clinic_test.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "page_test_data.h"
#include "reception/herb_template_save_dialog.h"
#include "reception/herbal_page.h"
#include "reception/template_store.h"
#include "reception/western_page.h"
#include "reception/western_template_add_dialog.h"

namespace {

QStringList stored(const QString &sql) {
    return rawSql(databasePath(), sql);
}

QList<QStringList> westernLines(int count) {
    QList<QStringList> lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringList{QString::number(i),           QStringLiteral("药%1").arg(i),
                             QStringLiteral("0.1g×100片"), QStringLiteral("1盒"),
                             QStringLiteral("0.1g"),       QStringLiteral("口服 日三次"),
                             QStringLiteral("2")};
    return lines;
}

// Stores a template row straight into the file.
void storeTemplate(const QString &table, const QString &name, const QString &composition,
                   const QString &usage = QString()) {
    QString columns = QStringLiteral("处方名称, 处方组成, 金额, 提交人");
    QString values = QStringLiteral("'%1', '%2', '0', '管理员'").arg(name, composition);
    if (table == QStringLiteral("中药经验方")) {
        columns += QStringLiteral(", 用法");
        values += QStringLiteral(", '%1'").arg(usage);
    }
    rawSql(databasePath(),
           QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns, values));
}

}  // namespace

class ReceptionTemplatesTest : public QObject {
    Q_OBJECT
  private:
    std::unique_ptr<TestRunDirectory> run_;
    std::unique_ptr<NoticeRecorder> notices_;
    std::unique_ptr<QWidget> host_;
    WesternPage *western_ = nullptr;
    HerbalPage *herbal_ = nullptr;
    QLineEdit *westernFee_ = nullptr, *herbFee_ = nullptr;
    ListGrid *rightList_ = nullptr;
    QLabel *rightLabel_ = nullptr;

    // Opens a page's save dialog, fills the name and presses 确定; the
    // dialog is cancelled when it stays open (a refused save).
    bool saveTemplate(QPushButton *saveButton, const QString &name,
                      const QString &usage = QString()) {
        bool opened = false;
        onNextModal([&](QWidget *modal) {
            opened = true;
            auto *nameBox = modal->findChild<QLineEdit *>(QStringLiteral("编辑框处方名称"));
            nameBox->setText(name);
            if (auto *usageBox = modal->findChild<QLineEdit *>(QStringLiteral("编辑框用法"));
                usageBox && !usage.isNull())
                usageBox->setText(usage);
            QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("按钮确定")),
                              Qt::LeftButton);
            if (modal->isVisible()) static_cast<QDialog *>(modal)->reject();
        });
        QTest::mouseClick(saveButton, Qt::LeftButton);
        return opened;
    }
    QStringList listed() const {
        QStringList names;
        for (int row = 1; row < rightList_->rowCountWithTitle(); ++row)
            names << rightList_->text(row, 1);
        return names;
    }

  private slots:
    void init() {
        run_ = std::make_unique<TestRunDirectory>();
        notices_ = std::make_unique<NoticeRecorder>();
        clinicProfile.userName = QStringLiteral("管理员");
        host_ = std::make_unique<QWidget>();
        western_ = new WesternPage(host_.get());
        herbal_ = new HerbalPage(host_.get());
        westernFee_ = new QLineEdit(host_.get());
        herbFee_ = new QLineEdit(host_.get());
        rightList_ = new ListGrid(host_.get());
        rightList_->setColumns({{QStringLiteral("处方ID"), 60}, {QStringLiteral("处方组成"), 160}});
        rightLabel_ = new QLabel(host_.get());
        western_->setFeeBox(westernFee_);
        western_->setTemplateList(rightList_, rightLabel_);
        herbal_->setFeeBox(herbFee_);
        herbal_->setTemplateList(rightList_, rightLabel_);
        host_->resize(664, 540);
    }
    void cleanup() {
        host_.reset();
        notices_.reset();
        run_.reset();
    }

    // Three lines: three lines of seven cells, two "☆"; the name without its
    // spaces; the amount the western fee; the list shows the new template.
    void westernSaveRoundTrip() {
        QVERIFY(western_->appendCopiedLines(westernLines(3)));
        QCOMPARE(westernFee_->text(), QStringLiteral("6.00"));
        QVERIFY(saveTemplate(western_->按钮储存为经验方, QStringLiteral("感冒 一号 方")));
        QCOMPARE(notices_->lastText(), QStringLiteral("经验方保存成功！"));
        QCOMPARE(notices_->notices.last().icon, NoticeIcon::Question);
        QCOMPARE(stored(QStringLiteral("select 处方名称 from 西药经验方")),
                 QStringList{QStringLiteral("感冒一号方")});
        const QString composition = stored(QStringLiteral("select 处方组成 from 西药经验方"))[0];
        QCOMPARE(composition.count(u'☆'), 2);
        QCOMPARE(composition.count(u'□'), 18);
        QVERIFY(!composition.endsWith(u'☆'));
        QCOMPARE(rawRows(databasePath(), QStringLiteral("select 金额, 提交人 from 西药经验方")),
                 QStringList{QStringLiteral("6.00|管理员")});
        QCOMPARE(listed(), QStringList{QStringLiteral("感冒一号方")});

        // Applied to an empty prescription it gives the same lines back.
        const qint64 id = stored(QStringLiteral("select XCID from 西药经验方"))[0].toLongLong();
        QTest::mouseClick(western_->按钮清空, Qt::LeftButton);
        western_->applyTemplate(id);
        QCOMPARE(western_->lines(), westernLines(3));
        QCOMPARE(westernFee_->text(), QStringLiteral("6.00"));
    }

    // The same name saved again, spaced or not, is caught: the check looks
    // at the name as it is stored.
    void westernDuplicateName_data() {
        QTest::addColumn<QString>("second");
        QTest::newRow("same spacing") << "感冒 方";
        QTest::newRow("without spaces") << "感冒方";
        QTest::newRow("other spacing") << " 感 冒方 ";
    }
    void westernDuplicateName() {
        QFETCH(QString, second);
        western_->appendCopiedLines(westernLines(2));
        saveTemplate(western_->按钮储存为经验方, QStringLiteral("感冒 方"));
        notices_->notices.clear();
        saveTemplate(western_->按钮储存为经验方, second);
        QCOMPARE(notices_->notices.size(), 1);
        QCOMPARE(notices_->lastText(), QStringLiteral("经验方名称已存在，请修改！"));
        QCOMPARE(notices_->notices[0].icon, NoticeIcon::Error);
        QCOMPARE(stored(QStringLiteral("select count(*) from 西药经验方"))[0], QStringLiteral("1"));
    }

    // More than 20 lines are refused before the dialog opens; nothing is
    // stored, nothing is cut off. 20 lines are stored whole.
    void westernTemplateAtMost20Lines() {
        QList<QStringList> lines = westernLines(21);
        western_->setLines(lines);
        western_->recalcFee();
        // Refused without a dialog (one would block here).
        QTest::mouseClick(western_->按钮储存为经验方, Qt::LeftButton);
        QCOMPARE(notices_->lastText(), templates::tooManyWesternLinesMessage());
        QCOMPARE(stored(QStringLiteral("select count(*) from 西药经验方"))[0], QStringLiteral("0"));
        QCOMPARE(templates::saveWesternTemplate(QStringLiteral("大处方"), lines,
                                                QStringLiteral("42.00"), QString()),
                 templates::SaveResult::TooManyLines);

        lines.removeLast();
        western_->setLines(lines);
        QVERIFY(saveTemplate(western_->按钮储存为经验方, QStringLiteral("大处方")));
        QCOMPARE(stored(QStringLiteral("select 处方组成 from 西药经验方"))[0].count(u'☆'), 19);
    }

    void westernEmptyPrescriptionOpensNothing() {
        // No dialog opens (one would block here) and nothing is said.
        QTest::mouseClick(western_->按钮储存为经验方, Qt::LeftButton);
        QVERIFY(notices_->notices.isEmpty());
        QCOMPARE(stored(QStringLiteral("select count(*) from 西药经验方"))[0], QStringLiteral("0"));
    }

    // A write that fails is reported, never followed by the success message;
    // the dialog stays open with what was typed.
    void failedWriteReported_data() {
        QTest::addColumn<bool>("western");
        QTest::newRow("western") << true;
        QTest::newRow("herbal") << false;
    }
    void failedWriteReported() {
        QFETCH(bool, western);
        const QString table = western ? QStringLiteral("西药经验方") : QStringLiteral("中药经验方");
        const QString count = QStringLiteral("select count(*) from ") + table;
        // Read once before: on the server this first opening makes the tables.
        QCOMPARE(stored(count), QStringList{QStringLiteral("0")});
        refuseWrites(table, QStringLiteral("insert"));
        western_->appendCopiedLines(westernLines(1));
        herbal_->appendCopiedLines({{"1", "黄芪", "饮片", "10g", "5"}}, QStringLiteral("水煎服"));
        bool stayedOpen = false;
        onNextModal([&](QWidget *modal) {
            modal->findChild<QLineEdit *>(QStringLiteral("编辑框处方名称"))
                ->setText(QStringLiteral("试方"));
            QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("按钮确定")),
                              Qt::LeftButton);
            stayedOpen = modal->isVisible();
            static_cast<QDialog *>(modal)->reject();
        });
        QTest::mouseClick(western ? western_->按钮储存为经验方 : herbal_->按钮存为中药经验方,
                          Qt::LeftButton);
        QVERIFY(stayedOpen);
        QCOMPARE(notices_->notices.size(), 1);
        QCOMPARE(notices_->lastText(), QStringLiteral("经验方保存失败，请稍后再试！"));
        QCOMPARE(notices_->notices[0].icon, NoticeIcon::Error);
        QCOMPARE(stored(count), QStringList{QStringLiteral("0")});
    }

    // Lines holding a separator sign never reach a stored composition.
    void separatorSignsNeverStored() {
        QList<QStringList> lines = westernLines(2);
        lines[1][5] = QStringLiteral("口服☆日三次");
        QCOMPARE(templates::saveWesternTemplate(QStringLiteral("甲"), lines, QStringLiteral("4"),
                                                QString()),
                 templates::SaveResult::SeparatorInCell);
        QCOMPARE(templates::saveHerbTemplate(QStringLiteral("乙"), QStringLiteral("水煎服"),
                                             {{"1", "黄芪□", "饮片", "10g", "5"}},
                                             QStringLiteral("5"), QString()),
                 templates::SaveResult::SeparatorInCell);
        QCOMPARE(stored(QStringLiteral("select count(*) from 西药经验方"))[0], QStringLiteral("0"));
        QCOMPARE(stored(QStringLiteral("select count(*) from 中药经验方"))[0], QStringLiteral("0"));
    }

    // The herbal name is stored as typed; the amount is the fee of one dose,
    // whatever the number of doses the visit has; the usage is prefilled from
    // the page.
    void herbalSaveRoundTrip() {
        herbal_->appendCopiedLines({{"1", "黄芪", "饮片", "10g", "5"},
                                    {"2", "当归", "饮片", "15g", "3"},
                                    {"3", "甘草", "饮片", "6g", "0.48"}},
                                   QStringLiteral("水冲服 日一剂"));
        herbal_->编辑框剂次->setText(QStringLiteral("7"));
        QCOMPARE(herbFee_->text(), QStringLiteral("59.36"));
        onNextModal([](QWidget *modal) {
            auto *dialog = static_cast<HerbTemplateSaveDialog *>(modal);
            QCOMPARE(dialog->编辑框金额->text(), QStringLiteral("8.48"));
            QCOMPARE(dialog->编辑框用法->text(), QStringLiteral("水冲服 日一剂"));
            QVERIFY(dialog->编辑框金额->isReadOnly());
            dialog->编辑框处方名称->setText(QStringLiteral("补气 方"));
            QTest::mouseClick(dialog->按钮确定, Qt::LeftButton);
            if (dialog->isVisible()) dialog->reject();
        });
        QTest::mouseClick(herbal_->按钮存为中药经验方, Qt::LeftButton);
        QVERIFY(notices_->notices.isEmpty());  // no message confirms the save
        QCOMPARE(
            rawRows(databasePath(), QStringLiteral("select 处方名称, 用法, 金额 from 中药经验方")),
            QStringList{QStringLiteral("补气 方|水冲服 日一剂|8.48")});
        const QString composition = stored(QStringLiteral("select 处方组成 from 中药经验方"))[0];
        QCOMPARE(composition.count(u'☆'), 2);
        QCOMPARE(listed(), QStringList{QStringLiteral("补气 方")});

        // Applying it appends its lines, sets the dose count to 1 and the
        // usage, and shows the one-dose fee.
        herbal_->组合框中药用法->setEditText(QStringLiteral("水煎服 日一剂"));
        const qint64 id = stored(QStringLiteral("select ZCID from 中药经验方"))[0].toLongLong();
        herbal_->applyTemplate(id);
        QCOMPARE(herbal_->lines().size(), 6);
        QCOMPARE(herbal_->doseCount(), QStringLiteral("1"));
        QCOMPARE(herbal_->组合框中药用法->currentText(), QStringLiteral("水冲服 日一剂"));
        QCOMPARE(herbFee_->text(), QStringLiteral("16.96"));

        saveTemplate(herbal_->按钮存为中药经验方, QStringLiteral("补气 方"));
        QCOMPARE(notices_->lastText(), QStringLiteral("补气 方的经验方名称已经存在，请修改"));
        QCOMPARE(stored(QStringLiteral("select count(*) from 中药经验方"))[0], QStringLiteral("1"));
    }

    // The herbal save opens without lines and stores an empty composition.
    void herbalTemplateWithoutLines() {
        herbal_->recalcFee();
        QVERIFY(saveTemplate(herbal_->按钮存为中药经验方, QStringLiteral("空方")));
        QCOMPARE(stored(QStringLiteral("select count(*) from 中药经验方 where 处方组成 = ''"))[0],
                 QStringLiteral("1"));
    }

    // Applying a five-line template to 14 lines adds three and shows the
    // 17-line message; a 45-line herbal template stops at 40.
    void applyLimits() {
        QStringList five;
        for (const QStringList &line : westernLines(5)) five << line.join(u'□');
        storeTemplate(QStringLiteral("西药经验方"), QStringLiteral("五味"), five.join(u'☆'));
        western_->setLines(westernLines(14));
        western_->applyTemplate(1);
        QCOMPARE(western_->lines().size(), 17);
        QCOMPARE(notices_->lastText(),
                 QStringLiteral("门诊中西成药处方最多可以开17种药物，已达上限"));
        QCOMPARE(westernFee_->text(), QStringLiteral("34.00"));

        QStringList many;
        for (int i = 0; i < 45; ++i) many << QStringLiteral("1□黄芪□饮片□10g□1");
        storeTemplate(QStringLiteral("中药经验方"), QStringLiteral("大方"), many.join(u'☆'),
                      QStringLiteral("水煎服 日一剂"));
        herbal_->applyTemplate(1);
        QCOMPARE(herbal_->lines().size(), 40);
        QCOMPARE(notices_->lastText(),
                 QStringLiteral("门诊中西成药处方最多可以开40种药物，已达上限"));
        QCOMPARE(herbFee_->text(), QStringLiteral("40.00"));
    }

    // A stored western line of fewer cells still fills seven columns.
    void shortWesternLineApplied() {
        storeTemplate(QStringLiteral("西药经验方"), QStringLiteral("旧方"),
                      QStringLiteral("7□维生素C片□0.1g×100片"));
        western_->applyTemplate(1);
        QCOMPARE(western_->lines(),
                 (QList<QStringList>{{"7", "维生素C片", "0.1g×100片", "", "", "", ""}}));
        QCOMPARE(westernFee_->text(), QStringLiteral("0.00"));
    }
};

QTEST_MAIN(ReceptionTemplatesTest)
#include "reception_templates.moc"
