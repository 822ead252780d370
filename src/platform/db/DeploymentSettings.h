#pragma once

#include <QString>

namespace valto::db {

// Where the database is and which account reaches it. Read from an INI file whose path is the
// environment variable VALTO_SETTINGS, by default valto.ini beside the running executable.
// Values are secrets: never log or print them.
class DeploymentSettings {
public:
    QString driver = QStringLiteral("ORACLE");
    QString serverName;       // SQLite: database file, relative paths resolved against the INI folder
    QString userName;
    QString password;
    QString rolePassword;
    QString footerBrand;      // [report] footer_brand, trimmed; empty when not set

    static QString defaultPath();
    // Throws EInvalidArgument (naming the path) when the file is missing or unreadable.
    static DeploymentSettings load();
    static DeploymentSettings load(const QString& path);
    // Creates or replaces the file, readable by its owner only (0600).
    void write(const QString& path) const;
};

} // namespace valto::db
