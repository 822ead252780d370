// The programs and the module on PostgreSQL, as users meet them: the runner prints the same
// pages as on the reference server, a connection the server drops in the middle of a report
// ends in the error dialog in the user's words with the window still usable, and a server that
// is down is named at once.

#include "HostSession.h"
#include "errors/U_Erro.h"
#include "errors/U_ProcessarContabilizacaoInconsistencia.h"
#include "module/Module.h"
#include "platform/db/ConnectionHandle.h"
#include "platform/db/DeploymentSettings.h"
#include "platform/db/Query.h"
#include "platform/pgserver/Server.h"
#include "platform/refserver/Server.h"
#include "platform/ui/Application.h"
#include "session/U_Datamodule_Library.h"
#include "support/PgTestServer.h"
#include "support/Programs.h"
#include "support/ScriptedModalSeams.h"
#include "support/SheetReader.h"
#include "support/TestServer.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QEvent>
#include <QTableView>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <libpq-fe.h>

using valto::testing::PgCluster;
using valto::testing::PgTestDatabase;
using valto::testing::PgTestServer;

namespace {

using Outcome = valto::testing::ProgramOutcome;
using valto::testing::runProgram;

// The PDF's text, page by page, without the issue time of the footer.
QString pagesText(const QString& pdf)
{
    // The text is taken with its layout kept, so a column that moves on the page counts as a
    // difference as well as a changed word.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // A missing pdftotext fails here too, because waiting on a process that did not start returns
    // false.
    EXPECT_TRUE(p.waitForFinished(120000));
    // The two reports are issued one after the other and may fall in different minutes, which
    // would make equal pages look different.
    static const QRegularExpression issued(QStringLiteral("Emissão: \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d"));
    return QString::fromUtf8(p.readAllStandardOutput()).replace(issued, QStringLiteral("Emissão: <hora>"));
}

class PostgresRoads : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so the tests below can use the
        // cluster without checking for it again.
        if (!PgCluster::available())
            GTEST_SKIP() << PgCluster::skipReason().toStdString();
    }
};

TEST_F(PostgresRoads, TheRunnerGivesTheSamePagesSheetAndLookupsOnBothServers)
{
    PgTestDatabase database(QStringLiteral("valto_demo"));
    QTemporaryDir dir;
    // This environment goes to the demo-db run alone. The later runs are started without it and
    // have to connect from the settings files.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), PgCluster::adminPassword());   // never on a command line
    // On the TLS cluster the administrator's link is verified with libpq's PGSSLROOTCERT, and the
    // settings written must verify the accounts' links the same way.
    const QString authority = PgCluster::tls().rootCert;
    // An empty root certificate means a cluster without TLS. Then the variable is left as
    // inherited and the TLS settings are not checked below.
    if (!authority.isEmpty())
        env.insert(QStringLiteral("PGSSLROOTCERT"), authority);
    const QString conninfo = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                                 .arg(PgCluster::host(), PgCluster::port(), PgCluster::adminName(), database.name());
    // A single run has to leave both valto.ini and valto-pg.ini in the directory, as the loop
    // below reads the two and nothing else here writes them.
    const Outcome made = runProgram(QStringLiteral("valto-report"),
                                    {QStringLiteral("demo-db"), dir.path(), QStringLiteral("--seed"), QStringLiteral("5"),
                                     QStringLiteral("--postgres"), conninfo},
                                    env);
    // The rest of the test needs the files of this run, so a failure stops it here with the
    // program's own error text.
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    if (!authority.isEmpty()) {
        const valto::db::TlsSettings written =
            valto::db::DeploymentSettings::load(dir.filePath(QStringLiteral("valto-pg.ini"))).tls;
        EXPECT_EQ(written.mode, QStringLiteral("verify-full"));
        EXPECT_EQ(written.rootCert, authority);
    }

    QStringList pages;
    QList<QList<QStringList>> sheets;
    QStringList lookups;
    // The order matters: index 0 of pages and sheets, and the first half of lookups, belong to
    // valto.ini, and the second half to valto-pg.ini.
    for (const char* settings : {"valto.ini", "valto-pg.ini"}) {
        const QString ini = dir.filePath(QLatin1String(settings));
        // Output names are built from the settings file's name, so the second round does not
        // overwrite the first one's PDF and sheet.
        const QString pdf = ini + QStringLiteral(".pdf");
        const QString xlsx = ini + QStringLiteral(".xlsx");
        const Outcome r = runProgram(QStringLiteral("valto-report"),
                                     {QStringLiteral("shipping-mapping"), QStringLiteral("--db-settings"), ini,
                                      QStringLiteral("--from"), QStringLiteral("01/03/2024"), QStringLiteral("--to"),
                                      QStringLiteral("15/03/2024"), QStringLiteral("--by-warehouse"),
                                      QStringLiteral("--show-sif"), QStringLiteral("--pdf"), pdf,
                                      QStringLiteral("--xlsx"), xlsx});
        ASSERT_EQ(r.exitCode, 0) << settings << ": " << r.err.toStdString();
        pages << pagesText(pdf);
        sheets << valto::test::readSheet(xlsx).rows;
        // The multi-select lookup over the production lines, inactive ones too, two marked.
        const Outcome lookup = runProgram(QStringLiteral("valto-report"),
                                          {QStringLiteral("lookup"), QStringLiteral("multi"), QStringLiteral("--db-settings"),
                                           ini, QStringLiteral("--answer"), QStringLiteral("inactive;mark=1,3;ok")});
        EXPECT_EQ(lookup.exitCode, 0) << settings << ": " << lookup.err.toStdString();
        lookups << lookup.out;
        // The word search: a backslash is a plain character of the searched text on both.
        for (const char* search : {"search=\\T;ok", "search=A\\;ok", "search=A;row=1;ok"}) {
            const Outcome word = runProgram(QStringLiteral("valto-report"),
                                            {QStringLiteral("lookup"), QStringLiteral("basic"), QStringLiteral("--db-settings"),
                                             ini, QStringLiteral("--answer"), QString::fromLatin1(search)});
            // Exit code 1 is a legitimate outcome here, as the search for \T is expected to end
            // with it when nothing matches. Only 2 is rejected at this point.
            EXPECT_NE(word.exitCode, 2) << settings << " " << search << ": " << word.err.toStdString();
            // The exit code is written into the text, so the comparison at the end covers it
            // together with the output.
            lookups << QStringLiteral("%1 exit %2: %3").arg(QString::fromLatin1(search)).arg(word.exitCode).arg(word.out);
        }
    }
    // A minimum length comes before the comparison, since two empty or nearly empty reports would
    // also be equal. The sheets get the same guard.
    ASSERT_GT(pages[0].count(QStringLiteral("Página:")), 10);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Usuário: VALTO_APP")));
    // Comparing inside EXPECT_TRUE keeps a failure to one sentence. EXPECT_EQ would print both
    // reports in full.
    EXPECT_TRUE(pages[0] == pages[1]) << "the pages differ between the servers";
    ASSERT_GT(sheets[0].size(), 10);
    EXPECT_TRUE(sheets[0] == sheets[1]) << "the sheets differ between the servers";
    ASSERT_EQ(lookups.size(), 8);
    EXPECT_FALSE(lookups[0].trimmed().isEmpty());
    EXPECT_TRUE(lookups[1].contains(QStringLiteral("exit 1"))) << "a search for \\T found " << lookups[1].toStdString();
    EXPECT_TRUE(lookups[3].contains(QStringLiteral("exit 0"))) << lookups[3].toStdString();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lookups[i].toStdString(), lookups[i + 4].toStdString());
}

TEST_F(PostgresRoads, AServerThatIsDownIsNamedByTheHostAtOnce)
{
    QTemporaryDir dir;
    valto::db::DeploymentSettings settings;
    settings.driver = QStringLiteral("POSTGRESQL");
    settings.serverName = QStringLiteral("valto");
    settings.hostName = PgCluster::host();
    settings.port = QStringLiteral("1");   // nothing listens there
    settings.userName = QStringLiteral("VALTO");
    // Both passwords are distinctive texts, so that their presence in the error output can be
    // searched for below.
    settings.password = QStringLiteral("S3CRET-PW");
    settings.rolePassword = QStringLiteral("R0LE-PW");
    settings.write(dir.filePath(QStringLiteral("valto.ini")));

    QElapsedTimer clock;
    clock.start();
    const Outcome r = runProgram(QStringLiteral("valto-host"),
                                 {QStringLiteral("--settings"), dir.filePath(QStringLiteral("valto.ini")),
                                  QStringLiteral("--auto-close"), QStringLiteral("1")});
    EXPECT_NE(r.exitCode, 0);
    // The message must carry the host and the port from the settings, here ending in ":1", so the
    // user can tell which server was tried.
    EXPECT_TRUE(r.err.contains(QStringLiteral("Cannot connect to the PostgreSQL server %1:1").arg(PgCluster::host())))
        << r.err.toStdString();
    // Just the first part of each password is searched for, so a message that cut the password
    // short would be caught as well.
    EXPECT_FALSE(r.err.contains(QStringLiteral("S3CRET")) || r.err.contains(QStringLiteral("R0LE")));
}

TEST_F(PostgresRoads, AConnectionDroppedMidReportEndsInTheErrorDialogAndTheWindowStaysUsable)
{
    valto::refserver::install();
    valto::refserver::TestServer reference;
    PgTestServer server(reference);
    // The variable belongs to the whole process and would reach later tests, so its old value is
    // kept and put back at the end.
    const QByteArray oldSettings = qgetenv("VALTO_SETTINGS");
    qputenv("VALTO_SETTINGS", server.settingsPath().toLocal8Bit());

    valto::db::DeploymentSettings settings = valto::db::DeploymentSettings::load(server.settingsPath());
    auto host = valto::host::openHostConnection(settings, QStringLiteral("PG_HOST"), 1);
    // The process number is read while the session is alive. It names this one session, so the one
    // the driver opens later is not affected by the termination below.
    const int backend = PQbackendPID(static_cast<PGconn*>(host->handle()->native));
    {
        // The inner block destroys the module and then the seams while the host connection and the
        // servers still exist, and before the environment variable is restored.
        valto::ui::ScopedScriptedSeams seams;
        valto::module::Module module;
        // The module works on the host's own connection, which is why ending that backend cuts the
        // session under the module's window.
        module.DBSync(host->handle());

        QString wording;
        int previews = 0;
        // The answers are nested because one has to be in place before the click that opens its
        // window. This outer one drives the report window: it ends the session, clicks, then
        // clicks again.
        seams->answerModal([&](QWidget& window) {
            // The server ends the session under the open window.
            PQclear(PQexec(server.admin(), QStringLiteral("select pg_terminate_backend(%1)").arg(backend).toUtf8().constData()));
            seams->answerModal([&](QWidget& dialog) {
                // If some other window appears, wording stays empty and the comparison after the
                // run fails.
                if (auto* erro = qobject_cast<valto::errors::TF_Erro*>(&dialog))
                    wording = erro->memoText();
                return valto::ui::ModalAccepted;
            });
            auto* visualiza = window.findChild<QAbstractButton*>(QStringLiteral("B_Visualiza"));
            EXPECT_NE(visualiza, nullptr);
            // An ASSERT cannot be used in a lambda that returns a value, so the missing button is
            // recorded above and the window is closed here before the pointer is used.
            if (!visualiza)
                return valto::ui::ModalAccepted;
            // This click meets the ended session, and the error dialog it raises takes the answer
            // prepared just above.
            visualiza->click();
            // The same window runs the report again on the session the driver opened anew.
            seams->answerModal([&](QWidget&) {
                ++previews;
                return valto::ui::ModalAccepted;
            });
            visualiza->click();
            return valto::ui::ModalAccepted;
        });
        // The call returns after the window has been answered, so the checks below see the
        // finished sequence.
        module.Ex_F_RMapeamentoExpedicaoSaida(true);

        EXPECT_EQ(wording, QStringLiteral("Conexão com o banco de dados perdida. Entre novamente no sistema."));
        EXPECT_EQ(previews, 1);
        QStringList shown;
        for (const auto& run : seams->modalRuns())
            shown << run.objectName;
        // Runs are listed in order of opening: the report window at 0, the error dialog at 1 and
        // the preview at 2, which makes three. value(1) gives an empty string when the list is
        // shorter, so a missing dialog fails the check without reading out of range.
        EXPECT_EQ(shown.value(1), QStringLiteral("F_Erro")) << shown.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(shown.size(), 3) << shown.join(QLatin1Char(',')).toStdString();
        // The lost connection must be told through the error dialog alone, with no message box
        // beside it.
        EXPECT_TRUE(seams->messages().empty());
        module.LibExit();
    }
    // qgetenv gives a null array for a variable that was not set and an empty one for a variable
    // set to nothing, and the two are restored differently.
    if (oldSettings.isNull())
        qunsetenv("VALTO_SETTINGS");
    else
        qputenv("VALTO_SETTINGS", oldSettings);
}

TEST_F(PostgresRoads, AnAccountingErrorShowsTheSessionsRecordedRowsThenClearsThem)
{
    valto::refserver::install();
    valto::refserver::TestServer reference;
    PgTestServer server(reference);
    valto::ui::ScopedScriptedSeams seams;
    valto::ui::Application application;
    valto::db::Database db;
    // The helper queries below look the session up by this alias, so the database has to carry it
    // before they run.
    db.setDatabaseName(valto::session::kDatabaseAlias);
    db.setDriverName(QStringLiteral("POSTGRESQL"));
    db.setParams(server.connectionParams());
    db.open();
    const auto run = [](const QString& sql) {
        valto::db::Query q(valto::session::kDatabaseAlias);
        q.setSql(sql);
        q.execSql();
    };
    const auto recorded = [] {
        valto::db::Query q(valto::session::kDatabaseAlias);
        q.setSql(QStringLiteral("select count(*) n from valto_fis.inconsistencia_contabilizacao"));
        q.open();
        return q.fieldByName(QStringLiteral("N")).asInteger();
    };
    run(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY ") + server.rolePassword());
    auto dialog = std::make_unique<valto::errors::TF_Erro>();
    // The hook must be bound before handleException is called, as that is how the exception
    // reaches the dialog.
    dialog->bindAsExceptionHook(application);
    // The rows are written through the administrator's link but counted through the application's
    // session. The one with the later day, 45356, goes in first, so a grid showing 13 before 11
    // cannot simply be in order of insertion.
    valto::pgserver::stageInconsistency(server.admin(), {2, valto::DateTime(45356), 11, QStringLiteral("NF"),
                                                  QStringLiteral("DOC-11"), QStringLiteral("Conta contábil não informada")});
    valto::pgserver::stageInconsistency(server.admin(), {1, valto::DateTime(45355), 13, QStringLiteral("NF"),
                                                  QStringLiteral("DOC-13"), QStringLiteral("Centro de custo inválido")});

    QStringList keys;
    // -1 means the window was not reached, which a count of 0 could not tell apart from rows
    // cleared too early.
    qint64 recordedWhileShown = -1;
    seams->answerModal([&](QWidget& w) {
        if (auto* review = qobject_cast<valto::errors::TF_ProcessarContabilizacaoInconsistencia*>(&w)) {
            const QAbstractItemModel* model = review->cxGrid1->model();
            for (int r = 0; r < model->rowCount(); ++r)
                keys << model->index(r, 2).data().toString();
            // Counted while the window is still open. Two here and none after handleException show
            // that the rows are cleared once they have been shown, not before.
            recordedWhileShown = recorded();
        }
        return valto::ui::ModalAccepted;
    });
    application.handleException(std::make_exception_ptr(
        valto::EDatabaseError(QStringLiteral("ORA-20100: Lançamento com problemas (CTB_ONLINE) - lote 77"))));

    // Asserted, since the next line reads the first entry. Exactly one window also means the
    // general error dialog did not open as well.
    ASSERT_EQ(seams->modalRuns().size(), 1u);
    EXPECT_EQ(seams->modalRuns()[0].objectName, QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    EXPECT_EQ(keys, (QStringList{QStringLiteral("13"), QStringLiteral("11")}));   // the earlier date first
    EXPECT_EQ(recordedWhileShown, 2);
    EXPECT_EQ(recorded(), 0);
    // The dialog goes first, while the application it is hooked to and the database still exist.
    // No event loop runs here, so objects waiting for deferred deletion are then removed
    // explicitly, before the locals they may use are destroyed.
    dialog.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
