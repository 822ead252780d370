/*
 * Turns failed SQLite calls into EDatabaseError and hands out prepared statements and open
 * connections. Errors reported by exec() and fail() take their code from errorCode(), so a caller
 * sees an Oracle number or an SQLite code through the same exception. prepare() leaves its caller
 * a statement to finalize, while open() returns a connection that closes itself.
 */
#include "platform/db/Sqlite.h"

#include "platform/core/Exception.h"

#include <QRegularExpression>

namespace valto::db::sqlite {

namespace {

int errorCode(sqlite3* db, const QString& message)
{
    // Server functions raise Oracle's errors ("ORA-01031: ...") through SQLite.
    static const QRegularExpression ora(QStringLiteral("^ORA-(\\d+)"));
    // "ORA-01031: ..." gives the code 1031, since toInt() drops the leading zero.
    const QRegularExpressionMatch m = ora.match(message);
    return m.hasMatch() ? m.captured(1).toInt() : sqlite3_extended_errcode(db);
}

} // namespace

void fail(sqlite3* db)
{
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    throw EDatabaseError(message, errorCode(db, message));
}

void exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString message = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
        sqlite3_free(err);
        throw EDatabaseError(message, errorCode(db, message));
    }
}

void exec(sqlite3* db, const QString& sql)
{
    exec(db, sql.toUtf8().constData());
}

sqlite3_stmt* prepare(sqlite3* db, const QString& sql)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail(db);
    }
    // Text holding just blanks or a comment prepares without error but yields no statement.
    if (!stmt)
        throw EDatabaseError(QStringLiteral("Empty SQL statement"));
    return stmt;
}

OwnedConnection open(const QString& path, bool create)
{
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    // SQLite can return a handle even when opening fails, so it is owned before rc is tested.
    OwnedConnection db(raw);
    if (rc != SQLITE_OK)
        throw EDatabaseError(QStringLiteral("Cannot open database %1: %2")
                                 .arg(path, QString::fromUtf8(raw ? sqlite3_errmsg(raw) : "out of memory")));
    sqlite3_busy_timeout(raw, 5000);
    return db;
}

} // namespace valto::db::sqlite
