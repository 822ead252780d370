// Feeds a field name, an operator, a case mode and a typed value to the lookups' search rules
// and builds each lookup's statement from them. The statement's text never depends on the typed
// value (a fixed value gives the same text), both dialect targets take it and SQLite prepares
// it, and the value bound is the one the rules mean: trimmed, case-mapped, made a pattern, null
// when it holds a NUL. Written back in as a literal, the dialect's scanner reads the same value.
//
// Input: byte 0 packs the lookup (bits 0-1: basic, word search with "Contendo" first, with
// "Iniciado" first, multi-select), the case mode (bits 2-3), the column's type (bits 4-5: text,
// number, date) and the situation or match mode (bits 6-7); byte 1 the operator; byte 2 the
// length of the field name that follows; the rest is the typed value, UTF-8.
#include "lookup/SearchRules.h"
#include "platform/core/Exception.h"
#include "platform/db/LetterCase.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/SqliteDriver.h"
#include "platform/db/TypedComparisons.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

using namespace valto::db;
using namespace valto::lookup;

namespace {

[[noreturn]] void broken(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "invariant broken: %s %s\n", what, qPrintable(detail));
    std::abort();
}

sqlite3* connection()
{
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        if (sqlite3_open(":memory:", &d) != SQLITE_OK)
            std::abort();
        sqlite::installDialect(d, sqlite::ConnectionInfo{});
        return d;
    }();
    return db;
}

struct Input {
    int lookup = 0;   // 0 basic, 1 TF_PesquisaGlobal2, 2 TF_PesquisaGlobal5, 3 TF_PesquisaGlobal5Report
    CaseMode mode = CaseMode::Upper;
    FieldType type = FieldType::Text;
    int extra = 0;
    int op = 0;
    QString field;
    QString typed;
};

Input decode(const uint8_t* data, size_t size)
{
    Input in;
    if (size < 3)
        return in;
    in.lookup = data[0] & 3;
    const int mode = (data[0] >> 2) & 3;
    in.mode = mode == 0 ? CaseMode::Upper : mode == 1 ? CaseMode::Lower : CaseMode::Identical;
    const int type = (data[0] >> 4) & 3;
    in.type = type == 1 ? FieldType::Float : type == 2 ? FieldType::DateTime : FieldType::Text;
    in.extra = (data[0] >> 6) & 3;
    in.op = data[1] % 9;
    const size_t n = std::min<size_t>(data[2], size - 3);
    // A server's column names hold no NUL, and none is empty.
    in.field = QString::fromUtf8(reinterpret_cast<const char*>(data + 3), qsizetype(n)).remove(QChar(0));
    if (in.field.isEmpty())
        in.field = QStringLiteral("F");
    in.typed = QString::fromUtf8(reinterpret_cast<const char*>(data + 3 + n), qsizetype(size - 3 - n));
    return in;
}

// What the rules mean to bind, worked out apart from them.
QVariant intendedValue(const Input& in, const QString& op)
{
    QString v = in.typed;
    if (in.mode == CaseMode::Upper)
        v = upperLetters(v);
    else if (in.mode == CaseMode::Lower)
        for (QChar& c : v)
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + 32);
    if (in.type == FieldType::Float)
        v.replace(u',', u'.');
    qsizetype from = 0;
    qsizetype to = v.size();
    while (from < to && v[from].unicode() <= 32)
        ++from;
    while (to > from && v[to - 1].unicode() <= 32)
        --to;
    v = v.mid(from, to - from);
    if (op == u"Contendo")
        v = u'%' + v + u'%';
    else if (op == u"Iniciado")
        v = v + u'%';
    else if (op == u"Finalizado")
        v = u'%' + v;
    if (v.contains(QChar(0)))
        return QVariant(QMetaType::fromType<QString>());
    return v;
}

// The caller's statement: one column of the input's type under the field's name.
QString callerStatement(const Input& in)
{
    const char* value = in.type == FieldType::Float ? "2.5" : in.type == FieldType::DateTime ? "DATE '2024-03-04'" : "'a'";
    return QStringLiteral("select %1 as %2, 1 as ATIVO from dual").arg(QLatin1String(value), quotedName(in.field));
}

struct Built {
    QStringList lines;
    QString param;
    QVariant value;
    QString literalLine;
};

Built build(const Input& in, const QString& typed)
{
    const QStringList ops = in.lookup == 1 ? operatorsContendoFirst() : operatorsIniciadoFirst();
    const bool report = in.lookup == 3;
    QStringList lines = wrappedStatement(callerStatement(in), report ? WrapKind::Report : WrapKind::Plain,
                                         in.lookup == 2 && in.extra ? QStringLiteral("ATIVO") : QString());
    const QString param = searchParamName(lines);
    const SearchCondition c =
        conditionLine(in.field, in.mode, ops[in.op], typed, in.type == FieldType::Float, param);
    lines = searchStatement(lines, c.line());
    if (report)
        lines << situationLine(QStringLiteral("ATIVO"), in.extra & 1, in.extra & 2).value_or(QString());
    return {lines, c.param, c.predicate.value, c.inlined()};
}

void checkTargets(const QString& sql, const QString& param)
{
    for (const dialect::Target target : {dialect::Target::Sqlite, dialect::Target::Postgres}) {
        dialect::Program prog;
        try {
            prog = dialect::toTarget(target, sql);
        } catch (const valto::EDatabaseError& e) {
            broken(target == dialect::Target::Sqlite ? "SQLite target refused" : "PostgreSQL target refused",
                   e.message() + QStringLiteral("\n") + sql);
        }
        if (prog.paramNames.size() != 1 || prog.paramNames.front().compare(param, Qt::CaseInsensitive) != 0)
            broken("the statement's parameters are not the search value alone", prog.paramNames.join(u','));
        if (target != dialect::Target::Sqlite)
            continue;
        const QByteArray text = prog.statements.front().sql.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v2(connection(), text.constData(), int(text.size()), &stmt, nullptr);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_OK)
            broken("SQLite cannot prepare the statement", QString::fromUtf8(sqlite3_errmsg(connection())) + u'\n' + sql);
    }
}

void checkWordSearch(const Input& in)
{
    const Built built = build(in, in.typed);
    const Built reference = build(in, QStringLiteral("x"));
    if (built.lines != reference.lines || built.param != reference.param)
        broken("the statement changed with the typed value", built.lines.join(u'\n'));

    const QStringList ops = in.lookup == 1 ? operatorsContendoFirst() : operatorsIniciadoFirst();
    const QVariant intended = intendedValue(in, ops[in.op]);
    if (built.value.isNull() != intended.isNull() || built.value.toString() != intended.toString())
        broken("bound value differs from the intended one", built.value.toString() + QStringLiteral(" / ") + intended.toString());
    if (built.value.metaType() != QMetaType::fromType<QString>())
        broken("bound value is not a text");

    // The column typed as the lookup's field is: comparisons convert as the server would.
    const QString sql = built.lines.join(u'\n');
    const QString typedSql = dialect::typeQuotedComparisons(
        sql, [&in](const QString& name) { return name == in.field ? in.type : FieldType::Unknown; },
        [&built](const QString& name) { return name.compare(built.param, Qt::CaseInsensitive) == 0; });
    checkTargets(typedSql, built.param);

    // Written in as a literal, the value reads back the same.
    if (!built.value.isNull()) {
        const std::vector<dialect::Token> tokens = dialect::scan(built.literalLine);
        const dialect::Token* last = nullptr;
        for (const dialect::Token& t : tokens)
            if (t.kind == dialect::TokenKind::String)
                last = &t;
        if (!last)
            broken("no literal in the written-in line", built.literalLine);
        const QString literal = built.literalLine.mid(last->pos + 1, last->len - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        if (literal != built.value.toString())
            broken("the literal reads back another value", built.literalLine);
    }
}

void checkBasic(const Input& in)
{
    const MatchMode match = in.extra == 1 ? MatchMode::StartsWith : in.extra == 2 ? MatchMode::EndsWith : MatchMode::Contains;
    const QVariant bound = boundText(wordSearchPattern(in.typed, match));
    QString t = upperLetters(in.typed).trimmed();
    t = match == MatchMode::StartsWith ? t + u'%' : match == MatchMode::EndsWith ? u'%' + t : u'%' + t + u'%';
    if (t.contains(QChar(0)) ? !bound.isNull() : bound.toString() != t)
        broken("basic lookup binds another pattern", bound.toString() + QStringLiteral(" / ") + t);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Input in = decode(data, size);
    if (in.lookup == 0)
        checkBasic(in);
    else
        checkWordSearch(in);
    return 0;
}
