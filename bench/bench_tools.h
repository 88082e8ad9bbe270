#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class ListGrid;
class QLineEdit;
class QTemporaryDir;
struct sqlite3;

// What every benchmark measures the program against, in the same run.
namespace bench {

constexpr int kRuns = 5;

// The best of kRuns runs, in milliseconds; setUp runs untimed before each.
double bestMilliseconds(const std::function<void()> &run, const std::function<void()> &setUp = {});

// The raw sqlite3 loop: open (as the program does, without mutexes), prepare
// the query as GB18030 bytes, step every row and read every column's bytes,
// close. Returns a sum over the bytes, so that no reading is optimised away;
// *rows gets the row count.
// rowLimit > 0 stops after that many rows, as the program does for a query
// whose first row is all it reads. onOpen, when given, registers on the
// bare connection the SQL functions the query calls.
qint64 rawScan(const QString &databasePath, const QString &sql, int *rows, int rowLimit = 0,
               const std::function<void(sqlite3 *)> &onOpen = {});

// One character as the doctor types it into a box: a Chinese one comes
// from the input method as a commit.
void typeCharacter(QLineEdit *box, QChar c);

// A time in milliseconds as the reports print it: "12.35 ms".
QString ms(double value, int decimals = 2);

// Reads the text of every shown cell of a list once, as printing the list
// does; returns a sum over the texts' lengths, so that no read is optimised
// away.
qint64 readShownCells(const ListGrid &grid);

// The index-th command-line argument as a number (a size of the synthetic
// data), or fallback when the run was started without it.
int countArgument(int argc, char *argv[], int index, int fallback);

// Makes dir the run directory with the startup profile and a fresh, empty
// database file in it, as the program finds it; returns the file's path.
// A file that cannot be made ends the run.
QString freshRunDatabase(const QTemporaryDir &dir);
// A fresh, empty database file in dir under the program's file name, for the
// benchmarks that hand the path to widget-free functions; dir stays apart
// from the run directory. A file that cannot be made ends the run.
QString freshDatabase(const QTemporaryDir &dir);

// ---- The honest floor of a list ----
// A list's window against a bare sqlite3 connection with the clinic's own
// LIKE registered on it, the window's very SQL text, every row stepped and
// every shown stored cell copied out and decoded. Rounds are interleaved
// (raw, first screen, full load, raw, ...); the medians count.
constexpr int kRounds = 5;

// The floor once: the sum of the decoded texts' lengths; *rows gets the rows.
// The columns of kept are read; those of them not in hidden are decoded too:
// a key the list keeps in a hidden column is copied, never shown.
qint64 rawRead(const QString &path, const QString &sql, const QStringList &kept, int *rows,
               const QStringList &hidden = {});

struct Result {
    int rows = 0;
    double raw = 0, first = 0, full = 0;
};
// first: load() returning and the list painted once; full: the same, then
// the list read to its end and every shown cell of every row worked out.
// Ends the run when the list and the floor differ in their rows.
Result measure(const QString &path, const QString &sql, const QStringList &kept,
               const std::function<void()> &load, ListGrid &grid, const QStringList &hidden = {});

// The same for a list that comes with a window made anew for each load (a
// picker dialog): open() makes it, loads it and hands back its grid;
// close(), untimed, lets it go.
Result measure(const QString &path, const QString &sql, const QStringList &shown,
               const std::function<ListGrid &()> &open, const std::function<void()> &close);

// The floor of a window that reads several queries on one connection (the
// income statement's pages): one bare connection with the clinic's LIKE and
// whatever onOpen registers (money_cents), each query stepped to its end and
// every column of every row copied out and decoded. The sum of the decoded
// texts' lengths; *rows gets the rows of all the queries.
qint64 rawReadAll(const QString &path, const QStringList &sqls, int *rows,
                  const std::function<void(sqlite3 *)> &onOpen = {});

// "  (goal <= 0.1 met)": a measured value against its goal, for the goal
// lines the benchmarks print.
QString goal(double value, double limit, const char *comparison);

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"); -1 when unknown.
qint64 residentKilobytes(const char *field);
// Starts the high-water mark of resident memory afresh.
void resetPeak();

}  // namespace bench
