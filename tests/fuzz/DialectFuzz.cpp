// Feeds arbitrary text to the parameter scanner and the dialect rewriter, both targets. Either
// the text is refused with a message, or the result keeps every string literal, numbers the
// same parameters the scanner found, and SQLite prepares it or refuses it with a message.
#include "platform/core/Exception.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/SqliteDriver.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

using namespace valto::db;

namespace {

// Aborting makes the fuzzer stop and keep the input as a crash; a plain return would let the
// broken rule pass unnoticed.
[[noreturn]] void broken(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "invariant broken: %s %s\n", what, qPrintable(detail));
    std::abort();
}

// Opened on the first call and then shared by the inputs that follow, as setting up the dialect
// for each would be slow. The fuzzer prepares statements on it but does not step them.
sqlite3* connection()
{
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        if (sqlite3_open(":memory:", &d) != SQLITE_OK)
            std::abort();
        sqlite::installDialect(d, sqlite::ConnectionInfo{});
        // Names the product's statements use, so their rewrites get past name resolution.
        sqlite3_exec(d, "CREATE TABLE t (a, b, c, d, x, y); CREATE TABLE u (a)", nullptr, nullptr, nullptr);
        return d;
    }();
    return db;
}

// Count and order must agree, but not case: id and ID are the same parameter.
bool sameNames(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    QStringList scanned;
    std::vector<dialect::Token> tokens;
    try {
        // Both calls read the same text, and a refusal by either ends this input, as there would
        // be nothing to compare the rewrites with.
        tokens = dialect::scan(sql);
        scanned = dialect::parameterNames(sql);
    } catch (const valto::EDatabaseError& e) {
        if (e.message().isEmpty())
            broken("scanner refused without a message");
        return 0;
    }

    // The PostgreSQL target too: refused with a message, or the same parameters and literals.
    try {
        // A refusal here does not end the input, unlike one by the scanner: the SQLite rewrite
        // below is still tried.
        const dialect::Program pg = dialect::toPostgres(sql);
        if (!sameNames(scanned, pg.paramNames))
            broken("scanner and PostgreSQL rewrite disagree on the parameters", pg.paramNames.join(u','));
        QString text;
        // One input can become several statements, so a literal is looked for in all of them
        // joined together.
        for (const dialect::Statement& st : pg.statements)
            text += st.sql + u'\n';
        // If the first statement carries constants, values may stand there instead of in the SQL
        // text, so the search for literals is turned off for the whole input.
        const bool setRole = !pg.statements.empty() && !pg.statements.front().constants.isEmpty();
        for (const dialect::Token& t : tokens) {
            const QStringView literal = QStringView(sql).mid(t.pos, t.len);
            // The length includes both quotes, so an empty literal has length 2 and is left out.
            if (t.kind == dialect::TokenKind::String && t.len > 2 && !setRole && !text.contains(literal)
                && !QStringView(sql).left(t.pos).trimmed().endsWith(u"DATE", Qt::CaseInsensitive))
                broken("string literal lost in the PostgreSQL rewrite", literal.toString());
        }
    } catch (const valto::EDatabaseError& e) {
        if (e.message().isEmpty())
            broken("PostgreSQL rewrite refused without a message");
    }

    dialect::Program prog;
    try {
        prog = dialect::toSqlite(sql);
    } catch (const valto::EDatabaseError& e) {
        if (e.message().isEmpty())
            broken("rewriter refused without a message");
        return 0;
    }

    if (!sameNames(scanned, prog.paramNames))
        broken("scanner and rewriter disagree on the parameters", scanned.join(u',') + QStringLiteral(" / ") + prog.paramNames.join(u','));

    QString all;
    for (const dialect::Statement& st : prog.statements)
        all += st.sql + u'\n';
    const bool setRole = !prog.statements.empty() && !prog.statements.front().constants.isEmpty();
    for (const dialect::Token& t : tokens) {
        if (t.kind != dialect::TokenKind::String || t.len <= 2 || setRole)
            continue;
        const QStringView literal = QStringView(sql).mid(t.pos, t.len);
        // DATE 'yyyy-mm-dd' becomes a day number; the rewriter refuses any other date text.
        if (!all.contains(literal) && !QStringView(sql).left(t.pos).trimmed().endsWith(u"DATE", Qt::CaseInsensitive))
            broken("string literal lost", literal.toString());
    }

    for (const dialect::Statement& st : prog.statements) {
        const QByteArray text = st.sql.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v2(connection(), text.constData(), int(text.size()), &stmt, nullptr);
        if (rc == SQLITE_OK) {
            // A text with nothing to run, such as a lone comment, prepares well but gives a null
            // statement, which counts as 0 parameters.
            const int highest = stmt ? sqlite3_bind_parameter_count(stmt) : 0;
            // A statement with constants of its own is measured against those, any other against
            // the program's names. SQLite reports the highest index, so with two names a statement
            // using ?3 gives 3 > 2 and breaks the rule.
            const int known = st.constants.isEmpty() ? int(prog.paramNames.size()) : int(st.constants.size());
            if (highest > known)
                broken("statement uses a parameter nobody named", st.sql);
        } else if (!sqlite3_errmsg(connection())[0]) {
            // The refusal itself is allowed, since an input may name tables other than t and u;
            // only an empty message is not.
            broken("SQLite refused without a message");
        }
        // SQLite sets the statement to null when preparing fails and finalizing null does nothing,
        // so one call serves both outcomes.
        sqlite3_finalize(stmt);
    }
    return 0;
}
