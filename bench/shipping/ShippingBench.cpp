// Statement times of one run of the shipping report on a demo plant: a report run (the same
// object the window drives) walked as the report walks it, master row by row and each printed
// list side by side, without pages; or the literal road (the literal master, then the literal
// detail once at the start and once per classification group, as the window used to); or each
// statement alone over the whole range.
// Usage: bench_shipping INI FROM TO new|literal|parts   (dates dd/mm/yyyy; INI from `valto-report demo-db`)

#include "platform/core/DateTime.h"
#include "platform/db/Database.h"
#include "platform/db/DeploymentSettings.h"
#include "platform/db/Query.h"
#include "platform/refserver/Server.h"
#include "reports/shipping_mapping/LiteralQueries.h"
#include "reports/shipping_mapping/RunParameters.h"
#include "reports/shipping_mapping/ShippingMappingQueries.h"
#include "reports/shipping_mapping/ShippingRun.h"
#include "../CpuTime.h"
#include "../Usage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>


using namespace valto;

using valto::bench::cpuSeconds;
using valto::bench::processCpuSeconds;

namespace {

// Every line, no warehouse break, as the report window's run binds its statements.
shipping_mapping::RunChoice runChoice(const QDate& from, const QDate& to)
{
    shipping_mapping::RunChoice choice;
    choice.startDate = DateTime::fromDate(from);
    choice.endDate = DateTime::fromDate(to);
    return choice;
}

QString secs(double s)
{
    return QString::number(s, 'f', 2);
}

// The literal detail once at the run's start, then once per classification group, as the
// window did; returns the sides listed.
qint64 literalDetails(db::Query& master, int& statements)
{
    qint64 listed = 0;
    db::Query detail(QStringLiteral("Bench"));
    detail.sql() = shipping_mapping::reference::literalRelatorioItemSql();
    QString group;
    for (int row = -1; row < master.recordCount(); ++row) {
        if (master.isEmpty())
            break;
        master.setRecNo(row < 0 ? 0 : row);
        const auto f = [&](const char* n) -> db::Field& { return master.fieldByName(QString::fromLatin1(n)); };
        const QString key = f("DESCRICAO_LINHA").asString() + f("DATA_MOVIMENTACAO").asString()
                            + f("DATA_ABATE").asString() + f("DESCRICAO").asString()
                            + f("RESULTADO_CLASSIFICACAO").asString();
        if (row >= 0 && key == group)
            continue;
        group = key;
        detail.close();
        detail.paramByName(QStringLiteral("classificacao")).setAsString(f("RESULTADO_CLASSIFICACAO").asString());
        detail.paramByName(QStringLiteral("referencia")).setAsFloat(f("REFERENCIA_RASTREABILIDADE").asFloat());
        detail.paramByName(QStringLiteral("data_abate")).setAsDateTime(DateTime(f("DATA_ABATE").asFloat()).truncated());
        detail.paramByName(QStringLiteral("data_movimentacao"))
            .setAsDateTime(DateTime(f("DATA_MOVIMENTACAO").asFloat()).truncated());
        detail.paramByName(QStringLiteral("ID_LINHA_PRODUCAO")).setAsFloat(f("ID_LINHA_PRODUCAO").asFloat());
        detail.paramByName(QStringLiteral("CODIGO_ALMOXARIFADO")).setAsFloat(0);
        detail.open();
        if (row >= 0)
            listed += detail.recordCount();
        ++statements;
    }
    return listed;
}

// What one walk of a run's statements read, and how long its first rows took.
struct Walk {
    qint64 listed = 0;
    int statements = 0;
    int masterRows = 0;
    qint64 total = 0;
    double masterWall = 0, masterCpu = 0;
};

// The report's run, walked as the report walks it: master row by row, each printed list side
// by side, without pages.
Walk walkRun(const shipping_mapping::RunChoice& choice, const QElapsedTimer& t, double cpu0)
{
    Walk w;
    db::Query master(QStringLiteral("Bench"));
    master.sql() = shipping_mapping::qRelatorioSql();
    // As the window declares them: dates print as dates, whatever the server's storage.
    master.declareField(QStringLiteral("DATA_MOVIMENTACAO"), db::FieldType::DateTime);
    master.declareField(QStringLiteral("DATA_ABATE"), db::FieldType::DateTime);
    db::Query lists(QStringLiteral("Bench"));
    lists.sql() = shipping_mapping::qRelatorioItemSql();
    shipping_mapping::ShippingRun run(
        {master, lists, shipping_mapping::qRelatorioLinhasSql(), shipping_mapping::qRelatorioPecaSql()}, choice, false);
    // Until the first row: what the first page waits for.
    w.masterWall = double(t.nsecsElapsed()) / 1e9;
    w.masterCpu = cpuSeconds() - cpu0;
    for (run.master().first(); !run.master().eof(); run.master().next()) {
        if (!run.listShown())
            continue;
        shipping_mapping::SideListPipeline& sides = run.lists();
        for (sides.first(); !sides.eof(); sides.next())
            ++w.listed;
    }
    const shipping_mapping::RunFigures figures = run.figures();
    w.statements = figures.piecesRead + figures.listStatements;
    w.masterRows = figures.masterRows;
    w.total = figures.grandTotal.toLongLong();
    return w;
}

// The literal road: the literal master, then the literal detail as the window used to send it.
Walk walkLiteral(const shipping_mapping::RunChoice& choice, const QElapsedTimer& t, double cpu0)
{
    Walk w;
    db::Query master(QStringLiteral("Bench"));
    master.sql() = shipping_mapping::reference::literalRelatorioSql();
    for (const shipping_mapping::ParamValue& v : shipping_mapping::masterParameters(choice)) {
        // The literal master has no day: it always reads the whole range.
        if (db::Param* p = master.findParam(v.name))
            p->setValue(v.value, v.type);
    }
    master.open();
    w.masterWall = double(t.nsecsElapsed()) / 1e9;
    w.masterCpu = cpuSeconds() - cpu0;
    w.masterRows = master.recordCount();
    if (!master.isEmpty())
        w.total = master.fieldByName(QStringLiteral("TOTAL_GERAL")).asInteger();
    w.listed = literalDetails(master, w.statements);
    return w;
}

// Each statement alone over the whole range, one after the other: where a piece's time goes.
void timeParts(QTextStream& out, const shipping_mapping::RunChoice& choice)
{
    const shipping_mapping::DayRange days{choice.startDate.days(), choice.endDate.days() + 1};
    const struct {
        const char* name;
        QStringList sql;
        shipping_mapping::ParamValues values;
    } parts[] = {
        {"master", shipping_mapping::qRelatorioSql(), shipping_mapping::masterParameters(choice, days)},
        {"lists", shipping_mapping::qRelatorioItemSql(), shipping_mapping::listParameters(choice, 0, days, false)},
        {"piece", shipping_mapping::qRelatorioPecaSql(), shipping_mapping::pieceParameters(choice, days, false)},
    };
    for (const auto& part : parts) {
        QElapsedTimer t;
        t.start();
        const double cpu0 = cpuSeconds();
        db::Query q(QStringLiteral("Bench"));
        q.sql() = part.sql;
        shipping_mapping::bindParameters(q, part.values);
        q.open();
        out << part.name << ": " << q.recordCount() << " rows, " << secs(double(t.nsecsElapsed()) / 1e9) << " s (cpu "
            << secs(cpuSeconds() - cpu0) << ")\n";
    }
}

} // namespace

const char kUsage[] = "usage: bench_shipping INI FROM TO new|literal|parts\n"
                      "  times one report run's statements on the database INI names, shipping dates FROM to TO\n"
                      "  (DD/MM/YYYY): new as the report sends them, literal the literal master and details,\n"
                      "  parts the master, lists and piece statements alone over the whole range\n";

int main(int argc, char** argv)
{
    if (valto::bench::answeredHelp(argc, argv, kUsage))
        return 0;
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    QTextStream out(stdout);
    if (a.size() != 5) {
        out << kUsage;
        return 2;
    }
    const QString ini = QFileInfo(a[1]).absoluteFilePath();
    const QDate from = QDate::fromString(a[2], QStringLiteral("dd/MM/yyyy"));
    const QDate to = QDate::fromString(a[3], QStringLiteral("dd/MM/yyyy"));
    const bool literal = a[4] == QLatin1String("literal");
    refserver::install();
    const db::DeploymentSettings s = db::DeploymentSettings::load(ini);
    db::Database database;
    database.setDatabaseName(QStringLiteral("Bench"));
    database.setDriverName(s.driver);
    database.setParams(s.connectionParams());
    database.setTls(s.tls);
    database.open();
    // On PostgreSQL the statements' work is the server process's: read its CPU time too.
    qint64 backend = 0;
    if (s.isPostgres()) {
        db::Query pid(QStringLiteral("Bench"));
        pid.setSql(QStringLiteral("select pg_backend_pid() p from dual"));
        pid.open();
        backend = pid.fieldByName(QStringLiteral("P")).asInteger();
    }
    const double server0 = processCpuSeconds(backend);
    {
        db::Query role(QStringLiteral("Bench"));
        role.setSql(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY ") + s.rolePassword);
        role.execSql();
    }
    if (a[4] == QLatin1String("parts")) {
        timeParts(out, runChoice(from, to));
        if (backend > 0)
            out << "server cpu " << secs(processCpuSeconds(backend) - server0) << "\n";
        return 0;
    }

    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuSeconds();
    const shipping_mapping::RunChoice choice = runChoice(from, to);
    const Walk w = literal ? walkLiteral(choice, t, cpu0) : walkRun(choice, t, cpu0);
    const double wall = double(t.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds() - cpu0;
    out << (literal ? "literal" : "new") << ": " << (literal ? "master " : "first row ") << secs(w.masterWall)
        << " s (cpu " << secs(w.masterCpu) << "), " << w.masterRows << " rows, " << w.total << " sides counted; lists "
        << w.statements << " statements, " << w.listed << " sides listed; all " << secs(wall) << " s (cpu " << secs(cpu)
        << ")";
    if (backend > 0)
        out << "; server cpu " << secs(processCpuSeconds(backend) - server0);
    out << "\n";
    return 0;
}
