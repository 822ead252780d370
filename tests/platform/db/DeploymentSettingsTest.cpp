#include "platform/core/Exception.h"
#include "platform/db/DeploymentSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace valto::db;

TEST(DeploymentSettings, WritesOwnerOnlyAndReadsBackWithRelativeDatabasePath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("valto.ini"));
    DeploymentSettings s;
    s.driver = QStringLiteral("SQLITE");
    s.serverName = QStringLiteral("data/ref.db");
    s.userName = QStringLiteral("valto_app");
    s.password = QStringLiteral("pw;with=odd chars");
    s.rolePassword = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ123");
    s.footerBrand = QStringLiteral("Frigorifico Modelo");
    s.write(path);
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ReadUser),
              QFileDevice::ReadUser);
    EXPECT_FALSE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther));

    qputenv("VALTO_SETTINGS", path.toUtf8());
    const DeploymentSettings r = DeploymentSettings::load();
    qunsetenv("VALTO_SETTINGS");
    EXPECT_EQ(r.driver, QStringLiteral("SQLITE"));
    EXPECT_EQ(r.serverName, QDir(dir.path()).filePath(QStringLiteral("data/ref.db")));
    EXPECT_EQ(r.userName, s.userName);
    EXPECT_EQ(r.password, s.password);
    EXPECT_EQ(r.rolePassword, s.rolePassword);
    EXPECT_EQ(r.footerBrand, s.footerBrand);
}

TEST(DeploymentSettings, MissingFileNamesThePath)
{
    try {
        DeploymentSettings::load(QStringLiteral("/nonexistent/valto.ini"));
        FAIL() << "missing settings loaded";
    } catch (const valto::EInvalidArgument& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("/nonexistent/valto.ini")));
    }
}

// A PostgreSQL server is named by host, port and database; the database name is no path.
TEST(DeploymentSettings, PostgresSettingsGiveTheServersConnectionLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("valto-pg.ini"));
    DeploymentSettings s;
    s.driver = QStringLiteral("POSTGRESQL");
    s.serverName = QStringLiteral("valto");
    s.hostName = QStringLiteral("/run/valto-pg");
    s.port = QStringLiteral("5433");
    s.lockTimeoutMs = 2500;
    s.userName = QStringLiteral("VALTO_APP");
    s.password = QStringLiteral("pw");
    s.write(path);

    const DeploymentSettings r = DeploymentSettings::load(path);
    EXPECT_TRUE(r.isPostgres());
    EXPECT_EQ(r.serverName, QStringLiteral("valto"));
    EXPECT_EQ(r.connectionParams(),
              (QStringList{QStringLiteral("SERVER NAME=valto"), QStringLiteral("HOST NAME=/run/valto-pg"),
                           QStringLiteral("PORT=5433"), QStringLiteral("LOCK TIMEOUT=2500"),
                           QStringLiteral("USER NAME=VALTO_APP"), QStringLiteral("PASSWORD=pw")}));
    // The reference server's lines name no host.
    DeploymentSettings reference = r;
    reference.driver = QStringLiteral("ORACLE");
    EXPECT_EQ(reference.connectionParams().size(), 3);
}

// A numeric setting that does not read as a number is an error naming it; read as 0, a lock
// timeout would let a run wait on a lock for ever.
TEST(DeploymentSettings, AMalformedNumberIsAnErrorNamingTheSetting)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("valto.ini"));
    auto load = [&](const QByteArray& line) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[database]\ndriver=POSTGRESQL\nserver_name=valto\n" + line + "\n");
        f.close();
        return DeploymentSettings::load(path);
    };
    struct Bad {
        const char* line;
        const char* key;
    };
    const std::vector<Bad> bad = {
        {"lock_timeout_ms=500ms", "lock_timeout_ms"}, {"lock_timeout_ms=-1", "lock_timeout_ms"},
        {"lock_timeout_ms=1,5", "lock_timeout_ms"},   {"lock_timeout_ms=99999999999", "lock_timeout_ms"},
        {"port=54x2", "port"},                         {"port=0", "port"},
        {"port=65536", "port"},                       {"port=5432,x", "port"},
    };
    for (const Bad& b : bad) {
        try {
            load(b.line);
            ADD_FAILURE() << b.line << " was accepted";
        } catch (const valto::EInvalidArgument& e) {
            const QString value = QString::fromUtf8(b.line).section(QLatin1Char('='), 1);
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(b.key)) && e.message().contains(value)
                        && e.message().contains(path))
                << e.what();
        }
    }
    EXPECT_EQ(load("lock_timeout_ms= 500 ").lockTimeoutMs, 500);
    EXPECT_EQ(load("lock_timeout_ms=").lockTimeoutMs, 0);
    EXPECT_EQ(load("port=5433").port, QStringLiteral("5433"));
    EXPECT_EQ(load("port=").port, QString());
    EXPECT_EQ(load("port=5432, 5433").port, QStringLiteral("5432,5433"));   // one per host of a host list
}

// A site turns the preview aids on with any usual word for yes; anything else leaves them off.
TEST(DeploymentSettings, ReportOutlineAndTextSearchSwitches)
{
    QTemporaryDir dir;
    struct Case {
        const char* value; // nullptr: the key is absent
        bool on;
    } cases[] = {
        {"on", true}, {"yes", true}, {"true", true}, {"1", true}, {" ON ", true}, {"Yes", true},
        {"off", false}, {"no", false}, {"0", false}, {"", false}, {"enabled", false}, {"2", false}, {nullptr, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(absent)");
        // A file of its own per case: Qt keeps a settings file it read until its time or size
        // changes, and two cases may be written within one second with the same size.
        const QString path = dir.filePath(QStringLiteral("valto-%1.ini").arg(++n));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray ini = "[database]\ndriver=SQLITE\nserver_name=ref.db\n[report]\nfooter_brand=X\n";
        if (c.value)
            ini += QByteArray("outline=\"") + c.value + "\"\ntext_search=\"" + c.value + "\"\n";
        f.write(ini);
        f.close();
        const DeploymentSettings s = DeploymentSettings::load(path);
        EXPECT_EQ(s.reportOutline, c.on);
        EXPECT_EQ(s.reportTextSearch, c.on);
    }
    // Each switch on its own.
    const QString path = dir.filePath(QStringLiteral("valto.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[database]\ndriver=SQLITE\n[report]\ntext_search=yes\n");
    f.close();
    const DeploymentSettings s = DeploymentSettings::load(path);
    EXPECT_FALSE(s.reportOutline);
    EXPECT_TRUE(s.reportTextSearch);

    // Written back, read back.
    const QString written = dir.filePath(QStringLiteral("written.ini"));
    DeploymentSettings w;
    w.reportOutline = true;
    w.write(written);
    const DeploymentSettings r = DeploymentSettings::load(written);
    EXPECT_TRUE(r.reportOutline);
    EXPECT_FALSE(r.reportTextSearch);
}
