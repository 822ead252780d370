#pragma once

#include "platform/db/TlsSettings.h"

#include <QString>
#include <QStringList>

namespace valto::db {

// Where the database is and which account reaches it. Read from an INI file whose path is the
// environment variable VALTO_SETTINGS, by default valto.ini beside the running executable
// (installed: /etc/valto/valto.ini).
// Values are secrets: never log or print them. Every text keeps each character it was written
// with (QSettings' quoting and escapes apply; an unquoted comma is a plain character).
class DeploymentSettings {
public:
    QString driver = QStringLiteral("ORACLE");   // ORACLE or SQLITE: the reference server; POSTGRESQL
    QString serverName;       // SQLite: database file, relative paths resolved against the INI folder;
                              // PostgreSQL: the database name
    QString hostName;         // PostgreSQL: host name or unix-socket folder; empty for libpq's default
    QString port;             // PostgreSQL: empty for libpq's default
    int lockTimeoutMs = 0;    // PostgreSQL: a statement waiting longer on a lock fails; 0 waits
    TlsSettings tls;          // PostgreSQL: sslmode, sslrootcert, sslcert, sslkey; relative
                              // certificate paths resolved against the INI folder
    QString userName;
    QString password;
    QString rolePassword;
    QString footerBrand;      // [report] footer_brand, trimmed; empty when not set
    bool reportOutline = false;    // [report] outline: the preview's group tree, PDF bookmarks
    bool reportTextSearch = false; // [report] text_search: the preview's find box

    bool isPostgres() const;
    // The engine's connection parameter lines for this account (secrets included). TLS is no
    // parameter line: the database takes `tls` on its own, so session rows cannot change it.
    QStringList connectionParams() const;

    static QString defaultPath();
    // Throws EInvalidArgument (naming the path) when the file is missing or unreadable, and
    // (naming the setting) when a number or sslmode does not read.
    static DeploymentSettings load();
    static DeploymentSettings load(const QString& path);
    // Creates or replaces the file, readable by its owner only (0600).
    void write(const QString& path) const;
};

} // namespace valto::db
