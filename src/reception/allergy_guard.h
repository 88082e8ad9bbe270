#pragma once

#include <QList>
#include <QString>

#include "allergy/allergy_records.h"

class QWidget;
class ReceptionWindow;

// The allergy check at the reception window, for a patient whose 过敏史 shows
// "有". The allergens are those of 编辑框过敏源 and those the register keeps
// for the bound patient. The check itself is allergy::checkDrug; here are the
// question, the quiet note and what the doctor confirmed during the visit.
namespace allergy_guard {

// Before a western or herbal line is added on a page of the window: a drug
// that matches an allergen asks (否 the default) and is added only on 是; a
// cross-reactive one is added with a quiet note in the page; anything else
// is added without a word. A page standing alone adds without a check.
bool allowLine(QWidget *page, const QString &drugName);

// Before the visit is saved: every western and herbal line is checked again
// (lines from a template or an earlier visit, lines added before the allergy
// was typed), and those that match without the doctor's word yet are asked
// about in one question. False when the doctor says 否: nothing is saved.
bool confirmBeforeSave(ReceptionWindow &window);

// The overrides the doctor confirmed for the lines the visit holds now, for
// the save to record with the visit.
QList<allergy::Override> confirmedOverrides(const ReceptionWindow &window);

}  // namespace allergy_guard
