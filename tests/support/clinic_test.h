#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <functional>

#include "ui/notice.h"

class QWidget;
struct sqlite3;

// A run directory of the test's own holding a fresh, empty clinic database,
// made by the same code as clinic-initdb. The program looks there for its
// files while the object lives.
class TestRunDirectory {
  public:
    TestRunDirectory();
    ~TestRunDirectory();
    QString path() const { return dir_.path(); }
    QString databasePath() const;

  private:
    QTemporaryDir dir_;
};

// Stands in for the user at every message box while it lives: records each
// notice and answers with the queued answers (OK once they run out).
class NoticeRecorder {
  public:
    NoticeRecorder();
    ~NoticeRecorder();
    QList<Notice> notices;
    QList<bool> answers;
    QString lastText() const { return notices.isEmpty() ? QString() : notices.last().text; }
};

// Runs a statement straight through sqlite3 on a database file, as another
// program would, for preparing or checking a file behind the program's back.
// Texts in sql are written as GB18030 bytes. Returns the first column of the
// rows, decoded, or fails the current test.
QStringList rawSql(const QString &databasePath, const QString &sql);

// Another program holding the database file: its own connection in BEGIN
// EXCLUSIVE, so that every other connection finds the file busy until the
// object goes or release() is called.
class FileHeldElsewhere {
  public:
    explicit FileHeldElsewhere(const QString &databasePath);
    ~FileHeldElsewhere() { release(); }
    FileHeldElsewhere(const FileHeldElsewhere &) = delete;
    FileHeldElsewhere &operator=(const FileHeldElsewhere &) = delete;
    void release();

  private:
    sqlite3 *db_ = nullptr;
};

// Spoils a clinic file as a failing disk does: the file is first grown with
// some thousand visits, then pages in its middle (where those rows lie) are
// overwritten. The eight tables and their columns still read;
// PRAGMA integrity_check no longer passes.
void damageMiddlePages(const QString &databasePath);

// Acts on the next modal window as soon as it shows (a dialog opened with
// exec() blocks the test until it closes). The action is run once; it
// should close the window.
void onNextModal(std::function<void(QWidget *modal)> action);

// The text pdftotext reads from a PDF file (with -layout), or from one page.
QString pdfText(const QString &pdfPath, int page = 0);

// Types a text into a widget as a person would: Latin characters as key
// presses, Chinese ones committed by an input method (QTest::keyClicks
// takes ASCII only).
void typeText(QWidget *widget, const QString &text);
