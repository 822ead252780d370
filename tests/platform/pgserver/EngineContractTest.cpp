// The module's own Oracle statements, through the engine's PostgreSQL driver and dialect, on a
// server database made by createPlantDatabase: the handshake, the session packages and rows,
// the error wording and the accounting inconsistencies.

#include "errors/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/core/Exception.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/pgserver/Server.h"
#include "platform/refserver/Server.h"
#include "support/PgCluster.h"
#include "support/TestServer.h"

#include <QCoreApplication>
#include <QUuid>
#include <gtest/gtest.h>

using namespace valto;

namespace {

// Runs the module's Oracle-style statements through the engine's Query and Database classes
// against a PostgreSQL plant that each test builds and drops for itself. SetUp copies a reference
// database into a new server database and leaves two connections open: a raw administrator one,
// and the account's own through the driver. The helpers make a new Query per statement, but all go
// through that one account connection, so the role, the company and session rows set by one
// statement are still there for the next. Each test starts without the role and has to enable it
// before reading plant data.
class EngineContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!valto::testing::PgCluster::available())
            GTEST_SKIP() << qPrintable(valto::testing::PgCluster::skipReason());
        cluster = *pgserver::ClusterAccess::fromEnvironment();
        refserver::install();   // the server declares its schemas to the drivers
        // Login roles belong to the whole cluster, so the account needs a unique name as much as
        // the database does. A suffix of 0a1b2c3d4e gives valto_eng_0a1b2c3d4e and
        // E0A1B2C3D4E_VALTO.
        const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(10);
        database = QStringLiteral("valto_eng_%1").arg(suffix);
        account = QStringLiteral("E%1_VALTO").arg(suffix).toUpper();
        // Needed only while the plant is copied from it; it goes at the end of SetUp.
        refserver::TestServer source;
        admin = pgserver::createPlantDatabase(cluster, database, rolePassword, {{account, password, {1, 2}}},
                                              source.admin());
        db.setDatabaseName(QStringLiteral("Pg_Contract"));
        db.setDriverName(QStringLiteral("POSTGRESQL"));
        db.setParams(valto::testing::PgCluster::connectionParams(database, account, password));
        db.open();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown after a skipped SetUp too, and then there is no administrator
        // connection and nothing to drop.
        if (!admin)
            return;
        // The order matters: the account's session ends before its login role is dropped, and the
        // administrator's connection, which drops the role, is released before the database goes,
        // since PostgreSQL refuses a plain drop while sessions are connected.
        db.close();
        pgserver::dropAccount(admin.get(), account);
        admin.reset();
        pgserver::dropDatabase(cluster, database);
    }

    static void bind(db::Query& q, const QVariant& param)
    {
        // Handles one parameter at most. An invalid QVariant, the helpers' default, leaves the
        // query's parameters untouched, so statements without any can pass through here; an
        // integer such as 2 is bound as the float 2.0.
        if (param.typeId() == QMetaType::QString)
            q.param(0).setAsString(param.toString());
        else if (param.isValid())
            q.param(0).setAsFloat(param.toDouble());
    }
    QString scalar(const QString& sql, const QVariant& param = {})
    {
        db::Query q(db.databaseName());
        q.setSql(sql);
        bind(q, param);
        q.open();
        // NULL gets its own marker so that a comparison can tell it from an empty string.
        return q.field(0).isNull() ? QStringLiteral("<null>") : q.field(0).asString();
    }
    void exec(const QString& sql, const QVariant& param = {})
    {
        db::Query q(db.databaseName());
        q.setSql(sql);
        bind(q, param);
        q.execSql();
    }

    pgserver::ClusterAccess cluster;
    QString database, account;
    QString password = refserver::generatePassword(16);
    QString rolePassword = refserver::generatePassword(29);
    pgserver::Connection admin;
    db::Database db;
};

TEST_F(EngineContract, HandshakeSessionPackagesAndWording)
{
    // The same count succeeds two lines below, so the refusal comes from the missing role and not
    // from the statement.
    EXPECT_THROW(scalar(QStringLiteral("select count(*) from valto_pcp.linha_producao")), EDatabaseError);
    exec(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY ") + rolePassword);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from valto_pcp.linha_producao")), QStringLiteral("4"));
    EXPECT_EQ(scalar(QStringLiteral("select USER from dual")), account);
    exec(QStringLiteral("BEGIN VALTO.SET_NLS_PARAMETERS; END;"));
    exec(QStringLiteral("BEGIN VALTO.PKG_VALTO.SET_EMPRESA(:empresa); END;"), 2);
    EXPECT_EQ(scalar(QStringLiteral("select VALTO.PKG_VALTO.Get_Empresa EMPRESA from dual")), QStringLiteral("2"));
    // This 2 is the number of companies granted in SetUp (1 and 2), not the company selected
    // above.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from valto.empresas_permitidas")), QStringLiteral("2"));
    // The input is PostgreSQL's English wording, bound as a parameter so its double quotes need no
    // escaping.
    EXPECT_EQ(scalar(QStringLiteral("select valto.pkg_erro.mensagem_erro(:1) mensagem from dual"),
                     QStringLiteral("relation \"x\" does not exist")),
              QStringLiteral("Tabela ou visão inexistente."));
    exec(QStringLiteral("insert into valto.valto_session (name, c_value, n_value) values ('A', 'B', 1)"));
    EXPECT_EQ(scalar(QStringLiteral("select c_value from valto.valto_session where name = 'A'")), QStringLiteral("B"));
    EXPECT_FALSE(scalar(QStringLiteral("select SYSDATE from dual")).isEmpty());
}

TEST_F(EngineContract, InconsistencyBlocksRecordAndClearTheSessionsRows)
{
    // The half past eight matters: it is a fraction of about 0.354 of a day, which the DATA
    // comparison below would miss if only the date were kept.
    const DateTime day = DateTime::fromQDateTime(QDateTime(QDate(2024, 3, 5), QTime(8, 30)));
    pgserver::stageInconsistency(admin.get(), {1, day, 10, QStringLiteral("NF"), QStringLiteral("1"), QStringLiteral("Conta inexistente")});
    // 300 characters, more than the 250 that the recorded description is expected to keep.
    pgserver::stageInconsistency(admin.get(), {1, day, 11, QStringLiteral("CTE"), QStringLiteral("2"), QString(300, QLatin1Char('x'))});
    // Recording copies plant data: the role's right.
    EXPECT_THROW(exec(errors::recordInconsistenciesBlock()), EDatabaseError);
    // Here the password travels as a bound parameter; the handshake test puts it in the
    // statement's text, so both forms are covered.
    exec(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY :role_password"), rolePassword);
    exec(errors::recordInconsistenciesBlock());

    db::Query q(db.databaseName());
    q.sql() = errors::inconsistencyStatement();
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    // The row staged second is read first: the order is the statement's, not that of staging. The
    // long description checked below belongs to this row.
    EXPECT_EQ(q.fieldByName(QStringLiteral("ESPECIE")).asString(), QStringLiteral("CTE"));
    EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("DATA")).asDateTime().days(), day.days());
    EXPECT_EQ(q.fieldByName(QStringLiteral("DESCRICAO")).asString().size(), 250);
    q.close();

    exec(errors::clearInconsistenciesBlock());
    // The role is still enabled in this session, so the zero comes from the clearing block and not
    // from a missing role.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from valto_fis.inconsistencia_contabilizacao")), QStringLiteral("0"));
}

} // namespace
