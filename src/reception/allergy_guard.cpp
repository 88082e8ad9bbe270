/*
 * Decides whether a drug line may join a reception visit when the patient has allergies, and keeps
 * the doctor's confirmations until the visit is saved. allowLine runs as each line is added and
 * confirmBeforeSave runs before saving; both build the allergens with allergensOf and pass them to
 * allergy::checkDrug. A Confirmations object, a child of the reception window, records each
 * allergen and drug pair the doctor approved. It is emptied when the bound patient id changes and
 * trimmed at save, so confirmedOverrides reports only lines still present. Cautions appear as a
 * CautionNote laid over the bottom of the page's list.
 */
#include "reception/allergy_guard.h"

#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QSet>

#include "allergy/allergy_check.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "reception/herbal_page.h"
#include "reception/reception_window.h"
#include "reception/signal_field.h"
#include "reception/western_page.h"
#include "ui/list_grid.h"
#include "ui/named.h"
#include "ui/notice.h"

namespace allergy_guard {

namespace {

const QString kNoteName = QStringLiteral("标签过敏提示");

// What one reception window keeps between the add of a line and the save:
// the drugs the doctor prescribed against an allergen, by allergen and drug,
// with the moment of the word. A patient of their own starts afresh.
class Confirmations : public QObject {
    Q_OBJECT
  public:
    explicit Confirmations(ReceptionWindow &window) : QObject(&window) {
        setObjectName(QStringLiteral("allergyConfirmations"));
        patient_ = window.编辑框id->text();
        // Rewriting the same id keeps the confirmations; any other id starts the new patient with
        // none.
        connect(window.编辑框id, &SignalField::written, this, [this](const QString &id) {
            if (id == patient_) return;
            patient_ = id;
            confirmed_.clear();
        });
    }

    // Found by object name among the window's direct children and created on first use, so later
    // calls reach the same instance, which the window owns and deletes.
    static Confirmations &of(ReceptionWindow &window) {
        if (auto *kept = window.findChild<Confirmations *>(QStringLiteral("allergyConfirmations"),
                                                           Qt::FindDirectChildrenOnly))
            return *kept;
        return *new Confirmations(window);
    }

    bool has(const allergy::Finding &f) const { return confirmed_.contains(key(f)); }
    void confirm(const allergy::Finding &f, const QDateTime &at) {
        confirmed_.insert(key(f), {f.allergen, f.drug, at});
    }
    // Keeps only what still matches a line of the visit.
    void keepOnly(const QList<allergy::Finding> &matches) {
        QHash<QString, allergy::Override> kept;
        for (const allergy::Finding &f : matches)
            if (confirmed_.contains(key(f))) kept.insert(key(f), confirmed_.value(key(f)));
        // Anything no longer matched, such as a drug whose line was removed, is dropped here; an
        // empty list empties the store.
        confirmed_ = kept;
    }
    // In the order of the lines that hold the drugs.
    QList<allergy::Override> overrides(const QStringList &drugs) const {
        QList<allergy::Override> found;
        QSet<QString> done;
        // Each distinct drug is visited once in line order, and its overrides come out sorted by
        // allergen: drugs A, B, A with confirmations (y,A), (x,B), (w,A) give (w,A), (y,A), (x,B).
        for (const QString &drug : drugs) {
            if (done.contains(drug)) continue;
            done.insert(drug);
            QList<allergy::Override> ofDrug;
            for (const allergy::Override &o : confirmed_)
                if (o.drug == drug) ofDrug.append(o);
            std::sort(ofDrug.begin(), ofDrug.end(),
                      [](const auto &a, const auto &b) { return a.allergen < b.allergen; });
            found.append(ofDrug);
        }
        return found;
    }

  private:
    // The newline keeps the two parts apart, so texts that only split differently between allergen
    // and drug still give different keys.
    static QString key(const allergy::Finding &f) { return f.allergen + u'\n' + f.drug; }

    QString patient_;
    QHash<QString, allergy::Override> confirmed_;
};

// The quiet note of a caution: a strip along the bottom of the page's list,
// until the next line is added, the list is emptied or the doctor clicks it.
class CautionNote : public QLabel {
  public:
    explicit CautionNote(ListGrid *grid) : QLabel(grid), grid_(grid) {
        setObjectName(kNoteName);
        setWordWrap(true);
        setToolTip(QStringLiteral("点击关闭"));
        setStyleSheet(
            QStringLiteral("background: rgb(255, 248, 220); color: rgb(140, 70, 0);"
                           "border: 1px solid rgb(230, 190, 120); padding: 2px 6px;"));
        // The note is a child of the grid, so it watches the grid's resizes to stay stretched over
        // the viewport's bottom.
        grid->installEventFilter(this);
        // A reset or a removal that leaves no rows hides the note; changes that leave rows keep it
        // shown.
        connect(grid->model(), &QAbstractItemModel::modelReset, this, &CautionNote::hideIfEmpty);
        connect(grid->model(), &QAbstractItemModel::rowsRemoved, this, &CautionNote::hideIfEmpty);
        hide();
    }
    void say(const QString &text) {
        setText(text);
        place();
        show();
        raise();
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == grid_ && event->type() == QEvent::Resize) place();
        return QLabel::eventFilter(watched, event);
    }
    void mousePressEvent(QMouseEvent *) override { hide(); }

  private:
    void place() {
        const QRect area = grid_->viewport()->geometry();
        // With word wrap on, heightForWidth gives the height the text needs at the viewport's
        // width; 26 pixels is used when it gives none.
        const int height = heightForWidth(area.width()) > 0 ? heightForWidth(area.width()) : 26;
        // QRect::bottom is the last pixel row, so bottom + 1 - height ends the note on it: a
        // viewport from y 20 with height 200 has bottom 219, and a 26-high note starts at 194.
        setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
    }
    void hideIfEmpty() {
        if (grid_->model()->rowCount() == 0) hide();
    }

    ListGrid *grid_;
};

ReceptionWindow *receptionOf(QWidget *page) {
    return page ? qobject_cast<ReceptionWindow *>(page->window()) : nullptr;
}

ListGrid *gridOf(QWidget *page) {
    return page->findChild<ListGrid *>(QString(), Qt::FindDirectChildrenOnly);
}

CautionNote *noteOf(QWidget *page, bool create) {
    ListGrid *grid = gridOf(page);
    if (!grid) return nullptr;
    // The note is found by its object name anywhere under the grid and taken to be the CautionNote
    // this file creates.
    auto *note = static_cast<CautionNote *>(grid->findChild<QLabel *>(kNoteName));
    if (!note && create) note = new CautionNote(grid);
    return note;
}

// A line of the clinic's dictionary that could not be used is told once.
void tellDictionaryProblems(QWidget *parent) {
    // The flag is static, so the dictionary is reported at most once per process across all
    // windows; it is set before the check, so an empty list is not checked again either.
    static bool told = false;
    if (told) return;
    told = true;
    const QStringList problems = allergy::shippedClassesProblems();
    if (problems.isEmpty()) return;
    showNotice(
        parent,
        QStringLiteral("药物类别词典中有以下几行未能使用，其余照常核对：\n") + problems.join(u'\n'),
        NoticeIcon::Exclamation, NoticeTitle);
}

// The patient's allergens: none unless 过敏史 shows "有"; then those typed
// into 编辑框过敏源 and those the register keeps for the bound patient.
QList<allergy::Allergen> allergensOf(ReceptionWindow &w) {
    if (w.组合框过敏史->currentText() != QStringLiteral("有")) return {};
    tellDictionaryProblems(&w);
    QString text = w.编辑框过敏源->text();
    const allergy::RegisterAllergens kept =
        allergy::registerAllergens(w.编辑框id->text().toLongLong());
    if (!kept.ok) {
        showNotice(
            &w,
            QStringLiteral("无法读取患者资料库中此患者的过敏源，这次只按过敏源一栏核对。\n") +
                kept.error,
            NoticeIcon::Exclamation, NoticeTitle);
    } else if (!kept.text.isEmpty()) {
        // Typed and stored allergens are joined with 、 and parsed together by readAllergens.
        text += QStringLiteral("、") + kept.text;
    }
    return allergy::readAllergens(text);
}

QStringList prescribedDrugs(const ReceptionWindow &w) {
    QStringList drugs;
    if (const auto *page = w.findChild<WesternPage *>())
        for (const QStringList &line : page->lines()) drugs << line.value(1);
    if (const auto *page = w.findChild<HerbalPage *>())
        for (const QStringList &line : page->lines()) drugs << line.value(1);
    return drugs;
}

}  // namespace

bool allowLine(QWidget *page, const QString &drugName) {
    ReceptionWindow *window = receptionOf(page);
    if (!window) return true;
    // The note of an earlier line stays until another line is added.
    const auto adding = [page](const QString &note) {
        // Given no text, adding hides any note already shown; given text, it creates the note when
        // needed and shows it. Either way it lets the line through.
        CautionNote *shown = noteOf(page, !note.isEmpty());
        if (shown && note.isEmpty()) shown->hide();
        if (shown && !note.isEmpty()) shown->say(note);
        return true;
    };

    const allergy::Finding found = allergy::checkDrug(allergensOf(*window), drugName);
    switch (found.risk) {
        case allergy::Risk::None:
            return adding(QString());
        case allergy::Risk::Caution:
            return adding(allergy::cautionNote(found));
        case allergy::Risk::Match:
            break;
    }
    Confirmations &confirmations = Confirmations::of(*window);
    if (!confirmations.has(found)) {
        // 否 keeps the line out and leaves any note as it was; 是 is recorded with the clinic's
        // time, so the same allergen and drug are not asked again during this visit.
        if (!askYesNo(window, allergy::addQuestion(found), NoticeIcon::Question, NoticeTitle))
            return false;
        confirmations.confirm(found, clinicNow());
    }
    // A matched line that is added clears any earlier caution note.
    return adding(QString());
}

bool confirmBeforeSave(ReceptionWindow &window) {
    const QList<allergy::Allergen> allergens = allergensOf(window);
    Confirmations &confirmations = Confirmations::of(window);
    QList<allergy::Finding> matches, unconfirmed;
    // With no allergens, matches stays empty, so keepOnly below drops every confirmation.
    if (!allergens.isEmpty()) {
        for (const QString &drug : prescribedDrugs(window)) {
            const allergy::Finding found = allergy::checkDrug(allergens, drug);
            if (found.risk != allergy::Risk::Match) continue;
            const auto same = [&](const allergy::Finding &f) {
                return f.drug == found.drug && f.allergen == found.allergen;
            };
            // A drug on several lines yields one finding per allergen, so it is asked about and
            // kept once.
            if (std::any_of(matches.cbegin(), matches.cend(), same)) continue;
            matches.append(found);
            if (!confirmations.has(found)) unconfirmed.append(found);
        }
    }
    if (!unconfirmed.isEmpty()) {
        // 否 returns before keepOnly, so the confirmations stay as they were.
        if (!askYesNo(&window, allergy::saveQuestion(unconfirmed), NoticeIcon::Question,
                      NoticeTitle))
            return false;
        const QDateTime now = clinicNow();
        for (const allergy::Finding &found : unconfirmed) confirmations.confirm(found, now);
    }
    // A confirmation whose allergen was since taken back, or whose line is
    // gone, is no override of this visit.
    confirmations.keepOnly(matches);
    return true;
}

QList<allergy::Override> confirmedOverrides(const ReceptionWindow &window) {
    const auto *kept = window.findChild<Confirmations *>(QStringLiteral("allergyConfirmations"),
                                                         Qt::FindDirectChildrenOnly);
    // No store is created here; a window where nothing was ever confirmed gives an empty list.
    return kept ? kept->overrides(prescribedDrugs(window)) : QList<allergy::Override>{};
}

}  // namespace allergy_guard

#include "allergy_guard.moc"
