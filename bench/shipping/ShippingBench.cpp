// Statement times of one run of the shipping report on a demo plant: the master and the run's
// lists as the report sends them, or the literal road (the literal master, then the literal
// detail once at the start and once per classification group, as the window used to).
// Usage: bench_shipping INI FROM TO new|literal   (dates dd/mm/yyyy; INI from `valto-report demo-db`)

#include "platform/core/DateTime.h"
#include "platform/db/Database.h"
#include "platform/db/DeploymentSettings.h"
#include "platform/db/Query.h"
#include "platform/refserver/Server.h"
#include "reports/shipping_mapping/LiteralQueries.h"
#include "reports/shipping_mapping/RunParameters.h"
#include "reports/shipping_mapping/ShippingMappingQueries.h"
#include "../CpuTime.h"
#include "../Usage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

#include <set>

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

} // namespace

const char kUsage[] = "usage: bench_shipping INI FROM TO new|literal\n"
                      "  times one report run's statements on the database INI names, shipping dates FROM to TO\n"
                      "  (DD/MM/YYYY): new as the report sends them, literal the literal master and details\n";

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

    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuSeconds();
    db::Query master(QStringLiteral("Bench"));
    master.sql() = literal ? shipping_mapping::reference::literalRelatorioSql() : shipping_mapping::qRelatorioSql();
    const shipping_mapping::RunChoice choice = runChoice(from, to);
    const shipping_mapping::ParamValues run = shipping_mapping::masterParameters(choice);
    for (const shipping_mapping::ParamValue& v : run) {
        // The literal master has no day: it always reads the whole range.
        if (db::Param* p = master.findParam(v.name))
            p->setValue(v.value, v.type);
    }
    master.open();
    const double masterWall = double(t.nsecsElapsed()) / 1e9;
    const double masterCpu = cpuSeconds() - cpu0;

    qint64 listed = 0;
    int statements = 0;
    if (!literal) {
        // One statement per shipping day, every line, as the window reads them.
        std::set<double> days;
        for (master.first(); !master.eof(); master.next())
            days.insert(shipping_mapping::MasterRow::current(master).shippingDay.truncated().days());
        db::Query lists(QStringLiteral("Bench"));
        lists.sql() = shipping_mapping::qRelatorioItemSql();
        for (const double day : days) {
            lists.close();
            shipping_mapping::bindParameters(lists, shipping_mapping::listParameters(choice, 0, shipping_mapping::DayRange::of(DateTime(day)), false));
            lists.open();
            listed += lists.recordCount();
            ++statements;
        }
    } else {
        db::Query detail(QStringLiteral("Bench"));
        detail.sql() = shipping_mapping::reference::literalRelatorioItemSql();
        QString group;
        // Once at the run's start, then once per classification group, as the window did.
        for (int row = -1; row < master.recordCount(); ++row) {
            const int r = row < 0 ? 0 : row;
            if (master.isEmpty())
                break;
            master.setRecNo(r);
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
    }
    const double wall = double(t.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds() - cpu0;
    qint64 total = 0;
    if (!master.isEmpty()) {
        master.first();
        total = master.fieldByName(QStringLiteral("TOTAL_GERAL")).asInteger();
    }
    out << (literal ? "literal" : "new") << ": master " << secs(masterWall) << " s (cpu " << secs(masterCpu)
        << "), " << master.recordCount() << " rows, " << total << " sides counted; lists " << statements
        << " statements, " << listed << " sides listed; all " << secs(wall) << " s (cpu " << secs(cpu) << ")";
    if (backend > 0)
        out << "; server cpu " << secs(processCpuSeconds(backend) - server0);
    out << "\n";
    return 0;
}
