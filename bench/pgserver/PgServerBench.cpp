// Times of making a PostgreSQL server database from a reference database: schema, plant copy,
// indexes with ANALYZE, role and accounts. Wall and CPU seconds of this process (the server's
// own work shows in wall time only).
// Usage: bench_pgserver REFERENCE_DB   (cluster from VALTO_PG_HOST, VALTO_PG_PORT, VALTO_PG_ADMIN,
// VALTO_PG_ADMIN_PASSFILE; the database it makes is dropped at the end unless KEEP=1, which
// prints its name and the account's password for a look at the plans)

#include "platform/core/Exception.h"
#include "platform/db/Sqlite.h"
#include "platform/pgserver/Server.h"
#include "platform/refserver/Server.h"
#include "platform/schema/Schema.h"
#include "../CpuTime.h"
#include "../Usage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

using namespace valto;

using valto::bench::cpuSeconds;

namespace {

// Adds up the row counts of the tables that schema::dataTableNames() lists. The total goes only
// into the closing rows line and plays no part in the timings.
qint64 plantRows(sqlite3* db)
{
    qint64 rows = 0;
    for (const QString& table : schema::dataTableNames()) {
        // Names are turned into the reference database's spelling, lower case with each dot as two
        // underscores: "Abc.Def" is counted as abc__def. They are put into the text because SQL
        // cannot bind a table name as a parameter.
        db::sqlite::Statement count(
            db, QStringLiteral("SELECT count(*) FROM %1").arg(table.toLower().replace(QLatin1Char('.'), QLatin1String("__"))));
        if (count.step())
            rows += count.integer(0);
    }
    return rows;
}

} // namespace

const char kUsage[] = "usage: bench_pgserver REFERENCE_DB\n"
                      "  copies the plant in REFERENCE_DB into a new database on the cluster that VALTO_PG_HOST,\n"
                      "  VALTO_PG_PORT and VALTO_PG_ADMIN name (see scripts/pg-cluster.sh env), times each step,\n"
                      "  and drops the database again\n";

int main(int argc, char** argv)
{
    if (valto::bench::answeredHelp(argc, argv, kUsage))
        return 0;
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc != 2) {
        QTextStream(stderr) << kUsage;
        return 2;
    }
    try {
        const std::optional<pgserver::ClusterAccess> cluster = pgserver::ClusterAccess::fromEnvironment();
        if (!cluster) {
            QTextStream(stderr) << "no PostgreSQL cluster: VALTO_PG_HOST is unset\n";
            return 2;
        }
        db::sqlite::OwnedConnection source = db::sqlite::open(QString::fromLocal8Bit(argv[1]), false);
        // Counted before the clock starts, so that this pass over the source stays out of the
        // first lap.
        const qint64 rows = plantRows(source.get());
        // The process id keeps the database and account names of two benches running at once on
        // one machine apart.
        const QString name = QStringLiteral("valto_bench_%1").arg(QCoreApplication::applicationPid());
        const QString account = QStringLiteral("bench_%1").arg(QCoreApplication::applicationPid());

        QElapsedTimer wall;
        double cpu = cpuSeconds();
        wall.start();
        // Prints the wall and CPU time since the previous lap, not since the start: restart()
        // returns the elapsed milliseconds and begins again at zero, and cpu is moved up to now. A
        // restart() of 1530 prints as 1.53 s. The laps share one output line, which the rows
        // figure ends.
        auto lap = [&](const char* step) {
            const double now = cpuSeconds();
            out << QStringLiteral("%1 %2 s (cpu %3) ")
                       .arg(QString::fromLatin1(step))
                       .arg(double(wall.restart()) / 1000, 0, 'f', 2)
                       .arg(now - cpu, 0, 'f', 2);
            cpu = now;
        };
        // Comes after the clock has started, so the "schema" lap also holds making the database
        // and connecting to it.
        pgserver::Connection admin = pgserver::createDatabase(*cluster, name);
        pgserver::createSchema(admin.get());
        lap("schema");
        pgserver::copyPlant(source.get(), admin.get());
        lap("copy");
        pgserver::createIndexes(admin.get());
        lap("indexes");
        // Neither this password nor the account's below is stored here, as the bench never logs in
        // with them. A kept database therefore gets a new account password further down, one that
        // can be printed.
        pgserver::setRolePassword(admin.get(), QString::fromLatin1(refserver::kRoleName), refserver::generatePassword());
        pgserver::setAccount(admin.get(), account, refserver::generatePassword(16));
        pgserver::grantCompanies(admin.get(), account, {1});
        lap("accounts");
        out << QStringLiteral("rows %1\n").arg(rows);
        out.flush();
        // Only the exact value 1 keeps the database. This path returns before the account and the
        // database are dropped.
        if (qEnvironmentVariable("KEEP") == QLatin1String("1")) {
            const QString password = refserver::generatePassword(16);
            pgserver::setAccount(admin.get(), account, password);
            out << QStringLiteral("kept database %1, account %2 password %3\n").arg(name, account, password);
            return 0;
        }
        pgserver::dropAccount(admin.get(), account);
        // PostgreSQL refuses to drop a database that still has sessions, so the connection must be
        // closed first. dropAccount needs that connection and so runs before this.
        admin.reset();
        pgserver::dropDatabase(*cluster, name);
    } catch (const Exception& e) {
        QTextStream(stderr) << e.message() << '\n';
        return 1;
    }
    return 0;
}
