// A report run reads the plant as it stood when the run began, on both servers: shipments
// committed by another session while the run pages on change none of its pages, and a line
// that appears meanwhile does not stop it.

#include "platform/core/DateTime.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Sqlite.h"
#include "platform/pgserver/Server.h"
#include "platform/refserver/Server.h"
#include "platform/report/Generator.h"
#include "platform/ui/Application.h"
#include "reports/shipping_mapping/U_RMapeamentoExpedicaoSaida.h"
#include "session/U_Datamodule_Library.h"
#include "support/FixturePlant.h"
#include "support/PgTestServer.h"
#include "support/ScriptedModalSeams.h"
#include "support/TestServer.h"

#include <QToolButton>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <functional>

using namespace valto;
using valto::testing::PgCluster;
using valto::testing::PgTestServer;
namespace fixture = valto::refserver::fixture;

namespace {

// Writes on a server as its administrator, in its own session.
struct Admin {
    // Runs one statement on the administrator's connection. No BEGIN is sent through it, so each
    // INSERT stands committed when the call returns.
    std::function<void(const QString&)> exec;
    // Spells a table's full name the server's way: valto_pcp and quarteio give valto_pcp__quarteio
    // on SQLite and valto_pcp.quarteio on PostgreSQL.
    std::function<QString(const char* schema, const char* table)> table;
    // Gives a moment as an SQL literal to be spliced into a statement: a plain number of days on
    // SQLite, timestamp '...' on PostgreSQL.
    std::function<QString(const QDateTime&)> date;
};

// The exec function keeps a reference to the server, so the Admin must not outlive it.
Admin sqliteAdmin(refserver::TestServer& server)
{
    // Dates go in as fixed-point days with ten decimals; a step of 1e-10 day is under 10
    // microseconds, so midnight and noon are not blurred.
    return {[&server](const QString& sql) { db::sqlite::exec(server.admin(), sql); },
            [](const char* schema, const char* table) { return QStringLiteral("%1__%2").arg(schema, table); },
            [](const QDateTime& d) { return QString::number(DateTime::fromQDateTime(d).days(), 'f', 10); }};
}

Admin postgresAdmin(PgTestServer& server)
{
    return {[&server](const QString& sql) {
                PGresult* r = PQexec(server.admin(), sql.toUtf8().constData());
                // COMMAND_OK is the status of a statement that returns no rows, so this function
                // suits INSERT and the like; a SELECT would count as failed.
                const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
                // Freed before the assertion, which returns from the lambda on failure and would
                // leak the result. The message below comes from the connection, so it is still
                // there.
                PQclear(r);
                ASSERT_TRUE(ok) << PQerrorMessage(server.admin());
            },
            [](const char* schema, const char* table) { return QStringLiteral("%1.%2").arg(schema, table); },
            [](const QDateTime& d) {
                return QStringLiteral("timestamp '%1'").arg(d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            }};
}

// A new line of company 1 and a side "EX" shipped from it on the run's last day, committed at
// once: every table the report walks gets a row.
void shipOnANewLine(const Admin& a)
{
    // The key 9001 ties the rows below together: slaughter record, order item and entry lot all
    // carry it.
    const QDateTime slaughtered(fixture::slaughterDay(), QTime(0, 0));
    const QDateTime shipped(fixture::lastShippingDay(), QTime(12, 0));
    a.exec(QStringLiteral("INSERT INTO %1 (id_linha_producao, descricao, codigo_empresa, ativa) VALUES (40, 'LINHA NOVA', 1, 1)")
               .arg(a.table("valto_pcp", "linha_producao")));
    // Sequence 901 with banda 1 is what the test looks for in the pages as "901A".
    a.exec(QStringLiteral("INSERT INTO %1 (id_registro_abate, codigo_empresa, data_abate, sequencia_abate, id_idade) "
                          "VALUES (9001, 1, %2, 901, 1)")
               .arg(a.table("valto_pec", "registro_abate"), a.date(slaughtered)));
    a.exec(QStringLiteral("INSERT INTO %1 (id_historico_abertura_camara, id_registro_abate, banda, resultado_classificacao) "
                          "VALUES (2, 9001, 1, 'EX')")
               .arg(a.table("valto_pec", "historico_abertura_camara_item")));
    a.exec(QStringLiteral("INSERT INTO %1 (id_item_pedido_lote, numero_pedido, data_movimentacao) VALUES (9001, 9001, %2)")
               .arg(a.table("valto_ven", "item_pedido_lote"), a.date(shipped)));
    a.exec(QStringLiteral("INSERT INTO %1 (id_lote_entrada, numero_caixa, sequencial_produto, codigo_sif, codigo_almoxarifado, "
                          "id_item_pedido_lote, id_item_recepcao_produto) VALUES (9001, 9001, 1000, 1234, 1, 9001, NULL)")
               .arg(a.table("valto_pcp", "lote_entrada")));
    a.exec(QStringLiteral("INSERT INTO %1 (id_quarteio, id_registro_abate, banda, id_lote_entrada, id_linha_producao) "
                          "VALUES (9001, 9001, 1, 9001, 40)")
               .arg(a.table("valto_pcp", "quarteio")));
}

class RunSnapshot : public ::testing::Test {
protected:
    void SetUp() override
    {
        refserver::install();
        // A skip in SetUp keeps the test body from running, so without a cluster the reference
        // server's half is left out as well.
        if (!PgCluster::available())
            GTEST_SKIP() << PgCluster::skipReason().toStdString();
    }

    // Every page's texts of one preview run on the module's connection to the server; `midRun`
    // runs once the first page is made.
    QStringList preview(const QString& driver, const QStringList& params, const QString& rolePassword,
                        const std::function<void()>& midRun, bool* oneSnapshot = nullptr)
    {
        // The queries below and the form reach this connection by its alias, so it must be named
        // and open before they are made, and it outlives the form.
        db::Database database;
        database.setDatabaseName(session::kDatabaseAlias);
        database.setDriverName(driver);
        database.setParams(params);
        database.open();
        // Both drivers get the same three statements in Oracle's spelling. Company 1 is the one
        // shipOnANewLine writes for, so the new shipment falls within what the run may report.
        for (const QString& sql : {QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY ") + rolePassword,
                                   QStringLiteral("BEGIN VALTO.SET_NLS_PARAMETERS; END;"),
                                   QStringLiteral("BEGIN VALTO.PKG_VALTO.SET_EMPRESA(1); END;")}) {
            db::Query q(session::kDatabaseAlias);
            q.setSql(sql);
            q.execSql();
        }
        ui::ScopedScriptedSeams seams;
        ui::Application app;
        QStringList errors;
        // Errors raised while the form works are gathered here and checked after the click, so
        // they fail the test with their messages.
        app.setExceptionHook([&](const Exception& e) { errors << e.message(); });
        auto* w = framework::TF_Print_Form5::create<shipping_mapping::TF_RMapeamentoExpedicaoSaida>();
        app.adopt(w);
        w->logoSource = [] { return std::optional<QImage>(); };
        QStringList texts;
        // Receives the report while the click is being handled, so the locals it captures are
        // still alive. Making the pages here lets the test stop between the first and the rest.
        w->previewRoute = [&](report::Report& r) {
            report::Generator::Options options;
            // A fixed clock keeps the time of the run from making the texts of two runs differ.
            options.clock = [] { return QDateTime(QDate(2024, 3, 7), QTime(9, 0)); };
            report::Generator g(r, options);
            g.nextPage();
            if (midRun) {
                // The run's later days are still unread.
                ASSERT_EQ(w->run()->figures().piecesRead, 1);
                midRun();
            }
            // Finishes the pages after the first; the texts are then collected from the whole
            // document, first page included.
            g.run();
            for (int i = 0; i < g.document()->pageCount(); ++i)
                texts << g.document()->page(i)->texts();
        };
        w->show();
        w->dtDataInicio->setDate(fixture::firstShippingDay());
        w->dtDataFim->setDate(fixture::lastShippingDay());
        w->B_Visualiza->click();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        // Must be read before the form is deleted, since the run's record belongs to it.
        if (oneSnapshot)
            *oneSnapshot = w->lastRun().oneSnapshot;
        delete w;
        return texts;
    }

    // Three runs over one server: the first gives the expected texts, the second has the shipment
    // committed after its first page and must match, the third begins after the commit and must
    // show it.
    void commitDuringARun(const QString& driver, const QStringList& params, const QString& rolePassword,
                          const Admin& admin)
    {
        const QStringList before = preview(driver, params, rolePassword, {});
        // Two empty lists would compare equal and prove nothing, hence this check.
        ASSERT_FALSE(before.isEmpty());
        // The mark must be missing from the fixture's own data, or finding it in the last run
        // would say nothing about the commit.
        ASSERT_FALSE(before.contains(QStringLiteral("901A")));
        bool oneSnapshot = false;
        const QStringList during = preview(driver, params, rolePassword, [&] { shipOnANewLine(admin); }, &oneSnapshot);
        EXPECT_TRUE(oneSnapshot);
        EXPECT_EQ(during, before);
        // The shipment was committed: the next run reports it.
        const QStringList after = preview(driver, params, rolePassword, {});
        EXPECT_TRUE(after.contains(QStringLiteral("901A")));
        // The list is searched for a whole equal text, not a part of one, so the leading space and
        // the zeros count.
        EXPECT_TRUE(after.contains(QStringLiteral(" 00000040 - LINHA NOVA")));
    }
};

TEST_F(RunSnapshot, ShipmentsCommittedWhileARunPagesOnChangeNoneOfItsPages)
{
    {
        refserver::TestServer reference;
        commitDuringARun(QStringLiteral("ORACLE"), reference.connectionParams(), reference.rolePassword(),
                         sqliteAdmin(reference));
    }
    // Declared before the PostgreSQL server that is built from it, so it is also destroyed after
    // it.
    refserver::TestServer source;
    PgTestServer postgres(source);
    commitDuringARun(QStringLiteral("POSTGRESQL"), postgres.connectionParams(), postgres.rolePassword(),
                     postgresAdmin(postgres));
}

} // namespace
