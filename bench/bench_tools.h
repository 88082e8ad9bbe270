#pragma once

#include <QString>
#include <functional>

class ListGrid;
class QTemporaryDir;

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
// whose first row is all it reads.
qint64 rawScan(const QString &databasePath, const QString &sql, int *rows, int rowLimit = 0);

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

}  // namespace bench
