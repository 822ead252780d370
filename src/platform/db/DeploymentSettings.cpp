/*
 * Turns a site's ini file into DeploymentSettings, writes them back, and renders them as
 * connection parameter lines. load() reads the file through IniFile and wraps it in a
 * SettingsFile, which knows the path for messages and the folder for relative names. Small readers
 * then check and normalise single values, and a malformed port, lock timeout or sslmode ends the
 * load with EInvalidArgument. write() goes through QSettings instead and keeps the file readable
 * by its owner only.
 */
#include "platform/db/DeploymentSettings.h"

#include "platform/core/Exception.h"
#include "platform/core/InstallLayout.h"
#include "platform/db/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <limits>
#include <optional>
#include <utility>

namespace valto::db {

namespace {

const QString kDatabaseSection = QStringLiteral("database");

// The [database] section of one settings file, read with every character of each value.
struct SettingsFile {
    IniFile ini;
    QString path;
    QString folder;

    QString text(const QString& key, const QString& section = kDatabaseSection) const
    {
        // No value and an empty value both come back as an empty string, so callers treat them
        // alike.
        return ini.value(section, key).value_or(QString());
    }
    // A certificate or key file: relative to the settings file's folder, as server_name is.
    QString file(const QString& key) const
    {
        // With the settings file in /etc/valto, "certs/ca.pem" becomes "/etc/valto/certs/ca.pem".
        // An empty name stays empty; joined to the folder, an unset key would turn into the
        // folder's own path.
        const QString name = text(key);
        return name.isEmpty() || QFileInfo(name).isAbsolute() ? name : QDir::cleanPath(QDir(folder).filePath(name));
    }
    // A setting that does not read as it must is refused: read as 0 a lock timeout would leave
    // a run waiting on a lock for ever, and a mistyped sslmode must not mean "no TLS".
    [[noreturn]] void refuse(const QString& key, const QString& what, const QString& value) const
    {
        throw EInvalidArgument(QStringLiteral("Deployment settings file %1: [%2] %3 must be %4; it reads \"%5\"")
                                   .arg(path, kDatabaseSection, key, what, value));
    }
};

// Stores a number even when it returns false (0 if the text is not a number), so the result must
// be tested before n is used.
bool wholeNumberIn(const QString& text, qlonglong min, qlonglong max, qlonglong* n)
{
    bool ok = false;
    *n = text.trimmed().toLongLong(&ok);
    return ok && *n >= min && *n <= max;
}

int lockTimeout(const SettingsFile& file)
{
    const QString key = QStringLiteral("lock_timeout_ms");
    const QString text = file.text(key).trimmed();
    qlonglong n = 0;
    // The upper bound keeps the cast below from cutting the number: 3000000000 parses as a
    // qlonglong but is refused here.
    if (!text.isEmpty() && !wholeNumberIn(text, 0, std::numeric_limits<int>::max(), &n))
        file.refuse(key, QStringLiteral("a whole number of milliseconds (0 waits without limit)"), text);
    return int(n);
}

// One port, or one per host of a host list, as libpq takes them.
QString ports(const SettingsFile& file)
{
    const QString key = QStringLiteral("port");
    const QString text = file.text(key).trimmed();
    if (text.isEmpty())
        return text;
    QStringList out;
    // Each item is parsed and printed anew, so "5432, 05433" becomes "5432,5433". An empty item,
    // as in "5432,", is not a number and refuses the whole list.
    for (const QString& item : text.split(QLatin1Char(','))) {
        qlonglong n = 0;
        if (!wholeNumberIn(item, 1, 65535, &n))
            file.refuse(key, QStringLiteral("a port number from 1 to 65535, or one per host separated by commas"),
                        text);
        out << QString::number(n);
    }
    return out.join(QLatin1Char(','));
}

TlsSettings tlsSettings(const SettingsFile& file)
{
    TlsSettings tls;
    const QString key = QStringLiteral("sslmode");
    const QString mode = file.text(key).trimmed();
    // Letter case is ignored: "Require" is looked up and stored as "require", while the error
    // message quotes the text as the site wrote it. An empty mode is let through and stays empty.
    if (!mode.isEmpty() && !TlsSettings::modes().contains(mode.toLower()))
        file.refuse(key, QStringLiteral("one of ") + TlsSettings::modes().join(QStringLiteral(", ")), mode);
    tls.mode = mode.toLower();
    tls.rootCert = file.file(QStringLiteral("sslrootcert"));
    tls.cert = file.file(QStringLiteral("sslcert"));
    tls.key = file.file(QStringLiteral("sslkey"));
    return tls;
}

// A switch a site writes by hand: on, yes, true or 1; anything else leaves it off.
bool isOn(const QString& value)
{
    const QString s = value.trimmed().toLower();
    return s == u"on" || s == u"yes" || s == u"true" || s == u"1";
}

} // namespace

QString DeploymentSettings::defaultPath()
{
    // The environment variable wins over the installed layout's path; one set to an empty text
    // counts as unset.
    const QString env = qEnvironmentVariable("VALTO_SETTINGS");
    if (!env.isEmpty())
        return env;
    return valto::InstallLayout::current().defaultSettingsPath();
}

bool DeploymentSettings::isPostgres() const
{
    return driver.compare(QLatin1String("POSTGRESQL"), Qt::CaseInsensitive) == 0;
}

// Builds the NAME=value lines that Database::setParams() takes. The TLS settings are not among
// them, because Database receives those apart, through setTls().
QStringList DeploymentSettings::connectionParams() const
{
    QStringList lines{QStringLiteral("SERVER NAME=") + serverName};
    if (isPostgres()) {
        if (!hostName.isEmpty())
            lines << QStringLiteral("HOST NAME=") + hostName;
        if (!port.isEmpty())
            lines << QStringLiteral("PORT=") + port;
        // A timeout of 0 means waiting without limit and is expressed by leaving the line out.
        if (lockTimeoutMs > 0)
            lines << QStringLiteral("LOCK TIMEOUT=") + QString::number(lockTimeoutMs);
    }
    return lines << QStringLiteral("USER NAME=") + userName << QStringLiteral("PASSWORD=") + password;
}

DeploymentSettings DeploymentSettings::load()
{
    return load(defaultPath());
}

DeploymentSettings DeploymentSettings::load(const QString& path)
{
    const QFileInfo info(path);
    // A folder at this path exists too, but is reported in the same way as a missing file.
    if (!info.exists() || !info.isFile())
        throw EInvalidArgument(QStringLiteral("Deployment settings file not found: %1").arg(path));
    std::optional<IniFile> ini = IniFile::read(path);
    if (!ini)
        throw EInvalidArgument(QStringLiteral("Deployment settings file cannot be read: %1").arg(path));
    // The parsed file is moved out of the optional, so everything below must read through file and
    // no longer through ini.
    const SettingsFile file{std::move(*ini), path, info.absolutePath()};
    DeploymentSettings s;
    // Asks value() directly because text() would turn a missing driver into an empty name and hide
    // the default.
    s.driver = file.ini.value(kDatabaseSection, QStringLiteral("driver")).value_or(QStringLiteral("ORACLE"));
    s.serverName = file.text(QStringLiteral("server_name"));
    s.userName = file.text(QStringLiteral("user_name"));
    s.password = file.text(QStringLiteral("password"));
    s.rolePassword = file.text(QStringLiteral("role_password"));
    s.hostName = file.text(QStringLiteral("host"));
    s.port = ports(file);
    s.lockTimeoutMs = lockTimeout(file);
    s.tls = tlsSettings(file);
    const QString report = QStringLiteral("report");
    s.footerBrand = file.text(QStringLiteral("footer_brand"), report).trimmed();
    s.reportOutline = isOn(file.text(QStringLiteral("outline"), report));
    s.reportTextSearch = isOn(file.text(QStringLiteral("text_search"), report));
    // With drivers other than PostgreSQL a relative server name is resolved against the settings
    // file's folder, not the working directory: "data/site.db" beside /srv/app/valto.ini becomes
    // "/srv/app/data/site.db". An empty name and SQLite's ":memory:" are not paths and stay as
    // they are.
    if (!s.isPostgres() && !s.serverName.isEmpty() && s.serverName != u":memory:"
        && QFileInfo(s.serverName).isRelative())
        s.serverName = QDir::cleanPath(info.absoluteDir().filePath(s.serverName));
    return s;
}

void DeploymentSettings::write(const QString& path) const
{
    // Create the file owner-only before any secret goes into it.
    {
        // Truncating matters as well: QSettings merges with the keys it finds in a file, so an old
        // host or port that is left out below would otherwise survive. The block closes the file
        // before QSettings opens it.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EInvalidArgument(QStringLiteral("Deployment settings file cannot be written: %1").arg(path));
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    {
        QSettings ini(path, QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("database"));
        ini.setValue(QStringLiteral("driver"), driver);
        ini.setValue(QStringLiteral("server_name"), serverName);
        ini.setValue(QStringLiteral("user_name"), userName);
        ini.setValue(QStringLiteral("password"), password);
        ini.setValue(QStringLiteral("role_password"), rolePassword);
        if (!hostName.isEmpty())
            ini.setValue(QStringLiteral("host"), hostName);
        if (!port.isEmpty())
            ini.setValue(QStringLiteral("port"), port);
        if (lockTimeoutMs > 0)
            ini.setValue(QStringLiteral("lock_timeout_ms"), lockTimeoutMs);
        const std::pair<const char*, const QString*> tlsKeys[] = {
            {"sslmode", &tls.mode}, {"sslrootcert", &tls.rootCert}, {"sslcert", &tls.cert}, {"sslkey", &tls.key}};
        // Empty values are left out, since load() reads a missing key as empty anyway.
        for (const auto& [key, value] : tlsKeys) {
            if (!value->isEmpty())
                ini.setValue(QLatin1String(key), *value);
        }
        // The keys below name their own section; with the group still open they would land under
        // database/report.
        ini.endGroup();
        if (!footerBrand.isEmpty())
            ini.setValue(QStringLiteral("report/footer_brand"), footerBrand);
        if (reportOutline)
            ini.setValue(QStringLiteral("report/outline"), QStringLiteral("on"));
        if (reportTextSearch)
            ini.setValue(QStringLiteral("report/text_search"), QStringLiteral("on"));
        // Writes now rather than in the destructor, where a failure could no longer be reported
        // through status().
        ini.sync();
        if (ini.status() != QSettings::NoError)
            throw EInvalidArgument(QStringLiteral("Deployment settings file cannot be written: %1").arg(path));
    }
    // QSettings may have put a new file in place of the one created above, so the permissions are
    // set again once it is done.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace valto::db
