#include "apps/report/Commands.h"
#include "apps/report/RunnerTexts.h"

#include "platform/core/Exception.h"
#include "platform/db/DeploymentSettings.h"
#include "platform/db/Sqlite.h"
#include "platform/demoplant/DemoPlant.h"
#include "platform/pgserver/Connection.h"
#include "platform/pgserver/Server.h"
#include "platform/refserver/ReferenceDatabase.h"
#include "platform/refserver/Server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QRandomGenerator>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace valto::app {

namespace {

const QString kDatabasePrefix = QStringLiteral("valto-demo");
const QString kSettingsFile = QStringLiteral("valto.ini");
const QString kManagerSettingsFile = QStringLiteral("valto-gerencia.ini");
const QString kPgSettingsFile = QStringLiteral("valto-pg.ini");
const QString kPgManagerSettingsFile = QStringLiteral("valto-pg-gerencia.ini");
// About 5,000 shipped sides per unit: far beyond any disk long before the counts overflow.
constexpr int kMaxScale = 1000;

struct Options {
    QString dir;
    demoplant::DemoOptions demo;
    bool force = false;
    QString postgres;   // libpq connection string of an administrator on an empty database
};

int positiveNumber(const QStringList& args, int& i, const QString& option)
{
    if (i + 1 >= args.size())
        throw EInvalidArgument(msg("%1 needs a number").arg(option));
    bool ok = false;
    const int value = args[++i].toInt(&ok);
    if (!ok || value < 0)
        throw EInvalidArgument(msg("%1: '%2' is not a number >= 0").arg(option, args[i]));
    return value;
}

Options parse(const QStringList& args)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--seed")) {
            o.demo.seed = quint64(positiveNumber(args, i, a));
        } else if (a == QLatin1String("--scale")) {
            o.demo.scale = positiveNumber(args, i, a);
            if (o.demo.scale < 1 || o.demo.scale > kMaxScale)
                throw EInvalidArgument(msg("--scale must be from 1 to %1").arg(kMaxScale));
        } else if (a == QLatin1String("--force")) {
            o.force = true;
        } else if (a == QLatin1String("--postgres")) {
            if (i + 1 >= args.size() || args[i + 1].isEmpty())
                throw EInvalidArgument(msg("--postgres needs a connection string (host=... dbname=... user=...)"));
            o.postgres = args[++i];
            pgserver::requireNoPassword(o.postgres);
        } else if (a.startsWith(QLatin1Char('-'))) {
            throw EInvalidArgument(msg("unknown option %1").arg(a));
        } else if (o.dir.isEmpty()) {
            o.dir = a;
        } else {
            throw EInvalidArgument(msg("one folder only (got '%1' and '%2')").arg(o.dir, a));
        }
    }
    if (o.dir.isEmpty())
        throw EInvalidArgument(msg("usage:")
                               + QStringLiteral(" valto-report demo-db DIR [--seed N] [--scale N] [--force] "
                                                "[--postgres CONNINFO]"));
    return o;
}

// Counts with thousands grouped as the reader's language groups them.
QString number(qint64 n)
{
    static const QLocale locale = speaksPortuguese() ? QLocale(QLocale::Portuguese, QLocale::Brazil)
                                                     : QLocale(QLocale::English, QLocale::UnitedStates);
    return locale.toString(n);
}

QString uniqueSuffix()
{
    return QString::number(QRandomGenerator::system()->generate64(), 36);
}

// Paths removed when the run ends before they were committed.
class Leftovers {
public:
    ~Leftovers()
    {
        for (const QString& p : m_paths)
            QFile::remove(p);
    }
    void add(const QString& path) { m_paths << path; }
    void keep(const QString& path) { m_paths.removeAll(path); }

private:
    QStringList m_paths;
};

// Atomic on POSIX: readers see the old file or the new one, never none.
void replaceFile(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw EInvalidArgument(msg("Cannot write %1: %2").arg(to, QString::fromLocal8Bit(std::strerror(errno))));
}

// The demo database in `dir` that a settings file names, if any. Only such files are ever
// removed, never a file elsewhere that an edited settings file may point at.
QString namedDemoDatabase(const QDir& dir, const QString& settingsFile)
{
    const QString ini = dir.filePath(settingsFile);
    if (!QFileInfo(ini).isFile())
        return {};
    QString server;
    try {
        server = db::DeploymentSettings::load(ini).serverName;
    } catch (const Exception&) {
        return {};
    }
    const QFileInfo db(server);
    if (QFileInfo(db.absolutePath()).canonicalFilePath() == QFileInfo(dir.absolutePath()).canonicalFilePath()
        && db.fileName().startsWith(kDatabasePrefix) && db.fileName().endsWith(QLatin1String(".db")))
        return db.fileName();
    return {};
}

// The same plant and accounts on an empty PostgreSQL database, with settings files for it.
// The connection string is libpq's (its password may also come from PGPASSWORD or a
// password file); the server's own account administers, the accounts only read.
void writePostgres(const Options& o, const QDir& dir, const QString& dbPath, const QString& rolePassword,
                   const QList<refserver::Account>& accounts)
{
    pgserver::Connection admin = pgserver::connectConninfo(o.postgres);
    const pgserver::Result existing =
        pgserver::execParams(admin.get(), QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = 'valto'"));
    if (PQntuples(existing.get()) > 0)
        throw EInvalidArgument(msg("the PostgreSQL database %1 already holds a plant; give an empty one")
                                   .arg(QString::fromUtf8(PQdb(admin.get()))));
    {
        const db::sqlite::OwnedConnection source = db::sqlite::open(dbPath, false);
        pgserver::installPlant(admin.get(), rolePassword, accounts, source.get());
    }

    const QString host = QString::fromUtf8(PQhost(admin.get()));
    const QString port = QString::fromUtf8(PQport(admin.get()));
    const QString database = QString::fromUtf8(PQdb(admin.get()));
    // The accounts' links are verified as the administrator's was.
    const db::TlsSettings tls = db::TlsSettings::isNetworkHost(host) ? pgserver::linkTls(admin.get()) : db::TlsSettings();
    const QStringList files{kPgSettingsFile, kPgManagerSettingsFile};
    for (qsizetype i = 0; i < accounts.size() && i < files.size(); ++i) {
        db::DeploymentSettings settings;
        settings.driver = QStringLiteral("POSTGRESQL");
        settings.serverName = database;
        settings.hostName = host;
        settings.port = port;
        settings.userName = accounts[i].userName;
        settings.password = accounts[i].password;
        settings.rolePassword = rolePassword;
        settings.lockTimeoutMs = 30000;
        settings.tls = tls;
        settings.write(dir.filePath(files[i]));
    }
}

struct Replacement {
    QString from;
    QString to;
};

// Puts both settings files in place and removes the databases they named before, under the
// caller's lock of the folder; the main file is the commit point. A manager file that cannot be written is an error after the
// commit, and its old database stays.
void commitDemoSettings(const QDir& dir, const QString& dbName, const Replacement& main, const Replacement& manager,
                        Leftovers& leftovers)
{
    const QString oldMain = namedDemoDatabase(dir, kSettingsFile);
    const QString oldManager = namedDemoDatabase(dir, kManagerSettingsFile);
    // The commit point: from here the settings file opens the new database.
    replaceFile(main.from, main.to);
    leftovers.keep(main.from);
    leftovers.keep(dir.filePath(dbName));
    QString managerError;
    try {
        replaceFile(manager.from, manager.to);
        leftovers.keep(manager.from);
    } catch (const Exception& e) {
        managerError = e.message();
    }
    // What the files name now is known without reading them back.
    const QStringList named{dbName, managerError.isEmpty() ? dbName : oldManager};
    for (const QString& old : {oldMain, oldManager}) {
        if (old.isEmpty() || named.contains(old))
            continue;
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(dir.filePath(old + QLatin1String(suffix)));
    }
    if (!managerError.isEmpty())
        throw EInvalidArgument(managerError);
}

void printDemoSummary(const Options& o, const QString& dbPath, const demoplant::DemoSummary& summary, double seconds)
{
    QTextStream out(stdout);
    const auto date = [](const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); };
    out << msg("Demo database: %1 (seed %2, scale %3)")
               .arg(QDir::cleanPath(dbPath), QString::number(o.demo.seed), QString::number(o.demo.scale))
        << '\n';
    out << msg("Settings (owner-only): %1 (account VALTO_APP, companies 1 and 2), %2 (account GERENCIA, every "
               "company)")
               .arg(kSettingsFile, kManagerSettingsFile)
        << '\n';
    if (!o.postgres.isEmpty())
        out << msg("On PostgreSQL: the same database, settings %1 and %2").arg(kPgSettingsFile, kPgManagerSettingsFile)
            << '\n';
    out << msg("Companies: %1").arg(summary.companies.size()) << '\n';
    for (const auto& c : summary.companies) {
        out << "  " << qSetFieldWidth(2) << c.code << qSetFieldWidth(0) << "  " << c.name << " - SIF " << c.sif
            << " - " << c.city << "/" << c.state << " - "
            << (c.logoFormat.isEmpty() ? msg("no logo") : msg("logo %1").arg(c.logoFormat)) << '\n';
    }
    out << msg("Production lines: %1 (%2 inactive)").arg(summary.lines).arg(summary.inactiveLines) << '\n';
    out << msg("Slaughter records: %1, lots (boxes): %2").arg(number(summary.slaughterRecords), number(summary.lots))
        << '\n';
    out << msg("Slaughter from %1 to %2, shipping from %3 to %4")
               .arg(date(summary.firstSlaughter), date(summary.lastSlaughter), date(summary.firstShipping),
                    date(summary.lastShipping))
        << '\n';
    out << msg("Shipped halves by classification (every company and line):") << '\n';
    for (auto it = summary.shippedSidesByClassification.cbegin(); it != summary.shippedSidesByClassification.cend(); ++it)
        out << "  " << qSetFieldWidth(16) << Qt::left << it.key() << qSetFieldWidth(10) << Qt::right
            << number(it.value()) << qSetFieldWidth(0) << '\n';
    out << "  " << qSetFieldWidth(16) << Qt::left << "Total" << qSetFieldWidth(10) << Qt::right
        << number(summary.shippedSides()) << qSetFieldWidth(0) << Qt::left << '\n';
    out << msg("Cases covered:") << '\n';
    for (auto it = summary.cases.cbegin(); it != summary.cases.cend(); ++it)
        out << "  " << it.key() << ": " << number(it.value()) << '\n';
    const QLocale locale = speaksPortuguese() ? QLocale(QLocale::Portuguese, QLocale::Brazil) : QLocale::c();
    out << msg("Made in %1 s").arg(locale.toString(seconds, 'f', 1)) << '\n';
}

} // namespace

int demoDb(const QStringList& args)
{
    const Options o = parse(args);
    QDir dir(o.dir);
    if (!dir.exists() && !QDir().mkpath(o.dir))
        throw EInvalidArgument(msg("cannot create the folder %1").arg(o.dir));
    const QString settingsPath = dir.filePath(kSettingsFile);
    const QString managerSettingsPath = dir.filePath(kManagerSettingsFile);
    if (QFileInfo::exists(settingsPath) && !o.force)
        throw EInvalidArgument(msg("%1 already exists (use --force to replace it)").arg(settingsPath));

    QElapsedTimer timer;
    timer.start();
    // A fresh name per run: runs side by side never share a file, and the live database is
    // never touched until the settings file names the new one.
    const QString dbName = kDatabasePrefix + QLatin1Char('-') + uniqueSuffix() + QStringLiteral(".db");
    const QString dbPath = dir.filePath(dbName);
    Leftovers leftovers;
    const QString mainPassword = refserver::generatePassword(20);
    const QString managerPassword = refserver::generatePassword(20);
    const QString rolePassword = refserver::generatePassword(29);
    const QList<refserver::Account> accounts = {
        {QStringLiteral("VALTO_APP"), mainPassword, {1, 2}},
        {QStringLiteral("GERENCIA"), managerPassword, {1, 2, 3}},
    };
    demoplant::DemoSummary summary;
    leftovers.add(dbPath);
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        leftovers.add(dbPath + QLatin1String(suffix));
    refserver::createReferenceDatabase(dbPath, rolePassword, accounts,
                                       [&](sqlite3* db) { summary = demoplant::writeDemoPlant(db, o.demo); });

    // Relative paths: the folder can be moved or copied as a whole.
    const QString settingsTmp = settingsPath + QLatin1Char('.') + uniqueSuffix() + QStringLiteral(".tmp");
    const QString managerSettingsTmp = managerSettingsPath + QLatin1Char('.') + uniqueSuffix() + QStringLiteral(".tmp");
    leftovers.add(settingsTmp);
    leftovers.add(managerSettingsTmp);
    refserver::writeSettings(settingsTmp, dbName, QStringLiteral("VALTO_APP"), mainPassword, rolePassword);
    refserver::writeSettings(managerSettingsTmp, dbName, QStringLiteral("GERENCIA"), managerPassword, rolePassword);

    // One commit at a time per folder, so each run removes exactly what the previous one left.
    QLockFile lock(dir.filePath(QStringLiteral(".valto-demo-db.lock")));
    if (!lock.tryLock(120000))
        throw EInvalidArgument(msg("another demo-db run keeps %1 locked").arg(QDir::cleanPath(dir.absolutePath())));
    commitDemoSettings(dir, dbName, {settingsTmp, settingsPath}, {managerSettingsTmp, managerSettingsPath}, leftovers);
    if (!o.postgres.isEmpty())
        writePostgres(o, dir, dbPath, rolePassword, accounts);
    const double seconds = double(timer.elapsed()) / 1000.0;

    printDemoSummary(o, dbPath, summary, seconds);
    return 0;
}

} // namespace valto::app
