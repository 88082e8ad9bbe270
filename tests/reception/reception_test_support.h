#pragma once

// The start every test of the reception window shares: a fresh run directory
// with its own database, the profile the program starts with, a recorder in
// place of the message boxes and the clock fixed on 15 June 2024, 10:00, so
// that ages and visit dates come out the same on every day the tests run.

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QTime>
#include <memory>

#include "clinic_test.h"
#include "core/process_values.h"
#include "core/run_environment.h"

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
