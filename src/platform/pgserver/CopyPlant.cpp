/*
 * Copies the rows of a SQLite plant into the private tables of a PostgreSQL database with COPY,
 * all in one transaction. copyPlant reads and drops the foreign keys, has copyTable load each
 * table, then adds the keys again, so a failure on the way rolls everything back. copyTable turns
 * SQLite values into COPY text in a buffer that putCopyData sends in pieces, and finishCopy ends
 * the stream and collects the server's verdict. The target tables must exist already and are not
 * emptied first.
 */
#include "platform/pgserver/Server.h"

#include "platform/core/Exception.h"
#include "platform/db/Sqlite.h"
#include "platform/schema/Schema.h"

#include <QDate>

#include <cmath>

namespace valto::pgserver {

namespace {

// 1 MiB. The size is checked after a whole row, so a piece can exceed it by up to one row.
constexpr qsizetype kFlushBytes = 1 << 20;

// COPY's text format: backslash escapes for the characters that delimit fields and rows.
void appendText(QByteArray& out, const char* p, int n)
{
    for (int i = 0; i < n; ++i) {
        switch (p[i]) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += p[i];
        }
    }
}

// A reference DATE (days since 1899-12-30) as a timestamp to the second, like Oracle's DATE.
void appendTimestamp(QByteArray& out, double days)
{
    const qint64 seconds = std::llround(days * 86400.0);
    // Rounds down, where plain division would round towards zero, so that the time of day is never
    // negative. For -0.25 days, seconds is -21600, day is -1 and ofDay is 64800: 1899-12-29
    // 18:00:00.
    const qint64 day = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const qint64 ofDay = seconds - day * 86400;
    const QDate date = QDate(1899, 12, 30).addDays(day);
    out += QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                                int(ofDay / 3600), int(ofDay / 60 % 60), int(ofDay % 60))
               .toLatin1();
}

// COPY takes one backslash off the two written here, which leaves bytea's hex form: the bytes 01
// AB go out as \\x01ab. An empty blob becomes a bare \\x, an empty value and not NULL.
void appendBytea(QByteArray& out, const void* p, int n)
{
    out += "\\\\x";
    out += QByteArray::fromRawData(static_cast<const char*>(p), n).toHex();
}

void putCopyData(PGconn* admin, QByteArray& buffer)
{
    if (buffer.isEmpty())
        return;
    if (PQputCopyData(admin, buffer.constData(), int(buffer.size())) != 1)
        throw EDatabaseError(errorMessage(admin, nullptr));
    buffer.clear();
}

// Ends the running COPY: a null `failure` completes it, a text makes the server abort it with that
// message. An abort therefore comes back as an error result and throws here too.
void finishCopy(PGconn* admin, const char* failure)
{
    if (PQputCopyEnd(admin, failure) != 1)
        throw EDatabaseError(errorMessage(admin, nullptr));
    QString error;
    // Read until null even after an error, since libpq accepts no new command while results are
    // pending. The first error is the one reported.
    while (PGresult* raw = PQgetResult(admin)) {
        const Result r(raw);
        if (PQresultStatus(raw) != PGRES_COMMAND_OK && error.isEmpty())
            error = errorMessage(admin, raw);
    }
    if (!error.isEmpty())
        throw EDatabaseError(error);
}

void copyTable(sqlite3* source, PGconn* admin, const QString& oracleName)
{
    const QString pgName = dataTable(oracleName);
    const QString sqliteName = oracleName.toLower().replace(QLatin1Char('.'), QLatin1String("__"));
    sqlite3_stmt* st = nullptr;
    {
        // The statement's handle, for column types and declared types.
        const QByteArray sql = QStringLiteral("SELECT * FROM main.%1").arg(sqliteName).toUtf8();
        if (sqlite3_prepare_v2(source, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
            db::sqlite::fail(source);
    }
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> guard(st, &sqlite3_finalize);

    const int columns = sqlite3_column_count(st);
    QStringList names;
    // SQLite has no date type of its own, so only the declared type tells a day count from a plain
    // number. A column declared without a type gives null.
    std::vector<bool> isDate(size_t(columns), false);
    for (int i = 0; i < columns; ++i) {
        names << quoteIdentifier(admin, QString::fromUtf8(sqlite3_column_name(st, i)));
        const char* declared = sqlite3_column_decltype(st, i);
        isDate[size_t(i)] = declared && qstricmp(declared, "DATE") == 0;
    }
    {
        // The columns are listed by the source's names in the source's order, so the two tables
        // may order them differently, but each source column must exist in the target.
        const QByteArray copy = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(pgName, names.join(QStringLiteral(", "))).toUtf8();
        const Result started(PQexec(admin, copy.constData()));
        if (PQresultStatus(started.get()) != PGRES_COPY_IN)
            throw EDatabaseError(errorMessage(admin, started.get()));
    }

    QByteArray buffer;
    buffer.reserve(kFlushBytes + 4096);
    try {
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int i = 0; i < columns; ++i) {
                if (i > 0)
                    buffer += '\t';
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_NULL:
                    buffer += "\\N";
                    break;
                case SQLITE_INTEGER:
                    // A DATE column has numeric affinity, so SQLite stores a whole day as an
                    // integer: 45000 arrives here and becomes 2023-03-15 00:00:00.
                    if (isDate[size_t(i)])
                        appendTimestamp(buffer, double(sqlite3_column_int64(st, i)));
                    else
                        buffer += QByteArray::number(sqlite3_column_int64(st, i));
                    break;
                case SQLITE_FLOAT:
                    if (isDate[size_t(i)])
                        appendTimestamp(buffer, sqlite3_column_double(st, i));
                    else
                        buffer += QByteArray::number(sqlite3_column_double(st, i), 'g', 17);
                    break;
                case SQLITE_BLOB:
                    appendBytea(buffer, sqlite3_column_blob(st, i), sqlite3_column_bytes(st, i));
                    break;
                default:
                    // A text that reads \N is escaped to \\N, so it is not taken for the NULL
                    // marker.
                    appendText(buffer, reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                               sqlite3_column_bytes(st, i));
                }
            }
            buffer += '\n';
            if (buffer.size() >= kFlushBytes)
                putCopyData(admin, buffer);
        }
        // The loop also ends when a step fails; without this check a partly read table would be
        // committed as complete.
        if (rc != SQLITE_DONE)
            db::sqlite::fail(source);
        putCopyData(admin, buffer);
    } catch (const Exception&) {
        // Ends the COPY on the server so the connection stays usable for the rollback.
        try {
            finishCopy(admin, "the source could not be read");
        } catch (const Exception&) {
        }
        throw;
    }
    // Outside the try block, so that an error reported here does not end the COPY a second time.
    finishCopy(admin, nullptr);
}

} // namespace

void copyPlant(sqlite3* source, PGconn* admin)
{
    QStringList tables;
    for (const QString& table : schema::dataTableNames())
        tables << dataTable(table);
    inTransaction(admin, [&] {
        // Foreign keys checked row by row took three quarters of the copy: they are dropped
        // for the load and added again, which checks every row at once.
        struct ForeignKey {
            QString table, name, definition;
        };
        QList<ForeignKey> keys;
        {
            // Read in full before the first drop, because a dropped constraint's definition leaves
            // the catalog with it. The regclass text is already quoted where needed; conname is
            // not, hence quoteIdentifier.
            const Result r = execParams(admin, QStringLiteral(
                "SELECT conrelid::regclass::text, conname, pg_get_constraintdef(oid) FROM pg_catalog.pg_constraint"
                " WHERE contype = 'f' AND conrelid = ANY ($1::regclass[]) ORDER BY oid"),
                {QLatin1Char('{') + tables.join(QLatin1Char(',')) + QLatin1Char('}')});
            for (int i = 0; i < PQntuples(r.get()); ++i)
                keys.append({QString::fromUtf8(PQgetvalue(r.get(), i, 0)),
                             quoteIdentifier(admin, QString::fromUtf8(PQgetvalue(r.get(), i, 1))),
                             QString::fromUtf8(PQgetvalue(r.get(), i, 2))});
        }
        for (const ForeignKey& k : keys)
            exec(admin, QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(k.table, k.name));
        for (const QString& table : schema::dataTableNames())
            copyTable(source, admin, table);
        // Only after all tables are loaded, so their order does not matter. A row without its
        // parent fails here and undoes the whole copy.
        for (const ForeignKey& k : keys)
            exec(admin, QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 %3").arg(k.table, k.name, k.definition));
    });
}

} // namespace valto::pgserver
