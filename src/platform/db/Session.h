#pragma once

#include <QString>

namespace valto::db {

// An engine session. A connection handle carries the name of the session that made it; a
// database accepts only handles of its own session.
class Session {
public:
    explicit Session(QString name);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The session named "Default", shared by every database that names no other.
    static Session& defaultSession();

    const QString& name() const { return m_name; }

private:
    QString m_name;
};

} // namespace valto::db
