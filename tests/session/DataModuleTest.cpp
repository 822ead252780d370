/*
 * Drives the data module and the session lookups against a throwaway reference database, covering
 * the module's own connection, a connection taken over from a host, and the failures of both. A
 * ReferenceFixture is built before the module because it writes the settings file and points
 * VALTO_SETTINGS at it, and the module takes its parameters from there when created. The lookups
 * get no module as argument: they find the connection by its database name, and the first one to
 * run opens it. Parameters therefore have to be changed between creating the module and the first
 * lookup. The grid translation test needs no database and works on a file beside the executable.
 */
#include "session/U_Datamodule_Library.h"

#include "platform/core/Exception.h"
#include "support/ScriptedModalSeams.h"
#include "session/ReferenceFixture.h"
#include "session/SessionLookups.h"
#include "platform/gridpack/GridPack.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

using valto::session::TDataModule_Library;
using valto::testing::ReferenceFixture;
namespace session = valto::session;

namespace {

// Old lines are removed before the new one is added because a lookup by name takes the first
// match. With the built-in DEFAULT COMPANY=1 left in place, an appended DEFAULT COMPANY=2 would
// never be read.
QStringList withDefaultCompany(QStringList params, const QString& value)
{
    params.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("DEFAULT COMPANY=")); });
    params << QStringLiteral("DEFAULT COMPANY=") + value;
    return params;
}

} // namespace

TEST(DataModule, BuiltInParametersTakeDeploymentValuesAndTouchNoDatabase)
{
    ReferenceFixture server;
    TDataModule_Library dm;
    EXPECT_FALSE(dm.Database1.connected());
    EXPECT_EQ(dm.Database1.databaseName(), "Data_Base");
    const QStringList p = dm.Database1.params();
    // The count covers the complete built-in list, so adding or dropping a parameter has to be
    // reflected here. The checks on first and last also fix the order at both ends.
    EXPECT_EQ(p.size(), 21);
    EXPECT_EQ(p.first(), "SERVER NAME=" + server.databasePath);
    EXPECT_TRUE(p.contains("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"));
    EXPECT_TRUE(p.contains("SCHEMA CACHE DIR="));
    EXPECT_TRUE(p.contains("USER NAME=" + server.userName));
    EXPECT_EQ(p.last(), "DEFAULT COMPANY=1");
    EXPECT_EQ(dm.siLangDispatcher_Main.activeLanguage(), 1);
    // Creating the module also makes its own dispatcher the one that current() returns.
    EXPECT_EQ(valto::ui::LanguageDispatcher::current(), &dm.siLangDispatcher_Main);
}

TEST(DataModule, OwnConnectionRunsTheHandshakeOnceWithTheDefaultCompany)
{
    ReferenceFixture server;
    struct Case {
        QString defaultCompany;
        int expected;
    };
    // The values abc and the empty string are not numbers, so the handshake falls back to company
    // 1. The expected companies stay within 1 and 2, the ones the fixture's account sees.
    const Case cases[] = {{"1", 1}, {"2", 2}, {"abc", 1}, {"", 1}};
    for (const Case& c : cases) {
        TDataModule_Library dm;
        dm.Database1.setParams(withDefaultCompany(dm.Database1.params(), c.defaultCompany));
        // The first query connects; the role is needed to read the company table at all.
        EXPECT_EQ(session::EmpresaAtual(), c.expected) << c.defaultCompany.toStdString();
        EXPECT_TRUE(dm.Database1.connected());
        EXPECT_FALSE(session::NomeEmpresa(c.expected).isEmpty());
        // A second handshake would reset the company.
        dm.SetEmpresa(2);
        // With default company 1, a repeated handshake would select 1 again and this would read 1
        // instead of 2.
        EXPECT_EQ(session::EmpresaAtual(), 2);
    }
}

TEST(DataModule, TakesOverTheHostConnectionAndItsSessionRows)
{
    ReferenceFixture server;
    // The host selects company 2 while the module's own default is 1, so reading 2 later shows
    // that the module ran no handshake on this session.
    auto host = server.openHost(2);
    // Inserted out of order: n_value decides.
    ReferenceFixture::insertSessionRow(*host, "*BDE*LANGUAGE", "3", 5);
    ReferenceFixture::insertSessionRow(*host, "*BDE*SERVER NAME", "ORCL", 1);
    // The null QString is stored as SQL null and still has to yield a line, AB=, with both markers
    // gone from the name.
    ReferenceFixture::insertSessionRow(*host, "*BDE*A*BDE*B", QString(), 2);
    ReferenceFixture::insertSessionRow(*host, "*BDE*LANGUAGE", "2", 4);
    // This name contains the marker but does not start with it, so the row must be neither read
    // nor deleted.
    ReferenceFixture::insertSessionRow(*host, "X*BDE*Y", "not for the module", 3);
    ReferenceFixture::insertSessionRow(*host, "*bde*LOWER", "other", 6);

    // Declared after the host, so it is destroyed first and the host's connection outlives the
    // module that borrowed it.
    TDataModule_Library dm;
    dm.takeOverHostConnection(host->handle());
    dm.applySessionLanguage();

    // The rows replace the built-in list completely, sorted as 1, 2, 4, 5. SERVER NAME=ORCL is not
    // the path of the fixture's database, yet the queries below work because the handle is already
    // connected.
    EXPECT_EQ(dm.Database1.params(), QStringList({"SERVER NAME=ORCL", "AB=", "LANGUAGE=2", "LANGUAGE=3"}));
    // Both LANGUAGE lines are kept, and the one with n_value 4 comes first, so language 2 wins
    // over 3.
    EXPECT_EQ(dm.siLangDispatcher_Main.activeLanguage(), 2);
    EXPECT_TRUE(dm.Database1.connected());
    EXPECT_EQ(dm.Database1.handle(), host->handle());
    // Queries run on the host's session: its company, no handshake of the module.
    EXPECT_EQ(session::EmpresaAtual(), 2);
    // Reading consumes the module's rows. The two foreign ones remain, with n_value 3 and 6.
    EXPECT_EQ(ReferenceFixture::sessionRowNames(*host), QStringList({"X*BDE*Y", "*bde*LOWER"}));

    // A second DBSync finds no rows: empty parameters, language 1; the host stays connected.
    dm.takeOverHostConnection(host->handle());
    dm.applySessionLanguage();
    EXPECT_TRUE(dm.Database1.params().isEmpty());
    EXPECT_EQ(dm.siLangDispatcher_Main.activeLanguage(), 1);
    EXPECT_TRUE(host->connected());
}

TEST(DataModule, TakeoverClosesTheModulesOpenDatasets)
{
    ReferenceFixture server;
    auto host = server.openHost(1);
    TDataModule_Library dm;
    // The query is tied to the module through the alias alone, and opening it connects the
    // module's own connection. That connection is replaced by the takeover, so a cursor on it
    // cannot stay open.
    valto::db::Query open(session::kDatabaseAlias);
    open.setSql("select codigo_empresa from valto_fis.empresa");
    open.open();
    // Stops here if the dataset never opened, since the final check would then pass without
    // proving anything.
    ASSERT_TRUE(open.active());
    dm.takeOverHostConnection(host->handle());
    EXPECT_FALSE(open.active());
}

TEST(DataModule, EmptyHandleReadsThroughAnOwnConnectionAndLeavesItClosed)
{
    ReferenceFixture server;
    TDataModule_Library dm;
    dm.takeOverHostConnection(nullptr);
    // The rows are the session's own: a fresh connection of the module sees none.
    EXPECT_TRUE(dm.Database1.params().isEmpty());
    EXPECT_FALSE(dm.Database1.connected());
    // The next dataset connects anew with those (empty) parameters and fails saying why.
    try {
        // This is the first call after the takeover that needs a connection. The parameter list is
        // now empty, so there is no server to connect to.
        session::DataHoraServidor();
        FAIL() << "connected without a server name";
    } catch (const valto::Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("DBSync gave it no connection handle"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("SERVER NAME"))) << e.what();
    }

    // With the host's handle again, the connection is the host's and no complaint stands.
    auto host = server.openHost();
    ReferenceFixture::insertSessionRow(*host, QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("1"), 1);
    dm.takeOverHostConnection(host->handle());
    // The only row supplied is LANGUAGE, so SERVER NAME is still absent. The lookup works because
    // it uses the host's handle and needs no parameters to connect.
    EXPECT_NO_THROW(session::DataHoraServidor());
}

TEST(DataModule, HandshakeErrorsNeverCarryTheRolePassword)
{
    ReferenceFixture server;
    const QString wrong = ReferenceFixture::rolePasswordLike();
    // Rewritten before the module exists, so it can only meet the wrong password.
    server.writeSettings(wrong);
    TDataModule_Library dm;
    try {
        session::DataHoraServidor();
        FAIL() << "a wrong role password was accepted";
    } catch (const valto::Exception& e) {
        // A role password stands in the text of a SET ROLE statement, so a message quoting that
        // statement would reveal it. Both the password tried and the real one are looked for.
        EXPECT_FALSE(e.message().contains(wrong)) << e.what();
        EXPECT_FALSE(e.message().contains(server.rolePassword)) << e.what();
        // An empty message would pass the two checks above, so some text is required.
        EXPECT_FALSE(e.message().isEmpty());
    }
}

TEST(DataModule, MissingSettingsLoadFineAndFailClearlyOnFirstOwnConnection)
{
    ReferenceFixture server;
    // Replaces the path set by the fixture, whose destructor unsets the variable again, so later
    // tests do not inherit it.
    qputenv("VALTO_SETTINGS", server.dir.filePath("absent.ini").toLocal8Bit());
    TDataModule_Library dm;
    EXPECT_FALSE(dm.Database1.connected());
    // The message names the file looked for and how to point at another.
    try {
        session::DataHoraServidor();
        FAIL() << "connected without settings";
    } catch (const valto::Exception& e) {
        EXPECT_TRUE(e.message().contains(server.dir.filePath("absent.ini"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("VALTO_SETTINGS"))) << e.what();
        // The missing file is the cause and the missing server name only its consequence, so the
        // message must report the former.
        EXPECT_FALSE(e.message().contains(QStringLiteral("parameter SERVER NAME is missing"))) << e.what();
    }
}

TEST(SessionLookups, CompanyNames)
{
    ReferenceFixture server;
    TDataModule_Library dm;
    // No query for "all companies": works even with the database unreachable.
    qputenv("VALTO_SETTINGS", server.dir.filePath("absent.ini").toLocal8Bit());
    {
        TDataModule_Library offline;
        // Zero and negative numbers both stand for all companies and are answered without opening
        // the connection.
        EXPECT_EQ(session::NomeEmpresa(0), "<Todas>");
        EXPECT_EQ(session::NomeEmpresa(-1), "<Todas>");
        EXPECT_FALSE(offline.Database1.connected());
    }
    // Restored before the next module is created, because that is when the parameters are taken
    // from the settings.
    qputenv("VALTO_SETTINGS", server.settingsPath.toLocal8Bit());
    TDataModule_Library online;
    // The plant stores this name in mixed case. Only ASCII letters are raised, so the accented
    // ones stay lower case.
    EXPECT_EQ(session::NomeEmpresa(2), QStringLiteral("FRIGORíFICO SãO JOãO S.A."));
    // An unknown company gives an empty name, not an exception.
    EXPECT_EQ(session::NomeEmpresa(99), "");
    online.SetEmpresa(0);
    EXPECT_EQ(session::EmpresaAtual(), 0);
    EXPECT_EQ(session::NomeEmpresa(session::EmpresaAtual()), "<Todas>");
}

TEST(SessionLookups, LogoIsABitmapOrNothing)
{
    ReferenceFixture server;
    TDataModule_Library dm;
    dm.SetEmpresa(1);
    const auto logo = session::LogotipoEmpresa();
    ASSERT_TRUE(logo.has_value());
    EXPECT_FALSE(logo->isNull());
    dm.SetEmpresa(3); // no logo
    EXPECT_FALSE(session::LogotipoEmpresa().has_value());
    dm.SetEmpresa(2); // the column holds a PNG, not a bitmap
    EXPECT_FALSE(session::LogotipoEmpresa().has_value());
    dm.SetEmpresa(0); // no company
    EXPECT_FALSE(session::LogotipoEmpresa().has_value());
    // A database error is swallowed too.
    dm.Database1.close();
    // The connection was closed first, so the next lookup has to connect again with this list and
    // fails on a path where no database was created.
    dm.Database1.setParams({"SERVER NAME=" + server.dir.filePath("gone.db")});
    EXPECT_FALSE(session::LogotipoEmpresa().has_value());
}

TEST(SessionLookups, ServerClockFollowsTheServer)
{
    ReferenceFixture server;
    auto host = server.openHost();
    TDataModule_Library dm;
    ReferenceFixture::setClockOffset(*host, 0.125);
    const double diff = session::DataHoraServidor().days() - valto::DateTime::now().days();
    // The offset of 0.125 days is three hours, and the tolerance is five seconds for the time
    // between the two clock readings. It is set through the host's connection and read through the
    // module's, so it must hold across connections.
    EXPECT_NEAR(diff, 0.125, 1.0 / 86400 * 5);
}

TEST(SessionLookups, UpperCaseTouchesOnlyAsciiLetters)
{
    EXPECT_EQ(session::upperAsciiOnly(QStringLiteral("Frigorífico São João")), QStringLiteral("FRIGORíFICO SãO JOãO"));
    EXPECT_EQ(session::upperAsciiOnly("abc-xyz 123 ABC"), "ABC-XYZ 123 ABC");
}

TEST(DataModule, LoadsTheGridTranslationBesideTheExecutable)
{
    const QString path = TDataModule_Library::translationFilePath();
    // Checked before anything is deleted or written, so a wrong path ends the test without
    // touching a file elsewhere.
    ASSERT_EQ(QFileInfo(path).absolutePath(), QCoreApplication::applicationDirPath());
    QFile::remove(path); // left over by an interrupted run
    // Deletes the file from a destructor because a failed ASSERT returns from the test early, and
    // a leftover file would be loaded by modules created later.
    struct Removal {
        QString path;
        ~Removal() { QFile::remove(path); }
    } removal{path};
    valto::ui::ScopedScriptedSeams seams;

    {
        // The inner scope closes the file, so its content is on disk before the module reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[English]\nDateEdit.Today=Today\n[Portuguese]\nDateEdit.Today=Hoje\n");
    }
    {
        TDataModule_Library dm;
        // The Portuguese section is used although the English one comes first in the file.
        EXPECT_EQ(valto::gridpack::text("DateEdit.Today"), "Hoje");
        EXPECT_TRUE(seams->messages().empty());
    }
    // The loaded translation ends with the module that loaded it.
    EXPECT_EQ(valto::gridpack::text("DateEdit.Today"), "Today");

    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Portuguese]\nthis line is broken\n");
    }
    TDataModule_Library dm; // creation goes on
    EXPECT_EQ(dm.Database1.databaseName(), "Data_Base");
    ASSERT_EQ(seams->messages().size(), 1u);
    EXPECT_EQ(seams->messages()[0].kind, valto::ui::MessageKind::Error);
    EXPECT_TRUE(seams->messages()[0].text.contains("line 2"));
    EXPECT_EQ(valto::gridpack::text("DateEdit.Today"), "Today");
}
