#pragma once

// The one RAII layer over the SQLite C API: the driver, the reference server's own tools and
// the data generator all go through it. Errors become valto::EDatabaseError.

#include <QByteArray>
#include <QString>
#include <sqlite3.h>

#include <memory>
#include <utility>

namespace valto::db::sqlite {

// The server's message, unchanged (callers and the error wording table match on it); the code
// is the message's own ORA number when it has one, else SQLite's extended code.
[[noreturn]] void fail(sqlite3* db);

// Runs one or more statements without results.
void exec(sqlite3* db, const char* sql);
void exec(sqlite3* db, const QString& sql);

// Prepares one statement; an empty text is an error rather than a null statement.
sqlite3_stmt* prepare(sqlite3* db, const QString& sql);

// A prepared statement; bind() counts from 1 like SQLite. An own statement is finalized on
// every path; one borrowed from a cache is reset and unbound for its next use instead.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql) : m_db(db), m_stmt(prepare(db, sql)), m_owned(true) {}
    static Statement borrow(sqlite3* db, sqlite3_stmt* cached) { return Statement(db, cached); }
    ~Statement()
    {
        if (m_owned)
            sqlite3_finalize(m_stmt);
        else
            reset();
    }
    Statement(Statement&& other) noexcept
        : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr)), m_owned(other.m_owned)
    {
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    sqlite3_stmt* get() const { return m_stmt; }

    Statement& bind(int i, qint64 v) { check(sqlite3_bind_int64(m_stmt, i, v)); return *this; }
    Statement& bind(int i, int v) { return bind(i, qint64(v)); }
    Statement& bind(int i, double v) { check(sqlite3_bind_double(m_stmt, i, v)); return *this; }
    Statement& bind(int i, const QString& v) { return bindUtf8(i, v.toUtf8()); }
    Statement& bind(int i, const char* v) { return bind(i, QString::fromUtf8(v)); }
    Statement& bindUtf8(int i, const QByteArray& utf8)
    {
        check(sqlite3_bind_text(m_stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // A null array binds NULL.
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
        if (!m_stmt)
            return;
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

    int columnCount() const { return sqlite3_column_count(m_stmt); }
    int type(int col) const { return sqlite3_column_type(m_stmt, col); }
    bool isNull(int col) const { return type(col) == SQLITE_NULL; }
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
    Statement(sqlite3* db, sqlite3_stmt* cached) : m_db(db), m_stmt(cached), m_owned(false) {}
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            fail(m_db);
    }

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_owned;
};

// An owned connection of a tool (no session functions, no authorizer).
struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using OwnedConnection = std::unique_ptr<sqlite3, ConnectionCloser>;

OwnedConnection open(const QString& path, bool create);

} // namespace valto::db::sqlite
