// clinic-initdb: writes the empty clinic database the program is delivered
// with. It never overwrites a file; with --if-missing an existing file is
// simply kept.
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include "db/database_file.h"

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool ifMissing = args.removeAll(QStringLiteral("--if-missing")) > 0;
    QTextStream err(stderr);
    if (args.size() != 1) {
        err << "usage: clinic-initdb [--if-missing] <path of wv638.db>\n";
        return 2;
    }
    const QString path = args.first();
    if (QFileInfo::exists(path)) {
        if (ifMissing) return 0;
        err << "clinic-initdb: " << path << " already exists; it is left as it is\n";
        return 1;
    }
    QString error;
    if (!createDatabaseFile(path, &error)) {
        err << "clinic-initdb: " << error << "\n";
        return 1;
    }
    return 0;
}
