// valto-report demo-db, run as the user runs it.

#include "platform/core/Exception.h"
#include "platform/db/Database.h"
#include "platform/db/DeploymentSettings.h"
#include "platform/db/Query.h"
#include "platform/refserver/Server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace valto;

namespace {

// What one finished command left behind; the streams are kept apart because the tests look for
// secrets and errors in each.
struct Outcome {
    int exitCode;
    QString out, err;
};

// Runs the command to its end. VALTO_BIN_DIR must name the folder holding valto-report. The wait
// uses EXPECT because ASSERT cannot be used in a function that returns a value, so after a timeout
// the caller still gets a result, and the test is marked as failed.
Outcome demoDb(const QStringList& args)
{
    QProcess p;
    p.start(qEnvironmentVariable("VALTO_BIN_DIR") + QStringLiteral("/valto-report"),
            QStringList{QStringLiteral("demo-db")} + args);
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Returns without waiting, so that two runs can overlap; the parent object owns the process and
// deletes it.
QProcess* startDemoDb(const QStringList& args, QObject* parent)
{
    auto* p = new QProcess(parent);
    p->start(qEnvironmentVariable("VALTO_BIN_DIR") + QStringLiteral("/valto-report"),
             QStringList{QStringLiteral("demo-db")} + args);
    return p;
}

// Checks the read and write bits of group and others: mode 0600 passes, 0640 does not. Execute
// bits are not looked at.
bool ownerOnly(const QString& path)
{
    return !(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                         | QFileDevice::WriteOther));
}

// Loads the settings file anew on each call, which matters because a forced run puts a database of
// another name there.
QString namedDatabase(const QString& dir, const char* ini = "valto.ini")
{
    return db::DeploymentSettings::load(QDir(dir).filePath(QString::fromLatin1(ini))).serverName;
}

// Opens the database the settings file names with the account it holds; empty when it opens.
QString openWith(const QString& ini, std::unique_ptr<db::Database>& keep)
{
    // Gives each opened connection its own name, DemoCheck1, DemoCheck2 and so on, so that two
    // never share one.
    static int serial = 0;
    refserver::install();
    try {
        const db::DeploymentSettings s = db::DeploymentSettings::load(ini);
        // The caller owns the connection and decides when it closes; a database already held in
        // keep is dropped here first.
        keep = std::make_unique<db::Database>();
        keep->setDatabaseName(QStringLiteral("DemoCheck%1").arg(++serial));
        keep->setParams({QStringLiteral("SERVER NAME=") + s.serverName, QStringLiteral("USER NAME=") + s.userName,
                         QStringLiteral("PASSWORD=") + s.password});
        keep->open();
        return {};
    } catch (const Exception& e) {
        return e.message();
    }
}

// The valto-demo* pattern also matches companions such as -wal and -shm, and *.tmp catches
// half-written files. Comparing the result with a single name therefore proves that no leftovers
// exist. The settings files match neither pattern.
QStringList demoFiles(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("valto-demo*"), QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
}

TEST(DemoDbCommand, CreatesDatabaseAndPrivateSettingsThatConnect)
{
    QTemporaryDir tmp;
    // This subfolder does not exist yet, so the command has to create it.
    const QString dir = tmp.filePath(QStringLiteral("demo"));
    const Outcome run = demoDb({dir, QStringLiteral("--seed"), QStringLiteral("3")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Companies: 3"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Production lines: 5 (1 inactive)")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("EX / MATURADO")));

    for (const char* name : {"valto.ini", "valto-gerencia.ini"}) {
        SCOPED_TRACE(name);
        const QString ini = QDir(dir).filePath(QString::fromLatin1(name));
        EXPECT_TRUE(ownerOnly(ini));
        const db::DeploymentSettings s = db::DeploymentSettings::load(ini);
        // The settings must hold the full path of a database inside the requested folder, so they
        // work from whatever directory the program is started in.
        EXPECT_EQ(QFileInfo(s.serverName).absolutePath(), QFileInfo(dir).absoluteFilePath());
        EXPECT_TRUE(QFileInfo(s.serverName).fileName().startsWith(QStringLiteral("valto-demo")));
        // Secrets go to the files only.
        EXPECT_FALSE(run.out.contains(s.password));
        EXPECT_FALSE(run.out.contains(s.rolePassword));
        EXPECT_FALSE(run.err.contains(s.password));
    }

    // The main account sees companies 1 and 2 only.
    refserver::install();
    const db::DeploymentSettings s = db::DeploymentSettings::load(QDir(dir).filePath(QStringLiteral("valto.ini")));
    db::Database database;
    database.setDatabaseName(QStringLiteral("DemoCheck"));
    database.setParams({QStringLiteral("SERVER NAME=") + s.serverName, QStringLiteral("USER NAME=") + s.userName,
                        QStringLiteral("PASSWORD=") + s.password});
    // This connection stays open to the end of the test: SQLite normally removes the -wal and -shm
    // files when the last connection closes, and the loop at the end needs them present.
    database.open();
    db::Query role(QStringLiteral("DemoCheck"));
    role.setSql(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY ") + s.rolePassword);
    role.execSql();
    db::Query q(QStringLiteral("DemoCheck"));
    q.setSql(QStringLiteral("select count(*) N from valto.empresas_permitidas"));
    q.open();
    // Three companies were created, so a count of 2 shows that the account's restriction is
    // applied and not just that the table has rows.
    EXPECT_EQ(q.fieldByName(QStringLiteral("N")).asInteger(), 2);

    // The account hashes and the plant data: the database and its companions, owner-only.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        SCOPED_TRACE(suffix.toStdString());
        ASSERT_TRUE(QFileInfo::exists(s.serverName + suffix));
        EXPECT_TRUE(ownerOnly(s.serverName + suffix));
    }
}

TEST(DemoDbCommand, KeepsAnExistingDatabaseUnlessForced)
{
    QTemporaryDir tmp;
    ASSERT_EQ(demoDb({tmp.path()}).exitCode, 0);
    const QString db = namedDatabase(tmp.path());
    // The size serves as the sign of change: a run at scale 2 writes a larger database, so an
    // equal size after the refusal means the old one was kept.
    const qint64 size = QFileInfo(db).size();

    const Outcome again = demoDb({tmp.path(), QStringLiteral("--scale"), QStringLiteral("2")});
    EXPECT_NE(again.exitCode, 0);
    EXPECT_TRUE(again.err.contains(QStringLiteral("--force")));
    EXPECT_EQ(QFileInfo(db).size(), size);

    EXPECT_EQ(demoDb({tmp.path(), QStringLiteral("--scale"), QStringLiteral("2"), QStringLiteral("--force")}).exitCode, 0);
    // The name is read again because the forced run writes a database under a new name and points
    // the settings to it.
    EXPECT_GT(QFileInfo(namedDatabase(tmp.path())).size(), size);
    // The replaced database is gone, and nothing else was left behind.
    EXPECT_FALSE(QFileInfo::exists(db));
    EXPECT_EQ(demoFiles(tmp.path()), QStringList{QFileInfo(namedDatabase(tmp.path())).fileName()});
}

TEST(DemoDbCommand, ForcedRunsSideBySideBothLeaveSettingsThatOpenTheirDatabase)
{
    QTemporaryDir tmp;
    ASSERT_EQ(demoDb({tmp.path()}).exitCode, 0);
    QObject parent;
    const QStringList args{tmp.path(), QStringLiteral("--force")};
    QProcess* a = startDemoDb(args, &parent);
    QProcess* b = startDemoDb(args, &parent);
    // Either run may finish last, so the test does not ask which database wins. It asks that both
    // exit with 0, that both settings files open and name the same database, and that the loser's
    // files are gone.
    for (QProcess* p : {a, b}) {
        ASSERT_TRUE(p->waitForFinished(240000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    std::unique_ptr<db::Database> keep;
    for (const char* ini : {"valto.ini", "valto-gerencia.ini"})
        EXPECT_EQ(openWith(QDir(tmp.path()).filePath(QString::fromLatin1(ini)), keep), QString()) << ini;
    // Closes the connection before the folder is listed; an open one could keep -wal and -shm
    // files there, which demoFiles would count.
    keep.reset();
    EXPECT_EQ(namedDatabase(tmp.path()), namedDatabase(tmp.path(), "valto-gerencia.ini"));
    EXPECT_EQ(demoFiles(tmp.path()), QStringList{QFileInfo(namedDatabase(tmp.path())).fileName()});
}

TEST(DemoDbCommand, SettingsFileThatCannotBeWrittenKeepsTheOldDatabase)
{
    QTemporaryDir tmp;
    ASSERT_EQ(demoDb({tmp.path()}).exitCode, 0);
    // Taken from the second settings file, since valto.ini is about to be replaced by a folder.
    const QString old = namedDatabase(tmp.path(), "valto-gerencia.ini");
    // A folder in the settings file's place cannot be replaced by a file, not even by root.
    const QString ini = QDir(tmp.path()).filePath(QStringLiteral("valto.ini"));
    ASSERT_TRUE(QFile::remove(ini));
    // The inner folder keeps valto.ini from being empty, so it cannot be removed as an empty
    // directory either.
    ASSERT_TRUE(QDir().mkpath(ini + QStringLiteral("/occupied")));

    const Outcome run = demoDb({tmp.path(), QStringLiteral("--force")});
    EXPECT_NE(run.exitCode, 0);
    // The error must name the file that blocked the run, so the user knows what to clear away.
    EXPECT_TRUE(run.err.contains(ini)) << run.err.toStdString();
    std::unique_ptr<db::Database> keep;
    // The untouched settings file must still open the old database: a failed run may neither
    // delete that database nor repoint valto-gerencia.ini. The listing below adds that the new,
    // unused database was removed.
    EXPECT_EQ(openWith(QDir(tmp.path()).filePath(QStringLiteral("valto-gerencia.ini")), keep), QString());
    EXPECT_EQ(namedDatabase(tmp.path(), "valto-gerencia.ini"), old);
    keep.reset();
    EXPECT_EQ(demoFiles(tmp.path()), QStringList{QFileInfo(old).fileName()});
}

TEST(DemoDbCommand, RejectsBadArguments)
{
    QTemporaryDir tmp;
    // In turn: no folder, a scale that is no number, a scale of zero, the largest 32-bit int and
    // an unknown option. The large scale parses as a valid int, so it has to be refused for its
    // size.
    for (const QStringList& args : {QStringList{}, QStringList{tmp.path(), QStringLiteral("--scale"), QStringLiteral("x")},
                                    QStringList{tmp.path(), QStringLiteral("--scale"), QStringLiteral("0")},
                                    QStringList{tmp.path(), QStringLiteral("--scale"), QStringLiteral("2147483647")},
                                    QStringList{tmp.path(), QStringLiteral("--bogus")}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const Outcome run = demoDb(args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_FALSE(run.err.isEmpty());
    }
    // Refusal must come before any database is written, so after all five runs the folder holds no
    // demo or temporary file.
    EXPECT_EQ(demoFiles(tmp.path()), QStringList{});
}

} // namespace
