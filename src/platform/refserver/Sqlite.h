#pragma once

// Thin RAII helpers over the SQLite C API for the reference server's own work
// (schema, accounts, data generation). Errors become valto::EDatabaseError.

#include "platform/core/Exception.h"

#include <QByteArray>
#include <QString>
#include <sqlite3.h>

#include <memory>

namespace valto::refserver::sql {

// The server's message, unchanged: callers and the error wording table match on it.
[[noreturn]] inline void fail(sqlite3* db)
{
    throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db)), sqlite3_extended_errcode(db));
}

// Runs one or more statements without results.
inline void exec(sqlite3* db, const QString& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        QString message = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
        sqlite3_free(err);
        throw EDatabaseError(message);
    }
}

// A prepared statement; bind() counts from 1 like SQLite.
class Statement {
public:
    Statement(sqlite3* db, const QString& sqlText) : m_db(db)
    {
        const QByteArray utf8 = sqlText.toUtf8();
        if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr) != SQLITE_OK)
            fail(db);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int i, qint64 v) { check(sqlite3_bind_int64(m_stmt, i, v)); return *this; }
    Statement& bind(int i, int v) { return bind(i, qint64(v)); }
    Statement& bind(int i, double v) { check(sqlite3_bind_double(m_stmt, i, v)); return *this; }
    Statement& bind(int i, const QString& v)
    {
        const QByteArray utf8 = v.toUtf8();
        check(sqlite3_bind_text(m_stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int i, const char* v) { return bind(i, QString::fromUtf8(v)); }
    Statement& bindBlob(int i, const QByteArray& v)
    {
        if (v.isNull())
            return bindNull(i);
        check(sqlite3_bind_blob(m_stmt, i, v.constData(), int(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bindNull(int i) { check(sqlite3_bind_null(m_stmt, i)); return *this; }

    // True while a row is available.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail(m_db);
        return false;
    }
    // Runs a statement without results and makes it ready for the next bindings.
    void run()
    {
        while (step()) {
        }
        reset();
    }
    void reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

    bool isNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
    qint64 integer(int col) const { return sqlite3_column_int64(m_stmt, col); }
    double real(int col) const { return sqlite3_column_double(m_stmt, col); }
    QString text(int col) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, col)) : QString();
    }
    QByteArray blob(int col) const
    {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, col));
        return p ? QByteArray(p, sqlite3_column_bytes(m_stmt, col)) : QByteArray();
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            fail(m_db);
    }

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// An owned connection of the server's own tools (no session functions, no authorizer).
struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

inline Connection open(const QString& path, bool create)
{
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK)
        throw EDatabaseError(QStringLiteral("Cannot open database %1: %2")
                                 .arg(path, QString::fromUtf8(raw ? sqlite3_errmsg(raw) : "out of memory")));
    sqlite3_busy_timeout(raw, 5000);
    return db;
}

} // namespace valto::refserver::sql
