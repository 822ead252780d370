#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace valto::db {

// libpq's TLS settings of a link to a PostgreSQL server: sslmode, sslrootcert, sslcert, sslkey.
// They are always given to libpq in full, so neither the environment (PGSSLMODE, PGREQUIRESSL,
// PGSSLMINPROTOCOLVERSION) nor a connection parameter line can lower what a link gets.
struct TlsSettings {
    QString mode;       // empty: verify-full (unix sockets ignore TLS whatever the mode)
    QString rootCert;   // the certificate authorities that vouch for the server; empty: libpq's
                        // default (PGSSLROOTCERT, else ~/.postgresql/root.crt)
    QString cert;       // a client certificate and its key, when the server asks for one
    QString key;

    bool operator==(const TlsSettings&) const = default;

    // libpq's modes, weakest first.
    static const QStringList& modes();
    // A host libpq reaches over the network: not empty and not a unix-socket folder (starting
    // with '/' or '@'); a host list is one when any of its hosts is.
    static bool isNetworkHost(const QString& host);

    QString effectiveMode() const;
    // Keywords and values for PQconnectdbParams.
    std::vector<std::pair<QByteArray, QByteArray>> libpqKeywords() const;
};

} // namespace valto::db
