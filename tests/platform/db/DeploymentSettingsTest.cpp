#include "platform/core/Exception.h"
#include "platform/db/DeploymentSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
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

namespace {

QString writeIni(const QTemporaryDir& dir, const QByteArray& body)
{
    static int n = 0;
    const QString path = dir.filePath(QStringLiteral("hand-%1.ini").arg(++n));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(body);
    return path;
}

} // namespace

// Every text setting comes back as written by the settings writer (which demo-db uses),
// whatever characters it holds.
TEST(DeploymentSettings, TextSettingsRoundTripEveryCharacter)
{
    const QStringList values = {
        QStringLiteral("a,b"),           QStringLiteral("a, b ,c"),     QStringLiteral("say \"hi\""),
        QStringLiteral("x;y ; z"),       QStringLiteral("  padded  "),  QStringLiteral("Ação çedilha ñ ß €"),
        QStringLiteral("k=v==w"),        QStringLiteral("back\\slash"), QStringLiteral("@at,start"),
        QStringLiteral("tab\tand\nnewline"), QStringLiteral("\"quoted,whole\""), QStringLiteral(","),
        // A control character is written as an escape, so the byte-order mark after it starts a
        // run of plain text of its own.
        QStringLiteral("a\x01\uFEFFb")};
    QTemporaryDir dir;
    int n = 0;
    for (const QString& v : values) {
        SCOPED_TRACE(v.toStdString());
        DeploymentSettings s;
        s.driver = QStringLiteral("POSTGRESQL");
        s.serverName = v;
        s.hostName = v;
        s.userName = v;
        s.password = v;
        s.rolePassword = v;
        s.footerBrand = v.trimmed();
        s.tls.rootCert = QStringLiteral("/etc/valto/") + v;
        s.tls.cert = QStringLiteral("/etc/valto/c") + v;
        s.tls.key = QStringLiteral("/etc/valto/k") + v;
        const QString path = dir.filePath(QStringLiteral("rt-%1.ini").arg(++n));
        s.write(path);
        const DeploymentSettings r = DeploymentSettings::load(path);
        EXPECT_EQ(r.serverName, v);
        EXPECT_EQ(r.hostName, v);
        EXPECT_EQ(r.userName, v);
        EXPECT_EQ(r.password, v);
        EXPECT_EQ(r.rolePassword, v);
        EXPECT_EQ(r.footerBrand, v.trimmed());
        EXPECT_EQ(r.tls.rootCert, s.tls.rootCert);
        EXPECT_EQ(r.tls.cert, s.tls.cert);
        EXPECT_EQ(r.tls.key, s.tls.key);
    }
}

// A hand-written value keeps its unquoted commas (the INI reader would make a list of it, and
// read as text that list is empty); quotes, escapes and comments keep their INI meaning. Where
// the INI reader gives a text (no unquoted comma), both readings agree.
TEST(DeploymentSettings, HandWrittenValuesKeepTheirCommas)
{
    struct Case {
        const char* line;
        const char* password;
    } cases[] = {
        {"password=a,b", "a,b"},
        {"password=a, b", "a, b"},
        {"password=,lead,trail,", ",lead,trail,"},
        {"password=p\xc3\xa1ss,w\xc3\xb6rd", "p\xc3\xa1ss,w\xc3\xb6rd"},
        {"password=  spaced out  ", "spaced out"},
        {"password=\"  kept  \"", "  kept  "},
        {"password=\"semi;colon\"", "semi;colon"},
        {"password=before ; a comment", "before"},
        {"password=\"say \\\"hi\\\", twice\"", "say \"hi\", twice"},
        {"password=a=b,c=d", "a=b,c=d"},
        {"password=@@at", "@at"},
        {"password=tab\\there", "tab\there"},
        {"password=", ""},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const QString path =
            writeIni(dir, QByteArray("[database]\ndriver=POSTGRESQL\nserver_name=valto\n") + c.line + "\n");
        EXPECT_EQ(DeploymentSettings::load(path).password, QString::fromUtf8(c.password));
        const QVariant qt = QSettings(path, QSettings::IniFormat).value(QStringLiteral("database/password"));
        if (qt.typeId() == QMetaType::QString) {
            EXPECT_EQ(qt.toString(), QString::fromUtf8(c.password));
        }
    }

    // A host list with one port per host reaches libpq whole.
    const DeploymentSettings list = DeploymentSettings::load(
        writeIni(dir, "[database]\ndriver=POSTGRESQL\nserver_name=valto\nhost=h1,h2\nport=5432,5433\n"
                      "user_name=VALTO,APP\n[report]\nfooter_brand=Frigor\xc3\xad" "fico, Ltda\n"));
    EXPECT_EQ(list.hostName, QStringLiteral("h1,h2"));
    EXPECT_EQ(list.port, QStringLiteral("5432,5433"));
    EXPECT_EQ(list.userName, QStringLiteral("VALTO,APP"));
    EXPECT_EQ(list.footerBrand, QStringLiteral("Frigorífico, Ltda"));
    EXPECT_TRUE(list.connectionParams().contains(QStringLiteral("HOST NAME=h1,h2")));
}

// The TLS keys: libpq's modes only (a mistyped mode must not mean "no TLS"), certificate paths
// relative to the settings file's folder.
TEST(DeploymentSettings, TlsKeysAreCheckedAndCertificatePathsFollowTheFile)
{
    QTemporaryDir dir;
    const DeploymentSettings s = DeploymentSettings::load(writeIni(
        dir, "[database]\ndriver=POSTGRESQL\nserver_name=valto\nhost=db.example\nsslmode=Verify-CA\n"
             "sslrootcert=certs/ca.crt\nsslcert=/etc/valto/client.crt\nsslkey=../keys/client.key\n"));
    EXPECT_EQ(s.tls.mode, QStringLiteral("verify-ca"));
    EXPECT_EQ(s.tls.rootCert, QDir(dir.path()).filePath(QStringLiteral("certs/ca.crt")));
    EXPECT_EQ(s.tls.cert, QStringLiteral("/etc/valto/client.crt"));
    EXPECT_EQ(s.tls.key, QDir::cleanPath(dir.path() + QStringLiteral("/../keys/client.key")));
    EXPECT_FALSE(s.connectionParams().join(u'\n').contains(QStringLiteral("ca.crt")));

    const DeploymentSettings none = DeploymentSettings::load(
        writeIni(dir, "[database]\ndriver=POSTGRESQL\nserver_name=valto\nhost=db.example\n"));
    EXPECT_EQ(none.tls, TlsSettings());

    for (const char* bad : {"sslmode=verify_full", "sslmode=off", "sslmode=\"verify-full,disable\""}) {
        SCOPED_TRACE(bad);
        const QString path = writeIni(dir, QByteArray("[database]\ndriver=POSTGRESQL\nserver_name=valto\n") + bad + "\n");
        try {
            DeploymentSettings::load(path);
            ADD_FAILURE() << "accepted";
        } catch (const valto::EInvalidArgument& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("[database] sslmode must be one of")) && e.message().contains(path))
                << e.what();
        }
    }
}

// What a link asks of libpq: the mode given, else verify-full, always said (so PGSSLMODE and
// PGREQUIRESSL, which libpq reads only for keywords not given, cannot lower it).
TEST(TlsSettings, EveryLinkSaysItsModeAndNetworkHostsAreTold)
{
    TlsSettings none;
    const auto keywords = none.libpqKeywords();
    ASSERT_GE(keywords.size(), 1u);
    EXPECT_EQ(keywords[0], std::make_pair(QByteArray("sslmode"), QByteArray("verify-full")));

    TlsSettings given{QStringLiteral("require"), QStringLiteral("/ca.crt"), QStringLiteral("/c.crt"), QStringLiteral("/c.key")};
    const auto all = given.libpqKeywords();
    const std::vector<std::pair<QByteArray, QByteArray>> expected = {
        {"sslmode", "require"}, {"ssl_min_protocol_version", "TLSv1.2"}, {"sslrootcert", "/ca.crt"},
        {"sslcert", "/c.crt"},  {"sslkey", "/c.key"}};
    EXPECT_EQ(all, expected);

    const std::pair<const char*, bool> hosts[] = {
        {"localhost", true},   {"db.example.com", true}, {"127.0.0.1", true},  {"::1", true},
        {"/run/postgresql", false}, {"@abstract", false},   {"", false},          {"/tmp,db.example", true},
        {"/tmp, @x", false}};
    for (const auto& [host, network] : hosts)
        EXPECT_EQ(TlsSettings::isNetworkHost(QString::fromUtf8(host)), network) << host;
}
