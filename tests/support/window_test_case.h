#pragma once

// The start and end shared by the tests of the list windows (patients, drugs,
// visit records, unpaid fees): a fresh run directory with its own database, a
// recorder in place of the message boxes and the clock fixed on a given day;
// at the end the clock runs again and reports are shown as the program shows
// them, so that nothing a test set reaches the next one.

#include <QDateTime>
#include <QObject>
#include <memory>

#include "clinic_test.h"
#include "core/run_environment.h"
#include "ui/report_preview.h"

// A test class derives from this and calls startWindowTest() from its init()
// and finishWindowTest() from its cleanup(); the slots stay in the test
// class, where Qt Test looks for them.
class WindowTestCase : public QObject {
  protected:
    void startWindowTest(const QDateTime &now) {
        run_ = std::make_unique<TestRunDirectory>();
        notices_ = std::make_unique<NoticeRecorder>();
        setClinicNow(now);
    }
    void finishWindowTest() {
        notices_.reset();
        run_.reset();
        setClinicNow({});
        setReportShowHandler({});
    }

    std::unique_ptr<TestRunDirectory> run_;
    std::unique_ptr<NoticeRecorder> notices_;
};
