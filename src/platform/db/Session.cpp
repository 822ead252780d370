/*
 * Builds sessions and hands out one shared default, made on first use.
 */
#include "platform/db/Session.h"

namespace valto::db {

Session::Session(QString name) : m_name(std::move(name)) {}

Session& Session::defaultSession()
{
    static Session session(QStringLiteral("Default"));
    return session;
}

} // namespace valto::db
