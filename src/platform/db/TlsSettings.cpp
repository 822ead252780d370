/*
 * Turns the TLS choices of a link into the keyword and value pairs that libpq takes, with
 * verify-full standing in when no mode was picked. The keyword list takes its mode through
 * effectiveMode, so the fallback lives in one place, while the mode list and the host test need no
 * instance.
 */
#include "platform/db/TlsSettings.h"

namespace valto::db {

const QStringList& TlsSettings::modes()
{
    static const QStringList list{QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                  QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return list;
}

bool TlsSettings::isNetworkHost(const QString& host)
{
    // A text without a comma gives a single piece, so one host and a list take the same path:
    // "/tmp,db1" counts because of its second piece.
    for (const QString& one : host.split(u',')) {
        const QString h = one.trimmed();
        if (!h.isEmpty() && !h.startsWith(u'/') && !h.startsWith(u'@'))
            return true;
    }
    return false;
}

QString TlsSettings::effectiveMode() const
{
    // Also for an empty host: libpq then takes PGHOST, which may name a network host.
    return mode.isEmpty() ? QStringLiteral("verify-full") : mode;
}

std::vector<std::pair<QByteArray, QByteArray>> TlsSettings::libpqKeywords() const
{
    std::vector<std::pair<QByteArray, QByteArray>> out{
        {QByteArrayLiteral("sslmode"), effectiveMode().toUtf8()},
        // libpq's own default, said so that PGSSLMINPROTOCOLVERSION cannot lower it.
        {QByteArrayLiteral("ssl_min_protocol_version"), QByteArrayLiteral("TLSv1.2")},
    };
    // An unset path is left out of the list, so libpq looks it up by its own defaults.
    if (!rootCert.isEmpty())
        out.emplace_back(QByteArrayLiteral("sslrootcert"), rootCert.toUtf8());
    if (!cert.isEmpty())
        out.emplace_back(QByteArrayLiteral("sslcert"), cert.toUtf8());
    if (!key.isEmpty())
        out.emplace_back(QByteArrayLiteral("sslkey"), key.toUtf8());
    return out;
}

} // namespace valto::db
