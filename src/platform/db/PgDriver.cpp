#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/db/ConnectionHandle.h"
#include "platform/db/DriverEngines.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/RepeatedTexts.h"

#include <QCryptographicHash>
#include <QDate>
#include <QHash>
#include <QSet>
#include <QTime>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

namespace valto::db::driver {

namespace {

// Type OIDs of PostgreSQL's catalogue (pg_type.dat); stable across releases.
enum : Oid {
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26,
    kFloat4 = 700, kFloat8 = 701, kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kInterval = 1186,
    kNumeric = 1700,
};

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

QString paramOf(const QStringList& params, const char* name)
{
    const QString key = QString::fromLatin1(name);
    for (const QString& line : params) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

bool connectionLost(PGconn* conn)
{
    return PQstatus(conn) != CONNECTION_OK;
}

// The server's own words and SQLSTATE. A lost connection reads as Oracle's ORA-03113 and a
// refused login as ORA-01017, so their wording is the one users know; application errors of
// the contract already start with their ORA code.
[[noreturn]] void throwServerError(PGconn* conn, const PGresult* res)
{
    QString primary;
    QString state;
    if (res) {
        primary = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY));
        state = QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE));
    }
    if (primary.isEmpty())
        primary = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    if (connectionLost(conn) || state.startsWith(QLatin1String("08")) || state == u"57P01")
        throw EDatabaseError(QStringLiteral("ORA-03113: end-of-file on communication channel (%1)").arg(primary), 3113);
    static const QRegularExpression ora(QStringLiteral("^ORA-(\\d+)"));
    const QRegularExpressionMatch m = ora.match(primary);
    if (m.hasMatch())
        throw EDatabaseError(primary, m.captured(1).toInt());
    throw EDatabaseError(state.isEmpty() ? primary : QStringLiteral("%1 (SQLSTATE %2)").arg(primary, state));
}

// 1899-12-30 is day 0 of the engine's date-times.
constexpr qint64 kJulianDayZero = 2415019;

// "YYYY-MM-DD[ HH:MM:SS[.ffffff]][ BC]" as the server writes it with DateStyle ISO; a year
// past 9999 has more digits, and the server's 1 BC is the year before 1 (QDate's -1).
double daysFromText(const char* t, int len)
{
    auto num = [t](int from, int n) {
        int v = 0;
        for (int i = from; i < from + n; ++i)
            v = v * 10 + (t[i] - '0');
        return v;
    };
    if ((len == 10 || (len >= 19 && t[10] == ' ')) && t[4] == '-' && t[len - 1] != 'C') {
        double days = double(QDate(num(0, 4), num(5, 2), num(8, 2)).toJulianDay() - kJulianDayZero);
        if (len >= 19) {
            double seconds = num(11, 2) * 3600.0 + num(14, 2) * 60.0 + num(17, 2);
            if (len > 20 && t[19] == '.')
                seconds += std::atof(t + 19);
            days += seconds / 86400.0;
        }
        return days;
    }
    const QByteArray text(t, len);
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4,})-(\\d\\d)-(\\d\\d)(?: (\\d\\d):(\\d\\d):(\\d\\d(?:\\.\\d+)?))?( BC)?$"));
    const QRegularExpressionMatch m = form.match(QString::fromLatin1(text));
    if (!m.hasMatch())
        throw EDatabaseError(QStringLiteral("Unreadable date-time value from the server"));
    int year = m.captured(1).toInt();
    if (m.hasCaptured(7))
        year = -year;
    const QDate d(year, m.captured(2).toInt(), m.captured(3).toInt());
    double days = double(d.toJulianDay() - kJulianDayZero);
    if (m.hasCaptured(4))
        days += (m.captured(4).toInt() * 3600.0 + m.captured(5).toInt() * 60.0 + m.captured(6).toDouble()) / 86400.0;
    return days;
}

// An interval as a number of days, as Oracle gives the difference of two dates: "[N years]
// [N mons] [N days] [-]HH:MM:SS[.f]" (IntervalStyle postgres), a year of 365.25 days and a
// month of 30, as the server's own epoch of an interval counts them.
double daysFromInterval(const char* t, int len)
{
    static const QRegularExpression part(QStringLiteral("([-+]?\\d+) (year|mon|day)s?|([-+])?(\\d+):(\\d\\d):(\\d\\d(?:\\.\\d+)?)"));
    const QString text = QString::fromLatin1(t, len);
    double days = 0;
    qsizetype read = 0;
    for (auto it = part.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!text.mid(read, m.capturedStart() - read).trimmed().isEmpty())
            break;
        read = m.capturedEnd();
        if (m.hasCaptured(2)) {
            const double n = m.captured(1).toDouble();
            days += m.captured(2) == u"year" ? n * 365.25 : m.captured(2) == u"mon" ? n * 30 : n;
        } else {
            const double seconds = m.captured(4).toDouble() * 3600 + m.captured(5).toDouble() * 60 + m.captured(6).toDouble();
            days += (m.captured(3) == u"-" ? -seconds : seconds) / 86400.0;
        }
    }
    if (!text.mid(read).trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Unreadable interval value from the server"));
    return days;
}

// A number the server wrote: whole ones that fit are integers, others doubles. Oracle's NUMBER
// has no infinity or NaN, so those are refused rather than read as some number.
QVariant numberFromText(const char* t, int len, bool& whole)
{
    if (std::strpbrk(t, "IN"))
        throw EDatabaseError(QStringLiteral("ORA-01426: numeric overflow (%1 from the server)").arg(QString::fromLatin1(t, len)));
    whole = !std::strpbrk(t, ".eE");
    if (whole) {
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(t, &end, 10);
        if (errno != ERANGE && end == t + len)
            return qint64(v);
        whole = false;
    }
    return std::strtod(t, nullptr);
}

QByteArray textOfDays(double days)
{
    const double whole = std::floor(days);
    const QDate d = QDate::fromJulianDay(qint64(whole) + kJulianDayZero);
    // Whole milliseconds, as the engine's date-times carry them.
    qint64 ms = qint64(std::llround((days - whole) * 86400000.0));
    QDate day = d;
    if (ms >= 86400000) {
        ms -= 86400000;
        day = day.addDays(1);
    }
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(ms));
    return (day.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + time.toString(QStringLiteral("HH:mm:ss.zzz"))).toLatin1();
}

// One execution's bound values: typed, in the server's text form (blobs binary).
struct Binding {
    std::vector<Oid> types;
    std::vector<QByteArray> values;
    std::vector<bool> nulls;
    std::vector<int> formats;

    void add(const QVariant& v)
    {
        Oid type = 0;
        QByteArray text;
        int format = 0;
        const int id = v.typeId();
        if (id == qMetaTypeId<valto::DateTime>()) {
            type = kTimestamp;
            if (!v.isNull())
                text = textOfDays(v.value<valto::DateTime>().days());
        } else {
            switch (id) {
            case QMetaType::Double:
            case QMetaType::Float:
                type = kFloat8;
                text = QByteArray::number(v.toDouble(), 'g', 17);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long:
            case QMetaType::Bool:
                type = kInt8;
                text = QByteArray::number(v.toLongLong());
                break;
            case QMetaType::QByteArray:
                type = kBytea;
                text = v.toByteArray();
                format = 1;
                break;
            case QMetaType::UnknownType:
            case QMetaType::Nullptr:
                break;
            default:
                type = kText;
                text = v.toString().toUtf8();
                // A text parameter ends at its first NUL on the way to the server, which would
                // compare or store the part before it; no text of the server can hold one.
                if (text.contains('\0'))
                    throw EDatabaseError(
                        QStringLiteral("invalid byte sequence for encoding \"UTF8\": 0x00 (SQLSTATE 22021)"));
                break;
            }
        }
        // The server reads an empty text as NULL, as Oracle does.
        const bool null = v.isNull() || (type == kText && text.isEmpty());
        types.push_back(type);
        values.push_back(null ? QByteArray() : text);
        nulls.push_back(null);
        formats.push_back(format);
    }
};

class PostgresConnection final : public NativeConnection<PGconn, PQfinish> {
public:
    PostgresConnection(PGconn* conn, const QString& sessionName, const QString& userName)
        : NativeConnection(conn, "POSTGRESQL", sessionName, userName)
    {
    }
    using NativeConnection::NativeConnection;

    QString driverName() const override { return QStringLiteral("POSTGRESQL"); }

    bool restoreLostSession() override
    {
        if (!connectionLost(m_conn))
            return false;
        m_prepared.clear();   // they died with the old session
        PQreset(m_conn);
        if (connectionLost(m_conn))
            throwServerError(m_conn, nullptr);
        prepareSession(m_conn);
        return true;
    }

    ResultSet query(const QString& sql, const std::vector<QVariant>& params) override
    {
        const auto prog = m_programs.get(sql);
        if (prog->block || prog->statements.size() != 1)
            throw EDatabaseError(QStringLiteral("Error creating cursor handle"));
        const Result res = run(prog->statements.front(), params);
        if (PQresultStatus(res.get()) != PGRES_TUPLES_OK)
            throw EDatabaseError(QStringLiteral("Error creating cursor handle"));
        return resultSet(res.get(), *prog);
    }

    void execute(const QString& sql, const std::vector<QVariant>& params) override
    {
        const auto prog = m_programs.get(sql);
        if (!prog->block) {
            run(prog->statements.front(), params);
            return;
        }
        // Blocks are atomic: every statement or none.
        const bool ownTransaction = PQtransactionStatus(m_conn) == PQTRANS_IDLE;
        command(ownTransaction ? "BEGIN" : "SAVEPOINT valto_block");
        try {
            for (const dialect::Statement& st : prog->statements)
                run(st, params);
        } catch (...) {
            if (!connectionLost(m_conn))
                Result(PQexec(m_conn, ownTransaction ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT valto_block"));
            throw;
        }
        command(ownTransaction ? "COMMIT" : "RELEASE SAVEPOINT valto_block");
    }

    bool beginReadSnapshot() override
    {
        if (PQtransactionStatus(m_conn) != PQTRANS_IDLE)
            return false;
        command("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        // The snapshot is taken by the transaction's first statement: take it now.
        const Result res(PQexec(m_conn, "SELECT 1"));
        if (!res || PQresultStatus(res.get()) != PGRES_TUPLES_OK) {
            endReadSnapshot();
            throwServerError(m_conn, res.get());
        }
        return true;
    }

    void endReadSnapshot() override
    {
        // A failed transaction's COMMIT rolls it back; a read-only one has nothing to lose.
        const PGTransactionStatusType status = PQtransactionStatus(m_conn);
        if (status == PQTRANS_INTRANS || status == PQTRANS_INERROR)
            Result(PQexec(m_conn, "COMMIT"));
    }

private:
    Result run(const dialect::Statement& st, const std::vector<QVariant>& params)
    {
        requireRoleFor(st.sql);
        // An account may set this one logging option itself; the password must not be logged
        // with a failed (or timed-out) role step whatever it chose.
        if (st.secret)
            command("SET log_parameter_max_length_on_error = 0");
        Binding b;
        if (!st.constants.isEmpty()) {
            for (const QVariant& v : st.constants)
                b.add(v);
        } else {
            for (const QVariant& v : params)
                b.add(v);
        }
        const int n = int(b.values.size());
        std::vector<const char*> values(size_t(n), nullptr);
        std::vector<int> lengths(size_t(n), 0);
        for (int i = 0; i < n; ++i) {
            if (!b.nulls[size_t(i)]) {
                values[size_t(i)] = b.values[size_t(i)].constData();
                lengths[size_t(i)] = int(b.values[size_t(i)].size());
            }
        }
        const auto execute = [&] {
            const QByteArray name = prepared(st.sql, b.types);
            return Result(PQexecPrepared(m_conn, name.constData(), n, values.data(), lengths.data(), b.formats.data(), 0));
        };
        Result res = execute();
        // Another user of the same session (the host, the module) may have deallocated it.
        if (res && PQresultStatus(res.get()) == PGRES_FATAL_ERROR
            && qstrcmp(PQresultErrorField(res.get(), PG_DIAG_SQLSTATE), "26000") == 0) {
            m_prepared.clear();
            res = execute();
        }
        const ExecStatusType status = res ? PQresultStatus(res.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            throwServerError(m_conn, res.get());
        return res;
    }

    // The session's prepared statement for this text and these parameter types, prepared on
    // its first use: parsed and analysed once, planned for each execution's values (the
    // dialect's session setup says why).
    QByteArray prepared(const QString& sql, const std::vector<Oid>& types)
    {
        QString key = sql;
        for (const Oid t : types)
            key += QLatin1Char('\x1f') + QString::number(t);
        auto it = m_prepared.constFind(key);
        if (it != m_prepared.constEnd())
            return *it;
        if (m_prepared.size() >= 64) {
            command("DEALLOCATE ALL");
            m_prepared.clear();
        }
        // Named by content: the host and the module may share the session, and each may
        // prepare the same text; the second finds it made.
        const QByteArray name = "valto_" + QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
        const Result res(PQprepare(m_conn, name.constData(), sql.toUtf8().constData(), int(types.size()),
                                   types.data()));
        const bool made = res && PQresultStatus(res.get()) == PGRES_COMMAND_OK;
        if (!made && !(res && qstrcmp(PQresultErrorField(res.get(), PG_DIAG_SQLSTATE), "42P05") == 0))
            throwServerError(m_conn, res.get());
        m_prepared.insert(key, name);
        return name;
    }

    // Before the role step the server's guarded relations yield no rows, whatever they hold
    // (its row check runs after index conditions, so an error there would tell a present row
    // from a missing one). Here a statement that reads one is refused before it runs, as
    // Oracle refuses it. The server is asked until it says yes; the answer is kept for this
    // backend once no open transaction could take the role step back.
    void requireRoleFor(const QString& sql)
    {
        if (m_roleBackend != 0 && m_roleBackend == PQbackendPID(m_conn))
            return;
        if (!readsGuarded(sql))
            return;
        const Result res(PQexec(m_conn, "SELECT sys.role_enabled()"));
        if (!res || PQresultStatus(res.get()) != PGRES_TUPLES_OK)
            throwServerError(m_conn, res.get());
        if (PQntuples(res.get()) != 1 || qstrcmp(PQgetvalue(res.get(), 0, 0), "t") != 0)
            throw EDatabaseError(QStringLiteral("ORA-01031: insufficient privileges"), 1031);
        if (PQtransactionStatus(m_conn) == PQTRANS_IDLE)
            m_roleBackend = PQbackendPID(m_conn);
    }

    bool readsGuarded(const QString& sql)
    {
        auto known = m_readsGuarded.constFind(sql);
        if (known != m_readsGuarded.constEnd())
            return *known;
        if (!m_guarded)
            m_guarded = guardedRelations();
        bool reads = false;
        for (const QString& name : dialect::qualifiedNames(sql)) {
            if (m_guarded->contains(name)) {
                reads = true;
                break;
            }
        }
        if (m_readsGuarded.size() >= 256)
            m_readsGuarded.clear();
        m_readsGuarded.insert(sql, reads);
        return reads;
    }

    // Row-secured tables and the views over them, as schema.name.
    QSet<QString> guardedRelations()
    {
        const Result res(PQexec(m_conn,
            "SELECT n.nspname || '.' || c.relname FROM pg_catalog.pg_class c"
            " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
            " WHERE c.relrowsecurity OR c.oid IN ("
            "   SELECT r.ev_class FROM pg_catalog.pg_rewrite r"
            "   JOIN pg_catalog.pg_depend d ON d.classid = 'pg_catalog.pg_rewrite'::pg_catalog.regclass AND d.objid = r.oid"
            "   JOIN pg_catalog.pg_class t ON t.oid = d.refobjid AND t.relrowsecurity)"));
        if (!res || PQresultStatus(res.get()) != PGRES_TUPLES_OK)
            throwServerError(m_conn, res.get());
        QSet<QString> names;
        for (int r = 0; r < PQntuples(res.get()); ++r)
            names.insert(QString::fromUtf8(PQgetvalue(res.get(), r, 0)));
        return names;
    }

    void command(const char* sql)
    {
        const Result res(PQexec(m_conn, sql));
        if (!res || PQresultStatus(res.get()) != PGRES_COMMAND_OK)
            throwServerError(m_conn, res.get());
    }

    FieldType columnType(const PGresult* res, int c)
    {
        const Oid type = PQftype(res, c);
        switch (type) {
        case kBool: case kInt2: case kInt4: case kInt8: case kOid:
            return FieldType::Integer;
        case kFloat4: case kFloat8: case kInterval:
            return FieldType::Float;
        case kNumeric: {
            const int mod = PQfmod(res, c);
            if (mod < 0)
                return FieldType::Unknown;   // unconstrained: decided by the values
            return ((mod - 4) & 0xffff) == 0 ? FieldType::Integer : FieldType::Float;
        }
        case kDate: case kTimestamp: case kTimestampTz:
            return FieldType::DateTime;
        case kBytea:
            return FieldType::Blob;
        default:
            return baseType(type);
        }
    }

    // Domains (orafce's oracle.date) report their own type; they read as their base type.
    FieldType baseType(Oid type)
    {
        auto it = m_domains.constFind(type);
        if (it != m_domains.constEnd())
            return *it;
        FieldType mapped = FieldType::Text;
        const QByteArray oid = QByteArray::number(type);
        const char* values[] = {oid.constData()};
        const Result res(PQexecParams(m_conn, "SELECT typbasetype FROM pg_catalog.pg_type WHERE oid = $1::oid", 1,
                                      nullptr, values, nullptr, nullptr, 0));
        if (res && PQresultStatus(res.get()) == PGRES_TUPLES_OK && PQntuples(res.get()) == 1) {
            const Oid base = Oid(std::strtoul(PQgetvalue(res.get(), 0, 0), nullptr, 10));
            switch (base) {
            case kDate: case kTimestamp: case kTimestampTz: mapped = FieldType::DateTime; break;
            case kInt2: case kInt4: case kInt8: mapped = FieldType::Integer; break;
            case kFloat4: case kFloat8: case kNumeric: mapped = FieldType::Float; break;
            case kBytea: mapped = FieldType::Blob; break;
            default: break;
            }
        }
        m_domains.insert(type, mapped);
        return mapped;
    }

    ResultSet resultSet(const PGresult* res, const dialect::Program& prog)
    {
        const int cols = PQnfields(res);
        const int rows = PQntuples(res);
        ResultSet rs;
        rs.columns.resize(size_t(cols));
        for (int c = 0; c < cols; ++c) {
            QString name = QString::fromUtf8(PQfname(res, c));
            // The server reports unquoted names folded; Oracle's fold is upper case.
            if (!prog.quotedNames.contains(name))
                name = name.toUpper();
            rs.columns[size_t(c)] = ColumnInfo{name, columnType(res, c)};
        }
        std::vector<bool> fractional(size_t(cols), false);
        RepeatedTexts texts{static_cast<std::size_t>(cols)};
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                if (PQgetisnull(res, r, c)) {
                    rs.cells.emplace_back();
                    continue;
                }
                const char* t = PQgetvalue(res, r, c);
                const int len = PQgetlength(res, r, c);
                ColumnInfo& col = rs.columns[size_t(c)];
                switch (col.type) {
                case FieldType::Integer: {
                    bool whole = true;
                    // A whole number past the engine's 64-bit integers comes as the nearest double.
                    rs.cells.emplace_back(PQftype(res, c) == kBool ? QVariant(qint64(t[0] == 't')) : numberFromText(t, len, whole));
                    break;
                }
                case FieldType::Float:
                    if (PQftype(res, c) == kInterval) {
                        rs.cells.emplace_back(daysFromInterval(t, len));
                    } else if (PQftype(res, c) == kNumeric) {
                        bool whole = false;
                        rs.cells.emplace_back(numberFromText(t, len, whole).toDouble());
                    } else {
                        rs.cells.emplace_back(std::strtod(t, nullptr));
                    }
                    break;
                case FieldType::DateTime:
                    rs.cells.emplace_back(daysFromText(t, len));
                    break;
                case FieldType::Blob: {
                    size_t size = 0;
                    unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(t), &size);
                    rs.cells.emplace_back(QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size)));
                    PQfreemem(bytes);
                    break;
                }
                case FieldType::Unknown: {
                    // An unconstrained numeric: whole numbers are integers, as the reference
                    // server stores them.
                    bool whole = false;
                    rs.cells.emplace_back(numberFromText(t, len, whole));
                    fractional[size_t(c)] = fractional[size_t(c)] || !whole;
                    break;
                }
                default:
                    // Oracle has no empty text: it is NULL, as the reference server gives it.
                    rs.cells.push_back(len == 0 ? QVariant() : texts.value(size_t(c), QByteArrayView(t, len)));
                    break;
                }
            }
        }
        // An unconstrained numeric column is integer when all its values are whole.
        for (int c = 0; c < cols; ++c) {
            ColumnInfo& col = rs.columns[size_t(c)];
            if (col.type == FieldType::Unknown)
                col.type = rows > 0 && !fractional[size_t(c)] ? FieldType::Integer : FieldType::Float;
        }
        rs.rowCount = rows;
        return rs;
    }

public:
    // What every session of the module expects, as the dialect's target writes it: the first
    // statement on the connection, so nothing runs under the account's own settings.
    static void prepareSession(PGconn* conn)
    {
        const Result res(PQexec(conn, dialect::sessionSetup(dialect::Target::Postgres).toUtf8().constData()));
        if (!res || PQresultStatus(res.get()) != PGRES_TUPLES_OK)
            throwServerError(conn, res.get());
    }

private:
    PGconn* const m_conn = native();
    ProgramCache m_programs{dialect::Target::Postgres};
    QHash<Oid, FieldType> m_domains;
    QHash<QString, QByteArray> m_prepared;
    std::optional<QSet<QString>> m_guarded;
    QHash<QString, bool> m_readsGuarded;
    int m_roleBackend = 0;   // the backend that passed the role step, 0 while none has
};

// Why libpq refused, in words that name the server: a certificate that was not verified, or a
// server without TLS, is said as such; libpq stops those before the login, so nothing was sent.
QString connectFailure(const QString& where, const QString& reason, const TlsSettings& tls)
{
    if (!reason.contains(QLatin1String("certificate")) && !reason.contains(QLatin1String("does not support SSL")))
        return QStringLiteral("Cannot connect to the %1: %2").arg(where, reason);
    const QString authority = tls.rootCert.isEmpty() ? QString() : QStringLiteral(", sslrootcert %1").arg(tls.rootCert);
    return QStringLiteral("Cannot connect to the %1: no verified TLS link (sslmode %2%3), so nothing was sent to "
                          "it: %4")
        .arg(where, tls.effectiveMode(), authority, reason);
}

} // namespace

bool isPostgresDriver(const QString& name)
{
    return name.compare(QLatin1String("POSTGRESQL"), Qt::CaseInsensitive) == 0;
}

std::unique_ptr<Connection> openPostgres(const QStringList& params, const QString& sessionName, const TlsSettings& tls)
{
    const QString database = paramOf(params, "SERVER NAME");
    if (database.isEmpty())
        throw EDatabaseError(QStringLiteral("The connection parameter SERVER NAME is missing"));
    const QString host = paramOf(params, "HOST NAME");
    const QString port = paramOf(params, "PORT");
    // Oracle's account names are case-insensitive; the server's login roles are lower case.
    const QString user = paramOf(params, "USER NAME");
    const QByteArray userKey = user.toLower().toUtf8();
    const QByteArray passwordValue = paramOf(params, "PASSWORD").toUtf8();
    const QByteArray databaseValue = database.toUtf8();
    const QByteArray hostValue = host.toUtf8();
    const QByteArray portValue = port.toUtf8();
    QString timeout = paramOf(params, "CONNECT TIMEOUT");
    if (timeout.isEmpty())
        timeout = QStringLiteral("10");
    const QByteArray timeoutValue = timeout.toUtf8();
    const QString lockTimeout = paramOf(params, "LOCK TIMEOUT");
    const QByteArray options = lockTimeout.isEmpty() ? QByteArray()
                                                     : "-c lock_timeout=" + QByteArray::number(lockTimeout.toLongLong());

    std::vector<const char*> keys;
    std::vector<const char*> values;
    auto add = [&](const char* key, const QByteArray& value) {
        if (value.isEmpty())
            return;
        keys.push_back(key);
        values.push_back(value.constData());
    };
    add("dbname", databaseValue);
    add("host", hostValue);
    add("port", portValue);
    add("user", userKey);
    add("password", passwordValue);
    add("connect_timeout", timeoutValue);
    add("options", options);
    add("application_name", QByteArrayLiteral("valto"));
    const auto tlsKeywords = tls.libpqKeywords();
    for (const auto& [key, value] : tlsKeywords)
        add(key.constData(), value);
    keys.push_back(nullptr);
    values.push_back(nullptr);

    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!conn)
        throw EDatabaseError(QStringLiteral("Out of memory opening a PostgreSQL connection"));
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString reason = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        const QString where = QStringLiteral("PostgreSQL server %1%2, database %3")
                                  .arg(host.isEmpty() ? QStringLiteral("(default host)") : host,
                                       port.isEmpty() ? QString() : QLatin1Char(':') + port, database);
        if (reason.contains(QLatin1String("password authentication failed"))
            || reason.contains(QLatin1String("no password supplied")))
            throw EDatabaseError(QStringLiteral("ORA-01017: invalid username/password; logon denied (%1)").arg(where),
                                 1017);
        throw EDatabaseError(connectFailure(where, reason, tls));
    }
    auto connection = std::make_unique<PostgresConnection>(conn, sessionName, user);
    PostgresConnection::prepareSession(conn);
    return connection;
}

std::unique_ptr<Connection> attachPostgres(ConnectionHandle* handle)
{
    return std::make_unique<PostgresConnection>(handle);
}

} // namespace valto::db::driver
