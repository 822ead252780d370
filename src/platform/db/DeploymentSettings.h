#pragma once

#include <QString>
#include <QStringList>

namespace valto::db {

// Where the database is and which account reaches it. Read from an INI file whose path is the
// environment variable VALTO_SETTINGS, by default valto.ini beside the running executable
// (installed: /etc/valto/valto.ini).
// Values are secrets: never log or print them.
class DeploymentSettings {
public:
    QString driver = QStringLiteral("ORACLE");   // ORACLE or SQLITE: the reference server; POSTGRESQL
    QString serverName;       // SQLite: database file, relative paths resolved against the INI folder;
                              // PostgreSQL: the database name
    QString hostName;         // PostgreSQL: host name or unix-socket folder; empty for libpq's default
    QString port;             // PostgreSQL: empty for libpq's default
    int lockTimeoutMs = 0;    // PostgreSQL: a statement waiting longer on a lock fails; 0 waits
    QString userName;
    QString password;
    QString rolePassword;
    QString footerBrand;      // [report] footer_brand, trimmed; empty when not set
    bool reportOutline = false;    // [report] outline: the preview's group tree, PDF bookmarks
    bool reportTextSearch = false; // [report] text_search: the preview's find box

    bool isPostgres() const;
    // The engine's connection parameter lines for this account (secrets included).
    QStringList connectionParams() const;

    static QString defaultPath();
    // Throws EInvalidArgument (naming the path) when the file is missing or unreadable.
    static DeploymentSettings load();
    static DeploymentSettings load(const QString& path);
    // Creates or replaces the file, readable by its owner only (0600).
    void write(const QString& path) const;
};

} // namespace valto::db
