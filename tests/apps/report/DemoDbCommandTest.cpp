// valto-report demo-db, run as the user runs it.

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

using namespace valto;

namespace {

struct Outcome {
    int exitCode;
    QString out, err;
};

Outcome demoDb(const QStringList& args)
{
    QProcess p;
    p.start(qEnvironmentVariable("VALTO_BIN_DIR") + QStringLiteral("/valto-report"),
            QStringList{QStringLiteral("demo-db")} + args);
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(DemoDbCommand, CreatesDatabaseAndPrivateSettingsThatConnect)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("demo"));
    const Outcome run = demoDb({dir, QStringLiteral("--seed"), QStringLiteral("3")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Empresas: 3")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("Linhas de produção: 5 (1 inativa)")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("EX / MATURADO")));

    for (const char* name : {"valto.ini", "valto-gerencia.ini"}) {
        SCOPED_TRACE(name);
        const QString ini = QDir(dir).filePath(QString::fromLatin1(name));
        const auto perms = QFile::permissions(ini);
        EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                              | QFileDevice::WriteOther));
        const db::DeploymentSettings s = db::DeploymentSettings::load(ini);
        EXPECT_EQ(s.serverName, QDir(dir).filePath(QStringLiteral("valto-demo.db")));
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
    database.open();
    db::Query role(QStringLiteral("DemoCheck"));
    role.setSql(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY ") + s.rolePassword);
    role.execSql();
    db::Query q(QStringLiteral("DemoCheck"));
    q.setSql(QStringLiteral("select count(*) N from valto.empresas_permitidas"));
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("N")).asInteger(), 2);
}

TEST(DemoDbCommand, KeepsAnExistingDatabaseUnlessForced)
{
    QTemporaryDir tmp;
    ASSERT_EQ(demoDb({tmp.path()}).exitCode, 0);
    const QString db = QDir(tmp.path()).filePath(QStringLiteral("valto-demo.db"));
    const qint64 size = QFileInfo(db).size();

    const Outcome again = demoDb({tmp.path(), QStringLiteral("--scale"), QStringLiteral("2")});
    EXPECT_NE(again.exitCode, 0);
    EXPECT_TRUE(again.err.contains(QStringLiteral("--force")));
    EXPECT_EQ(QFileInfo(db).size(), size);

    EXPECT_EQ(demoDb({tmp.path(), QStringLiteral("--scale"), QStringLiteral("2"), QStringLiteral("--force")}).exitCode, 0);
    EXPECT_GT(QFileInfo(db).size(), size);
}

TEST(DemoDbCommand, RejectsBadArguments)
{
    QTemporaryDir tmp;
    for (const QStringList& args : {QStringList{}, QStringList{tmp.path(), QStringLiteral("--scale"), QStringLiteral("x")},
                                    QStringList{tmp.path(), QStringLiteral("--scale"), QStringLiteral("0")},
                                    QStringList{tmp.path(), QStringLiteral("--bogus")}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const Outcome run = demoDb(args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_FALSE(run.err.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(tmp.path()).filePath(QStringLiteral("valto-demo.db"))));
}

} // namespace
