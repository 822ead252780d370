// The report's three queries on the reference server's fixture plant (FixturePlant.h).
// Every expected row below is counted by hand from the fixture's sides and the business
// rules, not by running the queries' SQL another way.

#include "platform/core/DateTime.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/demoplant/DemoPlant.h"
#include "support/FixturePlant.h"
#include "platform/refserver/ReferenceDatabase.h"
#include "platform/refserver/Server.h"
#include "support/TestServer.h"
#include "reports/shipping_mapping/ShippingMappingQueries.h"

#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace valto;
using namespace valto::shipping_mapping;
namespace fixture = valto::refserver::fixture;

namespace {

QString day(const QDate& d)
{
    return d.toString(Qt::ISODate);
}

QString dayOf(db::Field& f)
{
    return day(DateTime(f.asFloat()).date());
}

class ShippingMappingQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        refserver::install();
        connect(false);
    }

    void connect(bool restricted)
    {
        database = std::make_unique<db::Database>();
        database->setDatabaseName(QStringLiteral("Data_Base"));
        database->setDriverName(QStringLiteral("ORACLE"));
        database->setParams(server.connectionParams(restricted));
        database->open();
        db::Query role(QStringLiteral("Data_Base"));
        role.setSql(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY ") + server.rolePassword());
        role.execSql();
    }

    QStringList lines()
    {
        db::Query q(QStringLiteral("Data_Base"));
        q.sql() = qLinhaSql();
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << QStringLiteral("%1|%2").arg(q.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).asInteger())
                       .arg(q.fieldByName(QStringLiteral("DESCRICAO")).asString());
        return out;
    }

    // Rows as "line|shipped|slaughtered|warehouse|ref|cut|class|count|sif|whcode|company|wh total";
    // the fixed columns (SIF line, user, grand total) are checked once per row.
    QStringList master(const QDate& from, const QDate& to, int line, int breakByWarehouse, int* grandTotal = nullptr)
    {
        db::Query q(QStringLiteral("Data_Base"));
        q.sql() = qRelatorioSql();
        q.paramByName(QStringLiteral("data_inicial")).setAsDateTime(DateTime::fromDate(from));
        q.paramByName(QStringLiteral("data_final")).setAsDateTime(DateTime::fromDate(to));
        q.paramByName(QStringLiteral("id_linha_producao")).setAsInteger(line);
        q.paramByName(QStringLiteral("quebrar_almoxarifado")).setAsInteger(breakByWarehouse);
        q.open();
        const QStringList expectedColumns = {
            QStringLiteral("SIF"), QStringLiteral("NOME_USUARIO"), QStringLiteral("DESCRICAO_LINHA"),
            QStringLiteral("DATA_MOVIMENTACAO"), QStringLiteral("DATA_ABATE"), QStringLiteral("ALMOXARIFADO"),
            QStringLiteral("REFERENCIA_RASTREABILIDADE"), QStringLiteral("DESCRICAO"),
            QStringLiteral("RESULTADO_CLASSIFICACAO"), QStringLiteral("TOTAL_CLASSIFICACAO"),
            QStringLiteral("TOTAL_GERAL"), QStringLiteral("CODIGO_SIF"), QStringLiteral("CODIGO_ALMOXARIFADO"),
            QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("ID_LINHA_PRODUCAO"), QStringLiteral("TOTAL_ALMOXARIFADO")};
        QStringList columns;
        for (int i = 0; i < q.fieldCount(); ++i)
            columns << q.field(i).fieldName().toUpper();
        EXPECT_EQ(columns, expectedColumns);

        QStringList out;
        int sum = 0;
        int grand = -1;
        for (q.first(); !q.eof(); q.next()) {
            const auto f = [&](const char* name) -> db::Field& { return q.fieldByName(QString::fromLatin1(name)); };
            const int lineId = int(f("ID_LINHA_PRODUCAO").asInteger());
            const QString sif = f("SIF").asString();
            EXPECT_EQ(sif, lineId == 20
                               ? QStringLiteral("Serviço de Inspeção Federal - SIF 4321           Goiânia - GO")
                               : QStringLiteral("Serviço de Inspeção Federal - SIF 1234           Campo Grande - MS"));
            EXPECT_EQ(f("NOME_USUARIO").asString(), database->paramValue(QStringLiteral("USER NAME")));
            EXPECT_TRUE(f("DESCRICAO_LINHA").asString().startsWith(QStringLiteral(" %1 - ").arg(lineId, 8, 10, QLatin1Char('0'))));
            if (grand < 0)
                grand = int(f("TOTAL_GERAL").asInteger());
            EXPECT_EQ(f("TOTAL_GERAL").asInteger(), grand);
            sum += int(f("TOTAL_CLASSIFICACAO").asInteger());
            out << QStringList{QString::number(lineId), dayOf(f("DATA_MOVIMENTACAO")), dayOf(f("DATA_ABATE")),
                               f("ALMOXARIFADO").isNull() ? QStringLiteral("-") : f("ALMOXARIFADO").asString(),
                               f("REFERENCIA_RASTREABILIDADE").asString(), f("DESCRICAO").asString(),
                               f("RESULTADO_CLASSIFICACAO").asString(), f("TOTAL_CLASSIFICACAO").asString(),
                               f("CODIGO_SIF").asString(), f("CODIGO_ALMOXARIFADO").asString(),
                               f("CODIGO_EMPRESA").asString(), f("TOTAL_ALMOXARIFADO").asString()}
                       .join(QLatin1Char('|'));
        }
        if (!out.isEmpty()) {
            EXPECT_EQ(grand, sum) << "grand total is the sum of the group counts";
        }
        if (grandTotal)
            *grandTotal = out.isEmpty() ? 0 : grand;
        return out;
    }

    // "sequence|sif|warehouse" lines, and the TOTAL column (the same on every row).
    QStringList items(const QString& classification, int reference, const QDate& slaughtered, const QDate& shipped,
                      int warehouse, int line, int* total = nullptr)
    {
        db::Query q(QStringLiteral("Data_Base"));
        q.sql() = qRelatorioItemSql();
        q.paramByName(QStringLiteral("classificacao")).setAsString(classification);
        q.paramByName(QStringLiteral("referencia")).setAsInteger(reference);
        q.paramByName(QStringLiteral("data_abate")).setAsDateTime(DateTime::fromDate(slaughtered));
        q.paramByName(QStringLiteral("data_movimentacao")).setAsDateTime(DateTime::fromDate(shipped));
        q.paramByName(QStringLiteral("CODIGO_ALMOXARIFADO")).setAsInteger(warehouse);
        q.paramByName(QStringLiteral("ID_LINHA_PRODUCAO")).setAsInteger(line);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next()) {
            out << QStringLiteral("%1|%2|%3").arg(q.fieldByName(QStringLiteral("SEQUENCIA")).asString(),
                                                  q.fieldByName(QStringLiteral("CODIGO_SIF")).asString(),
                                                  q.fieldByName(QStringLiteral("CODIGO_ALMOXARIFADO")).asString());
            EXPECT_EQ(q.fieldByName(QStringLiteral("TOTAL")).asInteger(), q.recordCount());
        }
        if (total)
            *total = q.recordCount();
        return out;
    }

    refserver::TestServer server;
    std::unique_ptr<db::Database> database;
    const QString S1 = day(fixture::firstShippingDay());
    const QString S2 = day(fixture::lastShippingDay());
    const QString D0 = day(fixture::slaughterDay());
    const QString D1 = day(fixture::secondSlaughterDay());
};

TEST_F(ShippingMappingQueries, QueriesCarryTheMarkerComment)
{
    EXPECT_TRUE(qLinhaSql().first().startsWith(QStringLiteral("select /*PRG #8183*/")));
    EXPECT_TRUE(qRelatorioItemSql().first().startsWith(QStringLiteral("SELECT /*PRG #8183*/")));
    EXPECT_EQ(qRelatorioSql().join(QLatin1Char('\n')).count(QStringLiteral("/*PRG #8183*/")), 1);
    EXPECT_EQ(qRelatorioSql().join(QLatin1Char('\n')).count(QStringLiteral("UNION ALL")), 7);
}

TEST_F(ShippingMappingQueries, LineSelectorListsActiveLinesOfPermittedCompanies)
{
    // 11 is inactive, 30 belongs to a company this account may not see.
    EXPECT_EQ(lines(), (QStringList{"0|<Todas>", "10|10 - ABATE BOVINOS", "20|20 - QUARTEIO"}));
    connect(true);
    EXPECT_EQ(lines(), (QStringList{"0|<Todas>", "10|10 - ABATE BOVINOS"}));
}

TEST_F(ShippingMappingQueries, MasterForAllLinesCountsEachSideOncePerGroup)
{
    int grand = 0;
    const QStringList rows = master(fixture::firstShippingDay(), fixture::lastShippingDay(), 0, 0, &grand);
    const QString c1 = QStringLiteral("|1234|0|1|"), c2 = QStringLiteral("|4321|0|2|");
    const QStringList expected = {
        // line 10, shipped S1, slaughtered D0: 13 sides.
        "10|" + S1 + "|" + D0 + "|-|3|DIANTEIRO|EX|2" + c1 + "13",           // 101B, 107A (kit)
        "10|" + S1 + "|" + D0 + "|-|1|TRASEIRO|B|1" + c1 + "13",             // 103B: no age class is fine here
        "10|" + S1 + "|" + D0 + "|-|1|TRASEIRO|C|3" + c1 + "13",             // 106A in two warehouses, 106B
        "10|" + S1 + "|" + D0 + "|-|1|TRASEIRO|EX|4" + c1 + "13",            // 101A (00:00:00), 102A (48 m), 107A, 107B
        "10|" + S1 + "|" + D0 + "|-|1|TRASEIRO|EX|1|9999|0|1|13",            // 109A, other origin SIF
        "10|" + S1 + "|" + D0 + "|-|1|TRASEIRO|EX / MATURADO|2" + c1 + "13", // 102B, 104A (no age class)
        "10|" + S2 + "|" + D0 + "|-|1|TRASEIRO|EX|1" + c1 + "1",             // 105A at 23:59:59
        "10|" + S2 + "|" + D1 + "|-|1|TRASEIRO|EX|1" + c1 + "1",             // 101A of the second day
        "11|" + S1 + "|" + D0 + "|-|1|TRASEIRO|EX|1" + c1 + "1",             // inactive line, still reported
        "20|" + S1 + "|" + D0 + "|-|2|PONTA DE AGULHA|EX|1" + c2 + "6",      // 201A
        "20|" + S1 + "|" + D0 + "|-|1|TRASEIRO|D|1" + c2 + "6",              // 206A transfer
        "20|" + S1 + "|" + D0 + "|-|1|TRASEIRO|EX|2" + c2 + "6",             // 203A, 204A transfers
        "20|" + S1 + "|" + D0 + "|-|1|TRASEIRO|EX / MATURADO|1|4321|0|1|6",  // 111A: record of company 1
        "20|" + S1 + "|" + D0 + "|-|1|TRASEIRO|EX / MATURADO|1" + c2 + "6",  // 202A
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(grand, 22);
}

TEST_F(ShippingMappingQueries, MasterBrokenByWarehouseSplitsGroupsAndWarehouseTotals)
{
    const QStringList rows = master(fixture::firstShippingDay(), fixture::firstShippingDay(), 10, 1);
    const QString w1 = QStringLiteral("|1 - CAMARA DE ESTOCAGEM|"), w2 = QStringLiteral("|2 - EXPEDICAO|");
    const QStringList expected = {
        "10|" + S1 + "|" + D0 + w1 + "3|DIANTEIRO|EX|2|1234|1|1|12",
        "10|" + S1 + "|" + D0 + w1 + "1|TRASEIRO|B|1|1234|1|1|12",
        "10|" + S1 + "|" + D0 + w1 + "1|TRASEIRO|C|2|1234|1|1|12",
        "10|" + S1 + "|" + D0 + w1 + "1|TRASEIRO|EX|4|1234|1|1|12",
        "10|" + S1 + "|" + D0 + w1 + "1|TRASEIRO|EX|1|9999|1|1|12",
        "10|" + S1 + "|" + D0 + w1 + "1|TRASEIRO|EX / MATURADO|2|1234|1|1|12",
        "10|" + S1 + "|" + D0 + w2 + "1|TRASEIRO|C|1|1234|2|1|1",
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(ShippingMappingQueries, MasterFiltersLinesCompaniesAndShippingDays)
{
    struct Case {
        const char* what;
        QDate from, to;
        int line;
        bool restricted;
        int rows, grand;
    };
    const QDate s1 = fixture::firstShippingDay(), s2 = fixture::lastShippingDay(), d0 = fixture::slaughterDay();
    const Case cases[] = {
        {"line 20 only", s1, s2, 20, false, 5, 6},
        {"inactive line chosen directly", s1, s2, 11, false, 1, 1},
        {"line of a company not permitted", s1, s2, 30, false, 0, 0},
        {"account limited to company 1", s1, s2, 0, true, 9, 16},
        {"first day only: S2 and the day before are out", s1, s1, 0, false, 12, 20},
        {"last day: 23:59:59 in, next 00:00:00 out", s2, s2, 0, false, 2, 2},
        {"day before: its 23:59:59 box", d0, d0, 0, false, 1, 1},
        {"range after everything", s2.addDays(2), s2.addDays(9), 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connect(c.restricted);
        int grand = -1;
        EXPECT_EQ(master(c.from, c.to, c.line, 0, &grand).size(), c.rows);
        EXPECT_EQ(grand, c.grand);
    }
}

TEST_F(ShippingMappingQueries, DetailListsTheSidesOfOneGroup)
{
    struct Case {
        const char* what;
        QString classification;
        int reference;
        QDate slaughtered, shipped;
        int warehouse, line;
        QStringList expected;
    };
    const QDate s1 = fixture::firstShippingDay(), s2 = fixture::lastShippingDay();
    const QDate d0 = fixture::slaughterDay(), d1 = fixture::secondSlaughterDay();
    const Case cases[] = {
        {"EX of both age ranges, every origin SIF, components of a kit", "EX", 1, d0, s1, 0, 10,
         {"101A|1234|1", "102A|1234|1", "107A|1234|1", "107B|1234|1", "109A|9999|1"}},
        {"kit listed under its other component's cut", "EX", 3, d0, s1, 0, 10, {"101B|1234|1", "107A|1234|1"}},
        {"matured, the side without age class left out", "EX / MATURADO", 1, d0, s1, 0, 10, {"102B|1234|1"}},
        {"other result, once per warehouse", "C", 1, d0, s1, 0, 10, {"106A|1234|1", "106A|1234|2", "106B|1234|1"}},
        {"one warehouse", "C", 1, d0, s1, 2, 10, {"106A|1234|2"}},
        {"other result without age class", "B", 1, d0, s1, 0, 10, {}},
        {"end of the shipping day", "EX", 1, d0, s2, 0, 10, {"105A|1234|1"}},
        {"sequences restart per slaughter day", "EX", 1, d1, s2, 0, 10, {"101A|1234|1"}},
        {"inactive line", "EX", 1, d0, s1, 0, 11, {"110A|1234|1"}},
        {"transfers: a matured side is not listed under EX", "EX", 1, d0, s1, 0, 20, {"203A|4321|1", "204A|4321|1"}},
        {"transfers: record of another company not listed", "EX / MATURADO", 1, d0, s1, 0, 20, {"202A|4321|1"}},
        {"transfers: other result", "D", 1, d0, s1, 0, 20, {"206A|4321|1"}},
        {"chamber opening on line 20", "EX", 2, d0, s1, 0, 20, {"201A|4321|1"}},
        {"empty classification", "", 1, d0, s1, 0, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int total = -1;
        EXPECT_EQ(items(c.classification, c.reference, c.slaughtered, c.shipped, c.warehouse, c.line, &total),
                  c.expected);
        EXPECT_EQ(total, c.expected.size());
    }
}

// The demo generator counts, as it writes, what the report will count; the master query over
// its whole period must agree, group by group.
TEST(ShippingMappingDemoPlant, MasterTotalsMatchWhatTheGeneratorWrote)
{
    refserver::install();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.db"));
    demoplant::DemoSummary summary;
    refserver::createReferenceDatabase(path, QStringLiteral("ROLEPW"), {{QStringLiteral("ALL"), QStringLiteral("PW"), {1, 2, 3}}},
                                       [&](sqlite3* db) { summary = demoplant::writeDemoPlant(db, {7, 1}); });
    for (const char* branch : {"EX / Maturados", "EX / Maturados / Transferencia Rastreada", "EX / PRECOCE",
                                  "EX / PRECOCE / Transferencia Rastreada", "EX", "EX / Transferencia Rastreada",
                                  "DEMAIS", "DEMAIS / Transferencia Rastreada"})
        EXPECT_GT(summary.cases.value(QString::fromUtf8(branch)), 0) << branch;

    db::Database database;
    database.setDatabaseName(QStringLiteral("Demo"));
    database.setParams({QStringLiteral("SERVER NAME=") + path, QStringLiteral("USER NAME=ALL"), QStringLiteral("PASSWORD=PW")});
    database.open();
    db::Query role(QStringLiteral("Demo"));
    role.setSql(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY ROLEPW"));
    role.execSql();

    db::Query q(QStringLiteral("Demo"));
    q.sql() = qRelatorioSql();
    q.paramByName(QStringLiteral("data_inicial")).setAsDateTime(DateTime::fromDate(summary.firstShipping));
    q.paramByName(QStringLiteral("data_final")).setAsDateTime(DateTime::fromDate(summary.lastShipping));
    q.paramByName(QStringLiteral("id_linha_producao")).setAsInteger(0);
    q.paramByName(QStringLiteral("quebrar_almoxarifado")).setAsInteger(1);
    q.open();
    ASSERT_FALSE(q.isEmpty());
    QMap<QString, qint64> byClass;
    for (q.first(); !q.eof(); q.next())
        byClass[q.fieldByName(QStringLiteral("RESULTADO_CLASSIFICACAO")).asString()] +=
            q.fieldByName(QStringLiteral("TOTAL_CLASSIFICACAO")).asInteger();
    q.first();
    EXPECT_EQ(q.fieldByName(QStringLiteral("TOTAL_GERAL")).asInteger(), summary.shippedSides());
    EXPECT_EQ(byClass, summary.shippedSidesByClassification);
}

} // namespace
