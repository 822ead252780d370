#include "platform/db/DeploymentSettings.h"

#include "platform/core/Exception.h"
#include "platform/core/InstallLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <limits>

namespace valto::db {

namespace {

// The text as written in the file: the INI reader splits a value at its commas.
QString rawValue(const QSettings& ini, const QString& key)
{
    const QVariant v = ini.value(key);
    return v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
}

// A numeric setting that does not read as a number is refused: read as 0 it would, for a lock
// timeout, leave a run waiting on a lock for ever.
[[noreturn]] void refuse(const QSettings& ini, const QString& key, const QString& what, const QString& text,
                         const QString& path)
{
    throw EInvalidArgument(QStringLiteral("Deployment settings file %1: [%2] %3 must be %4; it reads \"%5\"")
                               .arg(path, ini.group(), key, what, text));
}

bool wholeNumberIn(const QString& text, qlonglong min, qlonglong max, qlonglong* n)
{
    bool ok = false;
    *n = text.trimmed().toLongLong(&ok);
    return ok && *n >= min && *n <= max;
}

int lockTimeout(const QSettings& ini, const QString& path)
{
    const QString key = QStringLiteral("lock_timeout_ms");
    const QString text = rawValue(ini, key).trimmed();
    qlonglong n = 0;
    if (!text.isEmpty() && !wholeNumberIn(text, 0, std::numeric_limits<int>::max(), &n))
        refuse(ini, key, QStringLiteral("a whole number of milliseconds (0 waits without limit)"), text, path);
    return int(n);
}

// One port, or one per host of a host list, as libpq takes them.
QString ports(const QSettings& ini, const QString& path)
{
    const QString key = QStringLiteral("port");
    const QString text = rawValue(ini, key).trimmed();
    if (text.isEmpty())
        return text;
    QStringList out;
    for (const QString& item : text.split(QLatin1Char(','))) {
        qlonglong n = 0;
        if (!wholeNumberIn(item, 1, 65535, &n))
            refuse(ini, key, QStringLiteral("a port number from 1 to 65535, or one per host separated by commas"), text,
                   path);
        out << QString::number(n);
    }
    return out.join(QLatin1Char(','));
}

// A switch a site writes by hand: on, yes, true or 1; anything else leaves it off.
bool isOn(const QVariant& v)
{
    const QString s = v.toString().trimmed().toLower();
    return s == u"on" || s == u"yes" || s == u"true" || s == u"1";
}

} // namespace

QString DeploymentSettings::defaultPath()
{
    const QString env = qEnvironmentVariable("VALTO_SETTINGS");
    if (!env.isEmpty())
        return env;
    return valto::InstallLayout::current().defaultSettingsPath();
}

bool DeploymentSettings::isPostgres() const
{
    return driver.compare(QLatin1String("POSTGRESQL"), Qt::CaseInsensitive) == 0;
}

QStringList DeploymentSettings::connectionParams() const
{
    QStringList lines{QStringLiteral("SERVER NAME=") + serverName};
    if (isPostgres()) {
        if (!hostName.isEmpty())
            lines << QStringLiteral("HOST NAME=") + hostName;
        if (!port.isEmpty())
            lines << QStringLiteral("PORT=") + port;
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
    if (!info.exists() || !info.isFile())
        throw EInvalidArgument(QStringLiteral("Deployment settings file not found: %1").arg(path));
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw EInvalidArgument(QStringLiteral("Deployment settings file cannot be read: %1").arg(path));
    ini.beginGroup(QStringLiteral("database"));
    DeploymentSettings s;
    s.driver = ini.value(QStringLiteral("driver"), QStringLiteral("ORACLE")).toString();
    s.serverName = ini.value(QStringLiteral("server_name")).toString();
    s.userName = ini.value(QStringLiteral("user_name")).toString();
    s.password = ini.value(QStringLiteral("password")).toString();
    s.rolePassword = ini.value(QStringLiteral("role_password")).toString();
    s.hostName = ini.value(QStringLiteral("host")).toString();
    s.port = ports(ini, path);
    s.lockTimeoutMs = lockTimeout(ini, path);
    ini.endGroup();
    s.footerBrand = ini.value(QStringLiteral("report/footer_brand")).toString().trimmed();
    s.reportOutline = isOn(ini.value(QStringLiteral("report/outline")));
    s.reportTextSearch = isOn(ini.value(QStringLiteral("report/text_search")));
    if (!s.isPostgres() && !s.serverName.isEmpty() && s.serverName != u":memory:"
        && QFileInfo(s.serverName).isRelative())
        s.serverName = QDir::cleanPath(info.absoluteDir().filePath(s.serverName));
    return s;
}

void DeploymentSettings::write(const QString& path) const
{
    // Create the file owner-only before any secret goes into it.
    {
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
        ini.endGroup();
        if (!footerBrand.isEmpty())
            ini.setValue(QStringLiteral("report/footer_brand"), footerBrand);
        if (reportOutline)
            ini.setValue(QStringLiteral("report/outline"), QStringLiteral("on"));
        if (reportTextSearch)
            ini.setValue(QStringLiteral("report/text_search"), QStringLiteral("on"));
        ini.sync();
        if (ini.status() != QSettings::NoError)
            throw EInvalidArgument(QStringLiteral("Deployment settings file cannot be written: %1").arg(path));
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace valto::db
