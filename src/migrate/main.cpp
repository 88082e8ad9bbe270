// clinic-migrate: moves a clinic's database file onto a PostgreSQL server.
//
//   clinic-migrate [--replace] FILE.db CONNINFO
//
// CONNINFO is a libpq connection string or URI; the password comes from
// ~/.pgpass (or PGPASSFILE), never from the command line.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>

#include "migrate/clinic_migration.h"

namespace {

void print(FILE *stream, const QString &line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stream);
    std::fflush(stream);
}

// The usage: on standard output with status 0 when asked for (--help), on
// standard error with status 2 when the arguments are wrong.
int usage(bool asked) {
    print(asked ? stdout : stderr,
          QStringLiteral("用法：clinic-migrate [--replace] 数据库文件.db 连接串\n"
                         "例如：clinic-migrate ~/.local/share/clinic/wv638.db "
                         "\"host=192.168.1.10 dbname=clinic user=clinic sslmode=verify-full\"\n"
                         "  --replace     以文件的数据替换服务器上已有的诊所数据表\n"
                         "  -h, --help    显示本用法"));
    return asked ? 0 : 2;
}

}  // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    MigrationOptions options;
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h")))
        return usage(true);
    if (arguments.removeAll(QStringLiteral("--replace")) > 0) options.replace = true;
    if (arguments.size() != 2 || arguments[0].startsWith(QLatin1Char('-'))) return usage(false);
    options.progress = [](const QString &line) { print(stdout, line); };

    QElapsedTimer timer;
    timer.start();
    const MigrationResult result = migrateClinicFile(arguments[0], arguments[1], options);
    if (!result.ok) {
        print(stderr, QStringLiteral("迁移失败：%1").arg(result.error));
        return 1;
    }
    qint64 rows = 0;
    for (const MigratedTable &table : result.tables) rows += table.rows;
    print(stdout,
          QStringLiteral(
              "迁移完成：%1 张表，共 %2 行，用时 %3 秒；每张表的行数和文本列校验和都与文件一致。")
              .arg(result.tables.size())
              .arg(rows)
              .arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1));
    return 0;
}
