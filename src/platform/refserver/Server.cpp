#include "platform/refserver/Server.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/db/Sqlite.h"
#include "platform/schema/Schema.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cmath>
#include <memory>
#include <optional>

namespace valto::refserver {

namespace {

constexpr int kHashIterations = 10000;
constexpr int kSaltBytes = 16;

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations)
{
    // One 32-byte block is all we store, so the block index is always 1.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    mac.addData(QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    QByteArray t = u;
    for (int i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int k = 0; k < t.size(); ++k)
            t[k] = char(t[k] ^ u[k]);
    }
    return t;
}

bool constantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QByteArray randomBytes(int n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        bytes[i] = char(QRandomGenerator::system()->bounded(256));
    return bytes;
}

void storeSecret(sqlite3* db, const char* table, const char* keyColumn, const QString& key, const QString& secret)
{
    const QByteArray salt = randomBytes(kSaltBytes);
    db::sqlite::Statement st(db, QStringLiteral("INSERT OR REPLACE INTO %1 (%2, salt, hash, iteracoes) VALUES (?, ?, ?, ?)")
                              .arg(QString::fromLatin1(table), QString::fromLatin1(keyColumn)));
    st.bind(1, key.trimmed().toUpper())
        .bindBlob(2, salt)
        .bindBlob(3, pbkdf2Sha256(secret.toUtf8(), salt, kHashIterations))
        .bind(4, kHashIterations);
    st.run();
}

enum class SecretCheck { Unknown, Wrong, Right };

SecretCheck checkSecret(sqlite3* db, const char* table, const char* keyColumn, const QString& key, const QString& secret)
{
    db::sqlite::Statement st(db, QStringLiteral("SELECT salt, hash, iteracoes FROM %1 WHERE %2 = ?")
                              .arg(QString::fromLatin1(table), QString::fromLatin1(keyColumn)));
    st.bind(1, key);
    if (!st.step())
        return SecretCheck::Unknown;
    const QByteArray expected = st.blob(1);
    const QByteArray actual = pbkdf2Sha256(secret.toUtf8(), st.blob(0), int(st.integer(2)));
    return constantTimeEqual(expected, actual) ? SecretCheck::Right : SecretCheck::Wrong;
}

// Everything one connection's session knows. Lives as long as the connection: each
// registered function holds a share and SQLite drops them when the connection closes.
struct SessionState {
    QString user;
    bool roleEnabled = false;
    bool nlsSet = false;
    std::optional<double> company;
    int internal = 0;   // > 0 while the server's own code runs statements
};
using StatePtr = std::shared_ptr<SessionState>;

// The server's own statements run with the authorizer's checks off.
class InternalScope {
public:
    explicit InternalScope(SessionState& s) : m_s(s) { ++m_s.internal; }
    ~InternalScope() { --m_s.internal; }
    InternalScope(const InternalScope&) = delete;
    InternalScope& operator=(const InternalScope&) = delete;

private:
    SessionState& m_s;
};

SessionState& stateOf(sqlite3_context* ctx)
{
    return **static_cast<StatePtr*>(sqlite3_user_data(ctx));
}

QString textArg(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context* ctx, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* ctx, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_error(ctx, utf8.constData(), int(utf8.size()));
}

// Runs body; an exception becomes the SQL function's error.
template <class Body>
void guarded(sqlite3_context* ctx, Body body)
{
    try {
        body();
    } catch (const Exception& e) {
        resultError(ctx, e.message());
    } catch (const std::exception& e) {
        resultError(ctx, QString::fromUtf8(e.what()));
    }
}

void fnUser(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, stateOf(ctx).user);
}

double clockOffset(sqlite3* db, SessionState& s)
{
    InternalScope scope(s);
    // The server-wide shift plus the one this connection set for itself.
    db::sqlite::Statement st(db, QStringLiteral("SELECT coalesce((SELECT offset_days FROM main.valto__server_clock), 0)"
                                         " + coalesce((SELECT sum(offset_days) FROM temp.valto__session_clock), 0)"));
    return st.step() ? st.real(0) : 0.0;
}

void fnSysdate(sqlite3_context* ctx, int, sqlite3_value**)
{
    guarded(ctx, [&] {
        const double offset = clockOffset(sqlite3_context_db_handle(ctx), stateOf(ctx));
        sqlite3_result_double(ctx, DateTime::now().days() + offset);
    });
}

void fnSetRole(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        SessionState& s = stateOf(ctx);
        const QString role = textArg(argv[0]).trimmed().toUpper();
        InternalScope scope(s);
        switch (checkSecret(sqlite3_context_db_handle(ctx), "sys__papel", "papel", role, textArg(argv[1]))) {
        case SecretCheck::Unknown:
            throw EDatabaseError(QStringLiteral("ORA-01924: role '%1' not granted or does not exist").arg(role));
        case SecretCheck::Wrong:
            throw EDatabaseError(QStringLiteral("ORA-01979: missing or invalid password for role '%1'").arg(role));
        case SecretCheck::Right:
            s.roleEnabled = true;
            break;
        }
        sqlite3_result_null(ctx);
    });
}

void fnSetNls(sqlite3_context* ctx, int, sqlite3_value**)
{
    // Dates, numbers and sorting are fixed by the server here; the call only marks the session.
    stateOf(ctx).nlsSet = true;
    sqlite3_result_null(ctx);
}

void fnSetEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    SessionState& s = stateOf(ctx);
    const int type = sqlite3_value_numeric_type(argv[0]);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
        if (type != SQLITE_NULL) {
            resultError(ctx, QStringLiteral("ORA-01722: invalid number"));
            return;
        }
        s.company.reset();
    } else {
        const double code = sqlite3_value_double(argv[0]);
        if (code > 0)
            s.company = code;
        else
            s.company.reset();
    }
    sqlite3_result_null(ctx);
}

void fnGetEmpresa(sqlite3_context* ctx, int, sqlite3_value**)
{
    const SessionState& s = stateOf(ctx);
    if (!s.company)
        sqlite3_result_null(ctx);
    else if (std::floor(*s.company) == *s.company)
        sqlite3_result_int64(ctx, qint64(*s.company));
    else
        sqlite3_result_double(ctx, *s.company);
}

void fnMensagemErro(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        InternalScope scope(stateOf(ctx));
        resultText(ctx, errorWording(sqlite3_context_db_handle(ctx), textArg(argv[0])));
    });
}

// The module's rights are the role's: a routine over plant data refuses a session without it.
void requireRole(const SessionState& s)
{
    if (!s.roleEnabled)
        throw EDatabaseError(QStringLiteral("ORA-01031: insufficient privileges"), 1031);
}

void fnGravaInconsistencia(sqlite3_context* ctx, int, sqlite3_value**)
{
    guarded(ctx, [&] {
        requireRole(stateOf(ctx));
        InternalScope scope(stateOf(ctx));
        static const QString record = schema::withInconsistencyColumns(
            QStringLiteral("INSERT INTO temp.valto_fis__inconsistencia_contabilizacao ({inconsistency_columns}) "
                           "SELECT {inconsistency_columns} FROM main.valto_fis__inconsistencia_pendente ORDER BY rowid"));
        db::sqlite::exec(sqlite3_context_db_handle(ctx), record);
        sqlite3_result_null(ctx);
    });
}

void fnZeraInconsistencia(sqlite3_context* ctx, int, sqlite3_value**)
{
    guarded(ctx, [&] {
        requireRole(stateOf(ctx));
        InternalScope scope(stateOf(ctx));
        db::sqlite::exec(sqlite3_context_db_handle(ctx),
                  QStringLiteral("DELETE FROM temp.valto_fis__inconsistencia_contabilizacao"));
        sqlite3_result_null(ctx);
    });
}

// The session rows' routines, as PostgreSQL has them; here the rows are the connection's own
// temporary table, which the module may also write directly.
void fnSessionInsert(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        InternalScope scope(stateOf(ctx));
        db::sqlite::Statement st(sqlite3_context_db_handle(ctx),
                                 QStringLiteral("INSERT INTO temp.valto__valto_session (name, c_value, n_value) VALUES (?, ?, ?)"));
        for (int i = 0; i < 3; ++i)
            sqlite3_bind_value(st.get(), i + 1, argv[i]);
        st.run();
        sqlite3_result_null(ctx);
    });
}

void fnSessionDelete(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        InternalScope scope(stateOf(ctx));
        db::sqlite::Statement st(sqlite3_context_db_handle(ctx),
                                 QStringLiteral("DELETE FROM temp.valto__valto_session WHERE ?1 IS NULL OR name LIKE ?1"));
        sqlite3_bind_value(st.get(), 1, argv[0]);
        st.run();
        sqlite3_result_null(ctx);
    });
}

void fnSessionState(sqlite3_context* ctx, int, sqlite3_value**)
{
    const SessionState& s = stateOf(ctx);
    QString company;
    if (s.company)
        company = QString::number(*s.company, 'g', 15);
    resultText(ctx, QStringLiteral("role=%1;nls=%2;empresa=%3")
                        .arg(s.roleEnabled ? 1 : 0)
                        .arg(s.nlsSet ? 1 : 0)
                        .arg(company));
}

// Data tables need the role; the account and role secrets are the server's alone. The
// connection's own temp tables (session rows, recorded inconsistencies) are always open.
int authorize(void* data, int action, const char* a1, const char*, const char* dbName, const char*)
{
    const auto& s = *static_cast<SessionState*>(data);
    if (s.internal > 0)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        break;
    default:
        return SQLITE_OK;
    }
    if (!a1 || (dbName && qstricmp(dbName, "temp") == 0))
        return SQLITE_OK;
    // SQLite's names ignore case, and the authorizer hears a name as the statement spelled it.
    if (qstrnicmp(a1, "sys__", 5) == 0)
        return SQLITE_DENY;
    if (qstrnicmp(a1, "valto", 5) == 0 && !s.roleEnabled)
        return SQLITE_DENY;
    return SQLITE_OK;
}

void addFunction(sqlite3* db, const StatePtr& state, const char* name, int nArgs, int flags,
                 void (*fn)(sqlite3_context*, int, sqlite3_value**))
{
    auto* share = new StatePtr(state);
    const int rc = sqlite3_create_function_v2(db, name, nArgs, SQLITE_UTF8 | flags, share, fn, nullptr, nullptr,
                                              [](void* p) { delete static_cast<StatePtr*>(p); });
    if (rc != SQLITE_OK)
        db::sqlite::fail(db);
}

const char* const kSessionTables = R"SQL(
CREATE TEMP TABLE IF NOT EXISTS valto__valto_session (
  name     VARCHAR2(100),
  c_value  VARCHAR2(4000),
  n_value  NUMBER
);
CREATE TEMP TABLE IF NOT EXISTS valto__session_clock (
  offset_days REAL
);
CREATE TEMP TABLE IF NOT EXISTS valto_fis__inconsistencia_contabilizacao (
  {inconsistency_column_defs}
);
)SQL";

} // namespace

void initializeConnection(sqlite3* db, const QString& userName, const QString& password)
{
    const QString user = userName.trimmed().toUpper();
    SecretCheck account = SecretCheck::Unknown;
    try {
        account = checkSecret(db, "sys__conta", "usuario", user, password);
    } catch (const EDatabaseError&) {
        throw EDatabaseError(QStringLiteral("ORA-12154: the database file is not a reference server database"));
    }
    if (account != SecretCheck::Right || password.isEmpty())
        throw EDatabaseError(QStringLiteral("ORA-01017: invalid username/password; logon denied"), 1017);

    // Server memory: the report's joins seek all over the lot and quartering tables, and its
    // nested groupings sort and buffer a row per shipped side; on disk those temporary
    // b-trees cost a fifth of the report's time. Set before the session's temporary tables:
    // changing where temporary data lives drops them. Temporary views the engine defined
    // before us (dual) are read back and defined again.
    QStringList temporaryViews;
    {
        db::sqlite::Statement views(db, QStringLiteral("SELECT sql FROM temp.sqlite_schema WHERE type = 'view'"));
        // The schema keeps the text without TEMP.
        while (views.step())
            temporaryViews << views.text(0).replace(QRegularExpression(QStringLiteral("^\\s*CREATE\\s+VIEW\\b"),
                                                                         QRegularExpression::CaseInsensitiveOption),
                                                      QStringLiteral("CREATE TEMP VIEW"));
    }
    // No memory mapping: a database file truncated or replaced under a running query would
    // kill the process with SIGBUS where plain reads return an error.
    // LIKE as Oracle's, case and all, for the server's own routines too.
    db::sqlite::exec(db, QStringLiteral("PRAGMA cache_size = -65536; PRAGMA mmap_size = 0; PRAGMA temp_store = MEMORY;"
                                        "PRAGMA case_sensitive_like = ON;"));
    for (const QString& view : temporaryViews)
        db::sqlite::exec(db, view);
    db::sqlite::exec(db, schema::withInconsistencyColumns(QString::fromUtf8(kSessionTables)));

    auto state = std::make_shared<SessionState>();
    state->user = user;
    constexpr int innocuous = SQLITE_INNOCUOUS;
    constexpr int direct = SQLITE_DIRECTONLY;
    addFunction(db, state, "user", 0, innocuous, fnUser);
    addFunction(db, state, "sysdate", 0, innocuous, fnSysdate);
    addFunction(db, state, "sys__set_role", 2, direct, fnSetRole);
    addFunction(db, state, "valto__set_nls_parameters", 0, direct, fnSetNls);
    addFunction(db, state, "valto__pkg_valto__set_empresa", 1, direct, fnSetEmpresa);
    addFunction(db, state, "valto__pkg_valto__get_empresa", 0, innocuous, fnGetEmpresa);
    addFunction(db, state, "valto__pkg_erro__mensagem_erro", 1, innocuous, fnMensagemErro);
    addFunction(db, state, "valto_fis__pkg_inconsistencia_contabil__grava_inconsistencia", 0, direct,
                fnGravaInconsistencia);
    addFunction(db, state, "valto_fis__pkg_inconsistencia_contabil__zera_inconsistencia", 0, direct,
                fnZeraInconsistencia);
    addFunction(db, state, "sys__session_state", 0, innocuous, fnSessionState);
    addFunction(db, state, "valto__valto_session__insert", 3, direct, fnSessionInsert);
    addFunction(db, state, "valto__valto_session__delete", 1, direct, fnSessionDelete);
    // The functions above keep the state alive for as long as the connection is open.
    sqlite3_set_authorizer(db, authorize, state.get());
}

QString errorWording(sqlite3* db, const QString& rawText)
{
    const QString raw = rawText.trimmed();
    if (raw.isEmpty())
        return QStringLiteral("Ocorreu um erro sem descrição.");

    // Application errors raised by the suite's own routines already carry the user's wording.
    static const QRegularExpression appError(QStringLiteral("ORA-20\\d{3}:\\s*([^\\r\\n]*)"));
    const QRegularExpressionMatch m = appError.match(raw);
    if (m.hasMatch()) {
        QString text = m.captured(1);
        const qsizetype next = text.indexOf(QLatin1String("ORA-"));
        if (next >= 0)
            text.truncate(next);
        text = text.trimmed();
        if (!text.isEmpty())
            return text;
    }

    // A pattern's '%' stands for any text, as in the PostgreSQL server's wording rows.
    const auto matches = [&raw](const QString& pattern) {
        qsizetype from = 0;
        for (const QString& part : pattern.split(QLatin1Char('%'), Qt::SkipEmptyParts)) {
            const qsizetype at = raw.indexOf(part, from, Qt::CaseInsensitive);
            if (at < 0)
                return false;
            from = at + part.size();
        }
        return true;
    };
    db::sqlite::Statement st(db, QStringLiteral("SELECT padrao, mensagem FROM main.valto__mensagem_erro ORDER BY id"));
    while (st.step()) {
        if (matches(st.text(0)))
            return st.text(1);
    }

    const QString firstLine = raw.section(QRegularExpression(QStringLiteral("[\\r\\n]+")), 0, 0).trimmed();
    return QStringLiteral("Erro não previsto pelo sistema:\n%1").arg(firstLine);
}

void setAccount(sqlite3* db, const QString& userName, const QString& password)
{
    storeSecret(db, "sys__conta", "usuario", userName, password);
}

void setRolePassword(sqlite3* db, const QString& role, const QString& password)
{
    storeSecret(db, "sys__papel", "papel", role, password);
}

void grantCompanies(sqlite3* db, const QString& userName, const QList<int>& companyCodes)
{
    db::sqlite::Statement st(db, QStringLiteral("INSERT OR IGNORE INTO valto__usuario_empresa (usuario, codigo_empresa) VALUES (?, ?)"));
    for (int code : companyCodes) {
        st.bind(1, userName.trimmed().toUpper()).bind(2, code);
        st.run();
    }
}

void setClockOffset(sqlite3* db, double offsetDays)
{
    db::sqlite::Statement st(db, QStringLiteral("UPDATE valto__server_clock SET offset_days = ?"));
    st.bind(1, offsetDays);
    st.run();
}

void setSessionClockOffset(sqlite3* db, double offsetDays)
{
    db::sqlite::exec(db, QStringLiteral("DELETE FROM temp.valto__session_clock"));
    db::sqlite::Statement st(db, QStringLiteral("INSERT INTO temp.valto__session_clock (offset_days) VALUES (?)"));
    st.bind(1, offsetDays);
    st.run();
}

QString generatePassword(int length)
{
    // Starts with a letter: a password written into SET ROLE's text is an unquoted identifier.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString out;
    out.reserve(length);
    for (int i = 0; i < length; ++i) {
        const int letters = 26, all = int(sizeof(alphabet) - 1);
        out += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(i == 0 ? letters : all)]);
    }
    return out;
}

} // namespace valto::refserver
