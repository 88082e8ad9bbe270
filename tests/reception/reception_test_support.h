#pragma once

// The start every test of the reception window shares: a fresh run directory
// with its own database, the profile the program starts with, a recorder in
// place of the message boxes and the clock fixed on 15 June 2024, 10:00, so
// that ages and visit dates come out the same on every day the tests run.
// And the start of the tests of one prescription page standing alone.

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QLineEdit>
#include <QObject>
#include <QTest>
#include <QTime>
#include <memory>

#include "clinic_test.h"
#include "core/process_values.h"
#include "core/run_environment.h"
#include "reception/reception_window.h"

namespace receptiontest {

// Leaves a control the way the doctor does: the focus moves to another one
// (编辑框主诉), so that the control's leave check runs.
inline void leave(ReceptionWindow &w, QWidget *from) {
    from->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    w.编辑框主诉->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
}

}  // namespace receptiontest

// A test class derives from this and calls startReceptionTest() from its
// init() and finishReceptionTest() from its cleanup(); the slots stay in the
// test class, where Qt Test looks for them.
class ReceptionTestCase : public QObject {
  protected:
    void startReceptionTest() {
        run_ = std::make_unique<TestRunDirectory>();
        notices_ = std::make_unique<NoticeRecorder>();
        setStartupProfile();
        setClinicNow(QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
    }
    void finishReceptionTest() {
        notices_.reset();
        run_.reset();
        setClinicNow({});
    }

    std::unique_ptr<TestRunDirectory> run_;
    std::unique_ptr<NoticeRecorder> notices_;
};

// A test of one prescription page (western or herbal) standing alone, with
// its own fee box. init() calls startPageTest(), writes its catalog rows and
// then calls showPage(); cleanup() calls finishPageTest().
template <typename Page>
class PageTestCase : public QObject {
  protected:
    void startPageTest() {
        run_ = std::make_unique<TestRunDirectory>();
        notices_ = std::make_unique<NoticeRecorder>();
    }
    // Shown at its size in the window and active, so that clicks and the
    // focus reach it as they reach the doctor's window.
    void showPage() {
        page_ = std::make_unique<Page>();
        fee_ = std::make_unique<QLineEdit>();
        page_->setFeeBox(fee_.get());
        page_->resize(664, 540);
        page_->show();
        QApplication::setActiveWindow(page_.get());
        QVERIFY(QTest::qWaitForWindowActive(page_.get()));
    }
    void finishPageTest() {
        page_.reset();
        fee_.reset();
        notices_.reset();
        run_.reset();
    }

    std::unique_ptr<TestRunDirectory> run_;
    std::unique_ptr<NoticeRecorder> notices_;
    std::unique_ptr<Page> page_;
    std::unique_ptr<QLineEdit> fee_;
};
