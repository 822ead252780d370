// Master and lists statement times of the shipping mapping report on demo plants of growing
// size. Prints one line per scale; the numbers are medians over --repeat runs.

#include "platform/core/DateTime.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/demoplant/DemoPlant.h"
#include "platform/refserver/ReferenceDatabase.h"
#include "platform/refserver/Server.h"
#include "reports/shipping_mapping/ShippingMappingQueries.h"
#include "../CpuTime.h"
#include "../Usage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace valto;

using valto::bench::cpuSeconds;

namespace {

// Takes a copy, so sorting leaves the caller's run order alone. For an even count it gives the
// upper of the two middle values: 1, 2, 3, 4 gives 3. The vector must not be empty; main keeps to
// that by running at least one repeat.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct MasterRun {
    double seconds = 0;
    double cpu = 0;
    int rows = 0;
    qint64 sides = 0;
    // The largest group, for the detail query.
    QString classification;
    qint64 reference = 0, warehouse = 0, line = 0;
    double slaughtered = 0, shipped = 0;
};

MasterRun runMaster(const QDate& from, const QDate& to, int line)
{
    MasterRun r;
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuSeconds();
    db::Query q(QStringLiteral("Bench"));
    q.sql() = shipping_mapping::qRelatorioSql();
    q.paramByName(QStringLiteral("data_inicial")).setAsDateTime(DateTime::fromDate(from));
    q.paramByName(QStringLiteral("data_final")).setAsDateTime(DateTime::fromDate(to));
    q.paramByName(QStringLiteral("id_linha_producao")).setAsInteger(line);
    q.paramByName(QStringLiteral("quebrar_almoxarifado")).setAsInteger(1);
    // An empty QVariant carries no type of its own, so the null is given its field type
    // explicitly, here and for dia_limite.
    q.paramByName(QStringLiteral("dia")).setValue(QVariant(), db::FieldType::DateTime);
    q.paramByName(QStringLiteral("dia_limite")).setValue(QVariant(), db::FieldType::DateTime);
    q.open();
    r.seconds = double(t.nsecsElapsed()) / 1e9;
    r.cpu = cpuSeconds() - cpu0;
    r.rows = q.recordCount();
    // Starting below zero lets the first row win even with a count of 0. The strict comparison
    // keeps the earliest of equal groups: counts 5, 9, 9 pick the second row.
    qint64 best = -1;
    for (q.first(); !q.eof(); q.next()) {
        const qint64 n = q.fieldByName(QStringLiteral("TOTAL_CLASSIFICACAO")).asInteger();
        // Overwritten on each row, so the last row's grand total stays. With no rows it remains 0,
        // which main would then report as a mismatch if the generator had shipped any sides.
        r.sides = q.fieldByName(QStringLiteral("TOTAL_GERAL")).asInteger();
        if (n > best) {
            best = n;
            r.classification = q.fieldByName(QStringLiteral("RESULTADO_CLASSIFICACAO")).asString();
            r.reference = q.fieldByName(QStringLiteral("REFERENCIA_RASTREABILIDADE")).asInteger();
            r.warehouse = q.fieldByName(QStringLiteral("CODIGO_ALMOXARIFADO")).asInteger();
            r.line = q.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).asInteger();
            r.slaughtered = q.fieldByName(QStringLiteral("DATA_ABATE")).asFloat();
            r.shipped = q.fieldByName(QStringLiteral("DATA_MOVIMENTACAO")).asFloat();
        }
    }
    return r;
}

std::pair<double, int> runLists(const QDate& from, const QDate& to)
{
    QElapsedTimer t;
    t.start();
    db::Query q(QStringLiteral("Bench"));
    q.sql() = shipping_mapping::qRelatorioItemSql();
    q.paramByName(QStringLiteral("data_inicial")).setAsDateTime(DateTime::fromDate(from));
    q.paramByName(QStringLiteral("data_final")).setAsDateTime(DateTime::fromDate(to));
    q.paramByName(QStringLiteral("id_linha_producao")).setAsInteger(0);
    q.paramByName(QStringLiteral("quebrar_almoxarifado")).setAsInteger(1);
    q.paramByName(QStringLiteral("dia")).setValue(QVariant(), db::FieldType::DateTime);
    q.paramByName(QStringLiteral("dia_limite")).setValue(QVariant(), db::FieldType::DateTime);
    q.paramByName(QStringLiteral("exibir_sif")).setAsInteger(0);
    q.open();
    // A braced list is evaluated from left to right, so the clock is read before recordCount() is
    // called.
    return {double(t.nsecsElapsed()) / 1e9, q.recordCount()};
}

} // namespace

const char kUsage[] = "usage: bench_queries [--work DIR] [--scales N,N,...] [--repeat N]\n"
                      "  builds a demo plant per scale in DIR (default: valto-bench-queries in the temporary\n"
                      "  folder; scales 2,20,200) and times the report's queries on each\n";

int main(int argc, char** argv)
{
    if (valto::bench::answeredHelp(argc, argv, kUsage))
        return 0;
    QCoreApplication app(argc, argv);
    QString work = QDir::temp().filePath(QStringLiteral("valto-bench-queries"));
    QList<int> scales = {2, 20, 200};
    int repeat = 3;
    const QStringList args = app.arguments();
    // Options are read in pairs of name and value. A name left at the end without a value is
    // ignored, and an unknown name is skipped together with its value.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--work"))
            work = args[i + 1];
        else if (args[i] == QLatin1String("--repeat"))
            repeat = qMax(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--scales")) {
            // A given list replaces the default scales instead of adding to them.
            scales.clear();
            for (const QString& s : args[i + 1].split(QLatin1Char(',')))
                scales << s.toInt();
        }
    }
    QDir().mkpath(work);
    refserver::install();
    QTextStream out(stdout);
    // Wall-clock seconds, with the process's CPU seconds beside them (a shared machine
    // stretches the first, not the second).
    out << "scale | shipped sides | generate s | db MB | master all s (cpu) | rows | sides/s | master 1 week 1 line s"
           " | rows | lists all s (sides)\n";
    for (int scale : scales) {
        const QString path = QDir(work).filePath(QStringLiteral("demo-%1.db").arg(scale));
        // SQLite keeps its write-ahead log and shared memory in files beside the database. Ones
        // left over from an earlier run must not meet the new file of the same name, so all three
        // go.
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        // Throw-away bench data: fresh secrets each run.
        const QString password = refserver::generatePassword(16);
        const QString role = refserver::generatePassword(29);
        demoplant::DemoSummary summary;
        QElapsedTimer gen;
        gen.start();
        // The callback fills the new database with the plant and keeps the summary, whose dates
        // and side count steer and check the runs below. The generate time thus covers both
        // creating the database and writing the plant.
        refserver::createReferenceDatabase(path, role, {{QStringLiteral("BENCH"), password, {1, 2, 3}}},
                                           [&](sqlite3* db) { summary = demoplant::writeDemoPlant(db, {1, scale}); });
        const double generateSeconds = double(gen.elapsed()) / 1000.0;

        // Lives for one scale only, so it is gone before the next scale opens its own database
        // under the same name "Bench", by which the queries find it.
        db::Database database;
        database.setDatabaseName(QStringLiteral("Bench"));
        database.setParams({QStringLiteral("SERVER NAME=") + path, QStringLiteral("USER NAME=BENCH"),
                            QStringLiteral("PASSWORD=") + password});
        database.open();
        {
            // The role takes the same password that createReferenceDatabase was given above, and
            // it is set before the timed queries. The block ends this query before they start.
            db::Query q(QStringLiteral("Bench"));
            q.setSql(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY ") + role);
            q.execSql();
        }

        std::vector<double> all, allCpu, week, detail;
        MasterRun m, w;
        int detailRows = 0;
        for (int i = 0; i < repeat; ++i) {
            m = runMaster(summary.firstShipping, summary.lastShipping, 0);
            all.push_back(m.seconds);
            allCpu.push_back(m.cpu);
            w = runMaster(summary.firstShipping.addDays(7), summary.firstShipping.addDays(13), 101);
            week.push_back(w.seconds);
            const auto [s, n] = runLists(summary.firstShipping, summary.lastShipping);
            detail.push_back(s);
            detailRows = n;
        }
        // Times are medians over the repeats, while the row and side counts come from the last
        // repeat. The rate divides all sides by the median master time: 40000 sides in 0.50 s
        // print as 80000.
        const double masterSeconds = median(all);
        out << scale << " | " << m.sides << " | " << QString::number(generateSeconds, 'f', 1) << " | "
            << QString::number(double(QFileInfo(path).size()) / 1e6, 'f', 0) << " | "
            << QString::number(masterSeconds, 'f', 2) << " (" << QString::number(median(allCpu), 'f', 2) << ") | " << m.rows << " | "
            << QString::number(double(m.sides) / masterSeconds, 'f', 0) << " | "
            << QString::number(median(week), 'f', 3) << " | " << w.rows << " | "
            << QString::number(median(detail), 'f', 3) << " (" << detailRows << ")\n";
        out.flush();
        // Checks the query's grand total against what the generator says it wrote. A difference is
        // only printed under the scale's line; the remaining scales still run and the exit code
        // stays 0.
        if (m.sides != summary.shippedSides())
            out << "  mismatch: generator wrote " << summary.shippedSides() << " shipped sides\n";
    }
    return 0;
}
