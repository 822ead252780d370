/*
 * Runs SQL on an SQLite file behind the Connection interface. openSqlite() opens the file,
 * registers the Oracle functions and then runs the initializers; attachSqlite() puts the same
 * class on an existing handle. query() and execute() fetch the parsed form of their text from
 * m_programs, take a prepared statement through m_statements, bind the parameters and step it. A
 * statement borrowed from that cache is reset when the local Statement goes out of scope, so
 * query() copies the cells into the ResultSet before it returns.
 */
#include "platform/db/SqliteDriver.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/db/ConnectionHandle.h"
#include "platform/db/DriverEngines.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/RepeatedTexts.h"
#include "platform/db/Sqlite.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <cstring>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace valto::db {

namespace sqlite {

namespace {
// The list is built on first use, so a static object in another file can register an initializer
// before main() whatever the order of static construction.
std::vector<Initializer>& initializers()
{
    static std::vector<Initializer> list;
    return list;
}
} // namespace

void addConnectionInitializer(Initializer initializer)
{
    initializers().push_back(std::move(initializer));
}

} // namespace sqlite

namespace driver {

namespace {

// The order of the tests matters: whole-number declarations must be caught before the general NUM
// test. NUMBER(10) and NUMBER(10,0) give Integer, NUMBER(10,2) falls through to Float,
// VARCHAR2(20) gives Text. SQLite has no declared type for an expression such as count(*), so that
// column comes out Unknown and query() settles it from the data.
FieldType typeFromDeclaration(const char* decl)
{
    if (!decl || !*decl)
        return FieldType::Unknown;
    const QByteArray d = QByteArray(decl).toUpper();
    if (d.contains("DATE") || d.contains("TIME"))
        return FieldType::DateTime;
    if (d.contains("INT"))
        return FieldType::Integer;
    // NUMBER(p) and NUMBER(p,0) hold whole numbers, as INTEGER does.
    static const QRegularExpression whole(QStringLiteral("^(NUMBER|NUMERIC|DECIMAL)\\s*\\(\\s*\\d+\\s*(,\\s*0\\s*)?\\)$"));
    if (whole.match(QString::fromLatin1(d)).hasMatch())
        return FieldType::Integer;
    if (d.contains("CHAR") || d.contains("TEXT") || d.contains("CLOB"))
        return FieldType::Text;
    if (d.contains("BLOB") || d.contains("RAW") || d.contains("BINARY"))
        return FieldType::Blob;
    if (d.contains("NUM") || d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB") || d.contains("DEC"))
        return FieldType::Float;
    return FieldType::Unknown;
}

// Takes the storage class of a column's first non-NULL value; a column without one arrives as
// SQLITE_NULL and becomes Text.
FieldType typeFromStorage(int storage)
{
    switch (storage) {
    case SQLITE_INTEGER: return FieldType::Integer;
    case SQLITE_FLOAT: return FieldType::Float;
    case SQLITE_BLOB: return FieldType::Blob;
    default: return FieldType::Text;
    }
}

using sqlite::Statement;

// The server reads an empty text as NULL.
void bindValue(Statement& stmt, int i, const QVariant& v)
{
    // A date travels as its day number, the form the SQL date functions compute with. Its type id
    // is known only at run time, so it cannot be a case label below.
    if (v.typeId() == qMetaTypeId<valto::DateTime>() && !v.isNull()) {
        stmt.bind(i, v.value<valto::DateTime>().days());
        return;
    }
    // A null variant of whatever type takes the NULL branch, so a typed null integer is not bound
    // as 0.
    switch (v.isNull() ? int(QMetaType::UnknownType) : v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        stmt.bindNull(i);
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        stmt.bind(i, v.toDouble());
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Bool:
        stmt.bind(i, qint64(v.toLongLong()));
        break;
    case QMetaType::QByteArray: {
        // A blob parameter is never NULL here, even an empty one.
        const QByteArray b = v.toByteArray();
        // bindBlob() turns a null array into NULL; the empty literal makes an array that is empty
        // but not null.
        stmt.bindBlob(i, b.isNull() ? QByteArray("") : b);
        break;
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        if (t.isEmpty())
            stmt.bindNull(i);
        else
            stmt.bindUtf8(i, t);
        break;
    }
    }
}

void bindParams(Statement& stmt, const dialect::Statement& st, const std::vector<QVariant>& params)
{
    // SQLite reports the highest parameter number, not how many occur: with ?1 and ?3 the count is
    // 3 and number 2 has no name, so it is skipped.
    const int count = sqlite3_bind_parameter_count(stmt.get());
    for (int i = 1; i <= count; ++i) {
        const char* name = sqlite3_bind_parameter_name(stmt.get(), i);
        if (!name)
            continue;
        // ?2 reads element 1. A statement with constants of its own takes its values from them and
        // ignores params; a number past the end of the list binds NULL.
        const int n = std::atoi(name + 1) - 1;   // "?N"
        if (!st.constants.isEmpty())
            bindValue(stmt, i, n < st.constants.size() ? st.constants[n] : QVariant());
        else
            bindValue(stmt, i, n >= 0 && size_t(n) < params.size() ? params[size_t(n)] : QVariant());
    }
}

class SqliteConnection final : public NativeConnection<sqlite3, sqlite3_close_v2> {
public:
    SqliteConnection(sqlite3* db, const QString& sessionName, const QString& userName)
        : NativeConnection(db, "SQLITE", sessionName, userName)
    {
    }
    using NativeConnection::NativeConnection;
    // Runs before the base class destructor, so the cached statements are finalized while the
    // connection handle still exists.
    ~SqliteConnection() override
    {
        for (sqlite3_stmt* stmt : std::as_const(m_statements))
            sqlite3_finalize(stmt);
    }

    QString driverName() const override { return QStringLiteral("SQLITE"); }

    ResultSet query(const QString& sql, const std::vector<QVariant>& params) override
    {
        const auto prog = m_programs.get(sql);
        if (prog->block || prog->statements.size() != 1)
            throw EDatabaseError(QStringLiteral("Error creating cursor handle"));
        const dialect::Statement& st = prog->statements.front();
        Statement stmt = statement(st.sql);
        sqlite3_stmt* s = stmt.get();
        const int cols = sqlite3_column_count(s);
        // Tested before the first step, so a plain INSERT passed to query() is refused without
        // having run.
        if (cols == 0)
            throw EDatabaseError(QStringLiteral("Error creating cursor handle"));
        bindParams(stmt, st, params);

        ResultSet rs;
        rs.columns.resize(size_t(cols));
        for (int c = 0; c < cols; ++c) {
            QString name = QString::fromUtf8(sqlite3_column_name(s, c));
            // The server reports unquoted names in upper case.
            if (!prog->quotedNames.contains(name))
                name = name.toUpper();
            rs.columns[size_t(c)] = ColumnInfo{name, typeFromDeclaration(sqlite3_column_decltype(s, c))};
        }
        std::vector<int> firstStorage(size_t(cols), SQLITE_NULL);
        RepeatedTexts texts{static_cast<std::size_t>(cols)};
        while (stmt.step()) {
            // Cells are appended row by row, so row r, column c ends up at index r * cols + c.
            for (int c = 0; c < cols; ++c) {
                const int type = sqlite3_column_type(s, c);
                switch (type) {
                case SQLITE_INTEGER:
                    rs.cells.emplace_back(qint64(sqlite3_column_int64(s, c)));
                    break;
                case SQLITE_FLOAT:
                    rs.cells.emplace_back(sqlite3_column_double(s, c));
                    break;
                case SQLITE_TEXT: {
                    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
                    rs.cells.push_back(texts.value(size_t(c), QByteArrayView(t, sqlite3_column_bytes(s, c))));
                    break;
                }
                case SQLITE_BLOB: {
                    const auto* b = static_cast<const char*>(sqlite3_column_blob(s, c));
                    rs.cells.emplace_back(QByteArray(b, sqlite3_column_bytes(s, c)));
                    break;
                }
                default:
                    rs.cells.emplace_back();
                    break;
                }
                if (firstStorage[size_t(c)] == SQLITE_NULL)
                    firstStorage[size_t(c)] = type;
            }
            ++rs.rowCount;
        }
        for (int c = 0; c < cols; ++c) {
            ColumnInfo& col = rs.columns[size_t(c)];
            // A declared type wins over the data; a count(*) column has none and becomes Integer
            // from its first value.
            if (col.type == FieldType::Unknown)
                col.type = typeFromStorage(firstStorage[size_t(c)]);
        }
        return rs;
    }

    // A block runs its statements in order inside a savepoint, which also works when a transaction
    // is already open; a single statement runs directly.
    void execute(const QString& sql, const std::vector<QVariant>& params) override
    {
        const auto prog = m_programs.get(sql);
        if (!prog->block) {
            run(prog->statements.front(), params);
            return;
        }
        // Blocks are atomic: every statement or none.
        sqlite::exec(m_db, "SAVEPOINT valto_block");
        try {
            for (const dialect::Statement& st : prog->statements)
                run(st, params);
        } catch (...) {
            // ROLLBACK TO undoes the changes but leaves the savepoint in place, so RELEASE has to
            // follow. The plain C call ignores its own failure, which keeps the original exception
            // as the one rethrown.
            sqlite3_exec(m_db, "ROLLBACK TO valto_block; RELEASE valto_block", nullptr, nullptr, nullptr);
            throw;
        }
        sqlite::exec(m_db, "RELEASE valto_block");
    }

    // False means no snapshot was taken: a transaction is already open, or the journal is not in
    // WAL mode, as for a :memory: database. After true, a read transaction is left open for
    // endReadSnapshot() to end.
    bool beginReadSnapshot() override
    {
        if (!sqlite3_get_autocommit(m_db) || !writeAheadLog())
            return false;
        // Deferred: the first read takes the snapshot, so read now. In WAL a reader holds up
        // no writer; it only keeps the log from being checkpointed past its snapshot.
        sqlite::exec(m_db, "BEGIN DEFERRED; SELECT count(*) FROM sqlite_schema");
        return true;
    }

    void endReadSnapshot() override
    {
        // Commit, not rollback: nothing of ours was written, and whatever another user of a
        // shared connection wrote meanwhile must not be lost with it.
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    // In a rollback journal a held read transaction keeps every writer from committing, so a
    // report left open in its preview would fail the plant's writes with "database is locked".
    bool writeAheadLog()
    {
        Statement mode = statement(QStringLiteral("PRAGMA journal_mode"));
        return mode.step()
               && QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0)))
                          .compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
    }

    void run(const dialect::Statement& st, const std::vector<QVariant>& params)
    {
        // Rows the statement yields are discarded; on an exception the destructor still resets or
        // finalizes it.
        Statement stmt = statement(st.sql);
        bindParams(stmt, st, params);
        while (stmt.step()) {
        }
    }

    // The connection's prepared statement for this text, prepared on its first use and kept:
    // a report that runs one text many times is planned once. A statement still stepping
    // (a use nested in another) gets a private one.
    Statement statement(const QString& sql)
    {
        auto it = m_statements.constFind(sql);
        if (it != m_statements.constEnd()) {
            // Resetting a busy statement would cut off the loop that is still reading from it.
            if (!sqlite3_stmt_busy(*it))
                return Statement::borrow(m_db, *it);
            return Statement(m_db, sql);
        }
        // At 64 texts the idle statements are dropped together, so the next new text starts a
        // nearly empty cache. Busy ones stay, which can leave the count above the limit.
        if (m_statements.size() >= 64)
            dropStatements();
        sqlite3_stmt* stmt = sqlite::prepare(m_db, sql);
        m_statements.insert(sql, stmt);
        return Statement::borrow(m_db, stmt);
    }

    // A statement still stepping stays: its user resets it when done.
    void dropStatements()
    {
        for (auto it = m_statements.begin(); it != m_statements.end();) {
            if (sqlite3_stmt_busy(*it)) {
                ++it;
                continue;
            }
            sqlite3_finalize(*it);
            it = m_statements.erase(it);
        }
    }

    sqlite3* const m_db = native();
    ProgramCache m_programs{dialect::Target::Sqlite};
    QHash<QString, sqlite3_stmt*> m_statements;
};

} // namespace

bool isSqliteDriver(const QString& name)
{
    return name.compare(QLatin1String("ORACLE"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("SQLITE"), Qt::CaseInsensitive) == 0;
}

std::unique_ptr<Connection> openSqlite(const QStringList& params, const QString& sessionName)
{
    sqlite::ConnectionInfo info{params};
    const QString path = info.param(QStringLiteral("SERVER NAME")).trimmed();
    if (path.isEmpty())
        throw EDatabaseError(QStringLiteral("The connection parameter SERVER NAME is missing"));
    const bool create = info.param(QStringLiteral("CREATE")).trimmed().compare(QLatin1String("TRUE"),
                                                                                Qt::CaseInsensitive) == 0;
    const bool memory = path == u":memory:";
    // Checked here to give an error naming the path; without CREATE, SQLite would refuse the
    // missing file in its own words. :memory: has no file to look for.
    if (!create && !memory && !QFileInfo::exists(path))
        throw EDatabaseError(QStringLiteral("Database file not found: %1").arg(path));

    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw EDatabaseError(msg, rc);
    }
    auto conn = std::make_unique<SqliteConnection>(db, sessionName, info.param(QStringLiteral("USER NAME")));
    sqlite3_busy_timeout(db, 5000);
    sqlite3_extended_result_codes(db, 1);
    // On any refusal below the connection object closes the file.
    sqlite::installDialect(db, info);
    for (const sqlite::Initializer& init : sqlite::initializers())
        init(db, info);
    return conn;
}

std::unique_ptr<Connection> attachSqlite(ConnectionHandle* handle)
{
    return std::make_unique<SqliteConnection>(handle);
}

} // namespace driver

} // namespace valto::db
