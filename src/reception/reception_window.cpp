#include "reception/reception_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include "catalogs/drug_catalog_window.h"
#include "catalogs/exam_item_list_window.h"
#include "catalogs/herb_template_list_window.h"
#include "catalogs/treatment_item_list_window.h"
#include "catalogs/western_template_list_window.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "db/clinic_database.h"
#include "db/desk_changes.h"
#include "patients/patient_list_window.h"
#include "reception/diagnosis_list_window.h"
#include "reception/diagnosis_pick_dialog.h"
#include "reception/herbal_page.h"
#include "reception/item_pages.h"
#include "reception/page_support.h"
#include "reception/past_visits.h"
#include "reception/patient_block.h"
#include "reception/reception_queries.h"
#include "reception/signal_field.h"
#include "reception/visit_checks.h"
#include "reception/visit_saving.h"
#include "reception/vital_signs.h"
#include "reception/western_page.h"
#include "ui/list_grid.h"
#include "ui/named.h"
#include "ui/notice.h"
#include "ui/press_label.h"

namespace {

int screenHeight() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 768;
}

// Opens a modeless window once; while it is open the label brings it forward.
template <typename Window>
void openModeless(QPointer<QWidget> &slot) {
    if (!slot) {
        slot = new Window;
        slot->setAttribute(Qt::WA_DeleteOnClose);
    }
    slot->setWindowState(slot->windowState() & ~Qt::WindowMinimized);
    slot->show();
    slot->raise();
    slot->activateWindow();
}

QPointer<QWidget> patientListWindow;
QPointer<QWidget> drugCatalogWindow;
QPointer<QWidget> herbTemplateWindow;

}  // namespace

ReceptionWindow::ReceptionWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);

    // Creation step 1.
    currentPatientId = 0;

    buildTopStrip();
    patientBlock_ = new PatientBlock(*this);
    vitalSigns_ = new VitalSigns(*this);  // seeds its generator from the clock (step 4)
    buildHistory();
    buildTabs();
    buildFeeBlock();
    buildRightColumn();

    // The four pages: each recomputes its fee box; the template pages reload
    // the right-hand list after saving a template; a double-click on that
    // list applies a template or adds an item, by the page shown.
    static_cast<WesternPage *>(西药页)->setFeeBox(编辑框西药费);
    static_cast<WesternPage *>(西药页)->setTemplateList(高级表格3, 透明标签34);
    static_cast<HerbalPage *>(中药页)->setFeeBox(编辑框中药费);
    static_cast<HerbalPage *>(中药页)->setTemplateList(高级表格3, 透明标签34);
    static_cast<ItemPage *>(检查页)->setFeeBox(编辑框检查费);
    static_cast<ItemPage *>(治疗页)->setFeeBox(编辑框治疗费);
    connect(高级表格3, &QAbstractItemView::doubleClicked, this, [this] {
        const int row = 高级表格3->cursorRow();
        if (高级表格3->rowCountWithTitle() <= 1 || row < 1) return;
        const qint64 id = 高级表格3->text(row, 0).toLongLong();
        switch (选择夹1->currentIndex()) {
            case reception::kWesternPage:
                static_cast<WesternPage *>(西药页)->applyTemplate(id);
                break;
            case reception::kHerbalPage:
                static_cast<HerbalPage *>(中药页)->applyTemplate(id);
                break;
            case reception::kExamPage:
                static_cast<ItemPage *>(检查页)->addItem(id);
                break;
            case reception::kTreatmentPage:
                static_cast<ItemPage *>(治疗页)->addItem(id);
                break;
        }
    });

    // Steps 1 and 2: the caption and the pages' headings carry the clinic's
    // name, and follow it when the clinic saves another.
    followClinicProfile(this, [this] {
        setWindowTitle(clinicProfile.clinicName + QStringLiteral("智能管理系统"));
        if (auto *label = findChild<QLabel *>(QStringLiteral("透明标签21")))
            label->setText(clinicProfile.clinicName + QStringLiteral("检查项目申请单"));
        if (auto *label = findChild<QLabel *>(QStringLiteral("透明标签41")))
            label->setText(clinicProfile.clinicName + QStringLiteral("治疗项目申请单"));
    });
    // Step 2: fixed set-up.
    高级表格1->resize(高级表格1->width(), std::max(40, screenHeight() - 530 - taskbarHeight()));
    组合框岁月->setCurrentText(QStringLiteral("岁"));
    组合框性别->setCurrentText(QStringLiteral("男"));
    组合框过敏史->setCurrentText(QStringLiteral("无"));
    组合框糖尿病->setCurrentText(QStringLiteral("否"));
    组合框高血压->setCurrentText(QStringLiteral("否"));
    组合框医嘱->setCurrentIndex(0);
    for (const char16_t *name : {u"组合框药品用法", u"组合框药品剂量单位", u"组合框药品单位"})
        if (auto *combo = findChild<QComboBox *>(QString::fromUtf16(name)))
            combo->setCurrentIndex(0);
    编辑框过敏源->setReadOnly(true);
    透明标签34->setText(QStringLiteral("西药经验方（双击可添加到处方）"));

    nextVisitNumber = 0;       // step 3
    patientLoadGuard = false;  // step 5
    {
        // A file another program holds costs one wait, not one per list.
        DatabaseWaitLimit opening(ClinicDatabase::kBusyWaitMilliseconds);
        fillWesternTemplates();  // step 6
        showNextVisitNumber();   // step 7
        fillTodaysVisits();      // step 8
    }

    connect(选择夹1, &QTabWidget::currentChanged, this, &ReceptionWindow::onTabPageChanged);
    connect(透明患者资料库, &PressLabel::pressed, this, &ReceptionWindow::onOpenPatientList);
    connect(透明药品库, &PressLabel::pressed, this, &ReceptionWindow::onOpenDrugCatalog);
    connect(透明西药经验方, &PressLabel::pressed, this, &ReceptionWindow::onOpenWesternTemplates);
    connect(透明中药经验方, &PressLabel::pressed, this, &ReceptionWindow::onOpenHerbTemplates);
    connect(透明管理检查项目, &PressLabel::pressed, this, &ReceptionWindow::onOpenExamItems);
    connect(透明管理治疗项目, &PressLabel::pressed, this, &ReceptionWindow::onOpenTreatmentItems);
    connect(透明管理治疗项目1, &PressLabel::pressed, this, &ReceptionWindow::onOpenDiagnosisList);
    connect(透明全部清空, &PressLabel::pressed, this, &ReceptionWindow::resetAll);
    connect(透明标签14, &PressLabel::pressed, this, &ReceptionWindow::onOpenDiagnosisPicker);
    // Fees and saving, the four prints, and the double-clicks of today's
    // visits and of the history: visit_saving.cpp.
    visit_saving::connectWindow(*this);
    // Another desk of a shared server saved a visit: today's list shows it.
    connect(&DeskChanges::instance(), &DeskChanges::visitsChanged, this,
            [this] { fillTodaysVisits(); });

    resize(1366, 768);
    applyResizeRules();
}

ReceptionWindow::~ReceptionWindow() = default;

// ---- Areas ----

void ReceptionWindow::buildTopStrip() {
    分组框5 = named(new QGroupBox(this), QStringLiteral("分组框5"));
    分组框5->setGeometry(0, -8, 1360, 55);
    const QList<std::pair<PressLabel **, std::pair<QString, QString>>> stars = {
        {&透明患者资料库, {QStringLiteral("透明患者资料库"), QStringLiteral("☆患者资料库☆")}},
        {&透明药品库, {QStringLiteral("透明药品库"), QStringLiteral("☆药品管理☆")}},
        {&透明西药经验方, {QStringLiteral("透明西药经验方"), QStringLiteral("☆西药经验方☆")}},
        {&透明中药经验方, {QStringLiteral("透明中药经验方"), QStringLiteral("☆中药经验方☆")}},
        {&透明管理检查项目, {QStringLiteral("透明管理检查项目"), QStringLiteral("☆检查项目☆")}},
        {&透明管理治疗项目, {QStringLiteral("透明管理治疗项目"), QStringLiteral("☆治疗项目☆")}},
        {&透明管理治疗项目1, {QStringLiteral("透明管理治疗项目1"), QStringLiteral("☆初步诊断☆")}},
        {&透明全部清空, {QStringLiteral("透明全部清空"), QStringLiteral("☆清空全部☆")}}};
    int x = 12;
    for (const auto &[member, texts] : stars) {
        *member = named(new PressLabel(texts.second, 分组框5), texts.first);
        (*member)->setStyleSheet(QStringLiteral("color: rgb(0, 70, 160);"));
        (*member)->setGeometry(x, 22, 112, 24);
        x += 118;
    }
    门诊号标签 = named(new QLabel(QStringLiteral("门诊号"), 分组框5), QStringLiteral("门诊号标签"));
    门诊号标签->setGeometry(1366 - 180, 22, 170, 24);
    门诊号标签->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0); font-weight: bold;"));

    // The patient block's signal fields: never shown, never typed into.
    编辑框患者ID = named(new SignalField(分组框5), QStringLiteral("编辑框患者ID"));
    编辑框查找ID = named(new SignalField(分组框5), QStringLiteral("编辑框查找ID"));
    编辑框id = named(new SignalField(分组框5), QStringLiteral("编辑框id"));
    for (SignalField *field : {编辑框患者ID, 编辑框查找ID, 编辑框id}) field->hide();
}

void ReceptionWindow::buildHistory() {
    分组框3 =
        named(new QGroupBox(QStringLiteral("双击添加到本次接诊"), this), QStringLiteral("分组框3"));
    分组框3->setGeometry(0, 520, 420, 320);
    高级表格1 = named(new ListGrid(分组框3), QStringLiteral("高级表格1"));
    高级表格1->setGeometry(4, 20, 412, 295);
    高级表格1->setColumns(reception::historyColumns(412));
}

void ReceptionWindow::buildTabs() {
    选择夹1 = named(new QTabWidget(this), QStringLiteral("选择夹1"));
    选择夹1->setGeometry(430, 57, 664, 567);
    // The four pages, each its own class (western_page, herbal_page,
    // item_pages).
    西药页 = named(new WesternPage, QStringLiteral("西药页"));
    中药页 = named(new HerbalPage, QStringLiteral("中药页"));
    检查页 = named(new ExamPage, QStringLiteral("检查页"));
    治疗页 = named(new TreatmentPage, QStringLiteral("治疗页"));
    选择夹1->addTab(西药页, QStringLiteral("中西成药、外用处方   "));
    选择夹1->addTab(中药页, QStringLiteral("   中药饮片处方   "));
    选择夹1->addTab(检查页, QStringLiteral("   检查项目   "));
    选择夹1->addTab(治疗页, QStringLiteral("   治疗项目   "));
}

void ReceptionWindow::buildFeeBlock() {
    分组框4 = named(new QGroupBox(this), QStringLiteral("分组框4"));
    分组框4->setGeometry(430, 624, 664, 100);
    const auto labelled = [this](const QString &name, const QString &caption, int x, int y,
                                 int labelWidth, int boxWidth) {
        auto *label = new QLabel(caption, 分组框4);
        label->setGeometry(x, y, labelWidth, 24);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *box = named(new QLineEdit(分组框4), name);
        box->setGeometry(x + labelWidth + 2, y, boxWidth, 24);
        return box;
    };
    编辑框西药费 =
        labelled(QStringLiteral("编辑框西药费"), QStringLiteral("西药费："), 4, 14, 52, 74);
    编辑框中药费 =
        labelled(QStringLiteral("编辑框中药费"), QStringLiteral("中药费："), 134, 14, 52, 74);
    编辑框治疗费 =
        labelled(QStringLiteral("编辑框治疗费"), QStringLiteral("治疗费："), 264, 14, 52, 74);
    编辑框检查费 =
        labelled(QStringLiteral("编辑框检查费"), QStringLiteral("检查费："), 394, 14, 52, 74);
    编辑框合计费 =
        labelled(QStringLiteral("编辑框合计费"), QStringLiteral("合 计："), 524, 14, 52, 80);
    编辑框实际收取 =
        labelled(QStringLiteral("编辑框实际收取"), QStringLiteral("入账金额："), 4, 56, 66, 60);
    编辑框欠费 = labelled(QStringLiteral("编辑框欠费"), QStringLiteral("欠费："), 134, 56, 52, 60);
    for (QLineEdit *fee : {编辑框西药费, 编辑框中药费, 编辑框治疗费, 编辑框检查费, 编辑框合计费})
        fee->setReadOnly(true);
    auto *advice = new QLabel(QStringLiteral("医  嘱："), 分组框4);
    advice->setGeometry(252, 56, 52, 24);
    advice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    组合框医嘱 = named(new QComboBox(分组框4), QStringLiteral("组合框医嘱"));
    组合框医嘱->setEditable(true);
    组合框医嘱->addItems({QStringLiteral("用药期间切勿饮酒"),
                          QStringLiteral("忌食辛辣、生冷、油腻"),
                          QStringLiteral("多饮白开水，注意休息")});
    组合框医嘱->setGeometry(306, 56, 230, 26);
    按钮保存病历 =
        named(new QPushButton(QStringLiteral("保存病历"), 分组框4), QStringLiteral("按钮保存病历"));
    按钮保存病历->setGeometry(552, 52, 100, 34);
}

void ReceptionWindow::buildRightColumn() {
    透明标签34 = named(new QLabel(this), QStringLiteral("透明标签34"));
    透明标签34->setGeometry(1100, 49, 246, 20);
    高级表格3 = named(new ListGrid(this), QStringLiteral("高级表格3"));
    高级表格3->setGeometry(1100, 70, 246, 442);
    高级表格3->setColumns(reception::rightListColumns(246));
    高级表格3->tableModel()->setAlternateColours(true);
    透明标签35 = named(new QLabel(QStringLiteral("今日接诊（双击查看详情）"), this),
                       QStringLiteral("透明标签35"));
    透明标签35->setGeometry(1100, 518, 246, 20);
    高级表格4 = named(new ListGrid(this), QStringLiteral("高级表格4"));
    高级表格4->setGeometry(1100, 540, 246, 183);
    高级表格4->setColumns(reception::todaysColumns(246));
    高级表格4->tableModel()->setAlternateColours(true);
}

// ---- Resize rules ----

void ReceptionWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyResizeRules();
}

void ReceptionWindow::closeEvent(QCloseEvent *event) {
    if (property(kLossAgreedProperty).toBool() || visit_checks::mayDiscardVisit(*this))
        event->accept();
    else
        event->ignore();
}

void ReceptionWindow::applyResizeRules() {
    const int w = width(), h = height();
    分组框5->resize(w, 分组框5->height());
    门诊号标签->move(w - 180, 门诊号标签->y());
    高级表格3->resize(std::max(80, w - 1120), 高级表格3->height());
    高级表格4->resize(高级表格3->width(), 高级表格4->height());
    分组框3->resize(分组框3->width(), std::max(45, h - 560));
    高级表格1->resize(高级表格1->width(), 分组框3->height() - 25);
    高级表格4->resize(高级表格4->width(), 高级表格1->height());
    高级表格3->setGridColumnWidth(1, std::max(1, 高级表格3->width() - 80));
    分组框4->resize(分组框4->width(), 100);
    选择夹1->resize(选择夹1->width(), std::max(200, h - 172));
    // The fee block sits right below the tab control (at the design size this
    // is its design top, 624), so that neither covers the other.
    分组框4->move(分组框4->x(), 选择夹1->y() + 选择夹1->height());
    透明标签35->resize(高级表格4->width(), 透明标签35->height());
    透明标签34->resize(高级表格4->width(), 透明标签34->height());
    高级表格4->setGridColumnWidth(2, std::max(1, 高级表格4->width() - 150));
    applyPageResizeRules();
}

void ReceptionWindow::applyPageResizeRules() {
    // The page controls are found by name, so that each page keeps its own
    // layout and this window still applies the rules that tie them to the
    // tab control's height.
    const auto find = [this](const char16_t *name) {
        return findChild<QWidget *>(QString::fromUtf16(name));
    };
    const auto setHeight = [](QWidget *widget, int height) {
        if (widget) widget->resize(widget->width(), std::max(20, height));
    };
    const auto setTop = [](QWidget *widget, int top) {
        if (widget) widget->move(widget->x(), top);
    };
    const int tabHeight = 选择夹1->height();
    QWidget *grid2 = find(u"高级表格2");
    setHeight(grid2, tabHeight - 190);
    setHeight(find(u"高级表格5"), tabHeight - 166);
    QWidget *group8 = find(u"分组框8");
    if (grid2) setTop(group8, grid2->height() + 123);
    if (group8)
        for (const char16_t *name : {u"分组框7", u"分组框9", u"分组框10"})
            setTop(find(name), group8->y());
    QWidget *grid7 = find(u"高级表格7");
    setHeight(grid7, tabHeight - 158);
    if (grid7) setHeight(find(u"高级表格6"), grid7->height());
}

// ---- Lists ----

void ReceptionWindow::fillWesternTemplates() {
    高级表格3->loadReader(reception::listReader(reception::westernTemplatesSql(),
                                                reception::westernTemplateColumnNames()),
                          reception::westernTemplateCells());
}

void ReceptionWindow::showNextVisitNumber() {
    ClinicDatabase db;
    db.open();
    const ResultSet rows = db.queryFirstRow(reception::lastVisitNumberSql());
    db.close();
    // An unreadable file gives no number at all (0): "1" would be printed on
    // a prescription as if the clinic had no visits.
    nextVisitNumber = reception::nextVisitNumberFrom(rows);
    门诊号标签->setText(reception::visitNumberLabel(nextVisitNumber));
    if (!rows.ok()) reportReadFailure(this, rows.failure());
}

void ReceptionWindow::fillTodaysVisits() {
    高级表格4->loadReader(reception::listReader(reception::todaysVisitsSql(clinicNow().date()),
                                                reception::todaysColumnNames()),
                          reception::todaysCells());
}

void ReceptionWindow::fillHistory(ClinicDatabase *db) {
    ClinicDatabase own;
    if (!db) {
        own.open();
        db = &own;
    }
    // The list belongs to the patient bound now: when it cannot be read, it
    // is emptied rather than left showing the previous patient's visits.
    if (!高级表格1->loadRows(db->query(reception::historySql(编辑框id->text())),
                             reception::historyCells()))
        clearHistory();
}

void ReceptionWindow::clearHistory() {
    高级表格1->setRowCountWithTitle(1);
}

// ---- The reset "☆清空全部☆" ----

void ReceptionWindow::resetAll() {
    // 1. Emptying the name runs the whole name lookup (no patient: the block
    //    goes back to its defaults and unbinds) before the reset goes on.
    //    A name already empty changes nothing, so the lookup is run itself:
    //    a phone or address typed without a name must not outlive the reset.
    if (编辑框姓名->text().isEmpty()) {
        if (!patientLoadGuard) patientBlock_->lookUpName();
    } else {
        编辑框姓名->clear();
    }
    for (QLineEdit *box : {编辑框心率, 编辑框呼吸, 编辑框舒张压, 编辑框收缩压, 编辑框血糖,
                           编辑框体温, 编辑框主诉, 编辑框症状及体征, 编辑框初步诊断})
        box->clear();
    runPageClearActions();    // 2.
    clearHistory();           // 3.
    编辑框实际收取->clear();  // 4.
    编辑框欠费->clear();
    // 5. What viewing a saved visit disabled.
    for (QWidget *widget : {static_cast<QWidget *>(按钮保存病历), static_cast<QWidget *>(高级表格1),
                            static_cast<QWidget *>(高级表格3), static_cast<QWidget *>(按钮查找),
                            static_cast<QWidget *>(编辑框姓名)})
        widget->setEnabled(true);
    for (const char16_t *name : {u"按钮添加到处方", u"按钮添加到中药处方"})
        if (auto *button = findChild<QWidget *>(QString::fromUtf16(name))) button->setEnabled(true);
    past_visits::setPageEditing(*this, true);
    // 6.
    for (const char16_t *name : {u"组合框药品用法", u"组合框药品剂量单位", u"组合框药品单位"})
        if (auto *combo = findChild<QComboBox *>(QString::fromUtf16(name)))
            combo->setCurrentIndex(0);
    // 7. In this order: no patient is bound and the block is unlocked.
    编辑框查找ID->write(QStringLiteral("0"));
    编辑框患者ID->write(QStringLiteral("0"));
    编辑框id->write(QStringLiteral("0"));
    // 8.
    emptyPageSignalFields();
    编辑框年龄->clear();
    // 9.
    组合框岁月->setCurrentIndex(0);
}

void ReceptionWindow::runPageClearActions() {
    // The clear actions of the herbal, western, examination and treatment
    // pages, in this order.
    static_cast<HerbalPage *>(中药页)->clearLines();
    // The next patient's herbs are one dose until the doctor says otherwise.
    static_cast<HerbalPage *>(中药页)->resetDoseCount();
    static_cast<WesternPage *>(西药页)->clearLines();
    static_cast<ItemPage *>(检查页)->clearLines();
    static_cast<ItemPage *>(治疗页)->clearLines();
}

void ReceptionWindow::emptyPageSignalFields() {
    // In this order; emptying a drug id runs its lookup, which empties the
    // drug's boxes on its page.
    for (const char16_t *name : {u"编辑框药品id", u"编辑框药费", u"编辑框中药id", u"编辑框药费中药",
                                 u"编辑框检查项目价格"}) {
        auto *box = findChild<QLineEdit *>(QString::fromUtf16(name));
        if (!box) continue;
        if (auto *field = qobject_cast<SignalField *>(box))
            field->write(QString());
        else
            box->clear();
    }
}

// ---- Tab pages ----

void ReceptionWindow::onTabPageChanged(int index) {
    // The right-hand list follows the page: templates or catalogue items.
    reception::fillRightList(高级表格3, 透明标签34, index);
}

// ---- Star labels ----

void ReceptionWindow::onOpenPatientList() {
    openModeless<PatientListWindow>(patientListWindow);
}

void ReceptionWindow::onOpenDrugCatalog() {
    openModeless<DrugCatalogWindow>(drugCatalogWindow);
}

void ReceptionWindow::onOpenWesternTemplates() {
    WesternTemplateListWindow window(this);
    window.exec();
}

void ReceptionWindow::onOpenHerbTemplates() {
    openModeless<HerbTemplateListWindow>(herbTemplateWindow);
}

void ReceptionWindow::onOpenExamItems() {
    ExamItemListWindow window(this);
    window.exec();
}

void ReceptionWindow::onOpenTreatmentItems() {
    TreatmentItemListWindow window(this);
    window.exec();
}

void ReceptionWindow::onOpenDiagnosisList() {
    DiagnosisListWindow window(this);
    window.exec();
}

void ReceptionWindow::onOpenDiagnosisPicker() {
    DiagnosisPickDialog dialog(编辑框初步诊断, this);
    dialog.exec();
}
