#include "platform/db/OracleDialect.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"

#include <QDate>
#include <QSet>

#include <algorithm>
#include <optional>

namespace valto::db::dialect {

namespace {

[[noreturn]] void fail(const QString& what)
{
    throw EDatabaseError(what);
}

// Reserved words that end an operand: an expression never continues through them.
const QSet<QString>& reserved()
{
    static const QSet<QString> s = [] {
        QSet<QString> r;
        for (const char* w :
             {"SELECT", "FROM",    "WHERE",  "AND",    "OR",     "NOT",       "IN",    "IS",       "LIKE",
              "BETWEEN", "ESCAPE", "AS",     "ON",     "JOIN",   "LEFT",      "RIGHT", "INNER",    "OUTER",
              "FULL",   "CROSS",   "NATURAL", "GROUP", "BY",     "HAVING",    "ORDER", "ASC",      "DESC",
              "UNION",  "ALL",     "INTERSECT", "MINUS", "EXCEPT", "DISTINCT", "CASE",  "WHEN",     "THEN",
              "ELSE",   "END",     "OVER",   "PARTITION", "INSERT", "INTO",    "VALUES", "UPDATE",  "SET",
              "DELETE", "EXISTS",  "ANY",    "SOME",   "WITH",   "FOR",       "UNIQUE", "NULLS"})
            r.insert(QString::fromLatin1(w));
        return r;
    }();
    return s;
}

const QSet<QString>& unsupported()
{
    static const QSet<QString> s{QStringLiteral("ROWNUM"),  QStringLiteral("CONNECT"), QStringLiteral("PRIOR"),
                                 QStringLiteral("MERGE"),   QStringLiteral("DECLARE"), QStringLiteral("RETURNING"),
                                 QStringLiteral("SEQUENCE"), QStringLiteral("NEXTVAL"), QStringLiteral("CURRVAL")};
    return s;
}

constexpr size_t kMaxNesting = 256;

// A token or a bracketed group of tokens.
struct Node {
    TokenKind kind = TokenKind::Op;
    QStringView text;
    std::vector<Node> children;    // group contents
    bool group = false;
};

enum class UnitKind { Term, Op, Keyword, Comma };

struct Unit {
    QString text;
    UnitKind kind;
    QString word;                  // upper-cased keyword or operator
    std::optional<size_t> concat;  // its arguments in m_concatArgs while the concatenation is unwritten
    bool number = false;           // known to be a number: a literal, arithmetic on numbers, a numeric function
};

// Everything the two targets write differently; the walk reads the record and never asks
// which target it is on. %1 and %2 stand for operands.
struct RoutineTable;

struct TargetRules {
    char bindPrefix;
    const char* sysdate;
    const char* user;
    // Between a schema and its table or package: a package's routines always join with "__",
    // since neither server has packages.
    const char* schemaJoiner;
    QString (*dateLiteral)(const QDate& day);
    // Oracle folds unquoted names to upper case, PostgreSQL to lower: there "NAME" is name.
    bool lowerCasesUpperQuotedNames;
    // Oracle's ROWID, or null where the engine has a rowid of its own.
    const char* rowId;
    // PostgreSQL wants a name on every sub-query in FROM; null where none is needed.
    const char* subqueryAlias;
    // orafce's decode and nvl need their search values of one type, so they become CASE and
    // coalesce; the reference server's own functions compare as Oracle does.
    bool decodeAsCase;
    // SQLite gets functions with Oracle's arithmetic; PostgreSQL already refuses text that is
    // no number, so it keeps its operators, bracketed to hold the grouping, and divides exactly.
    const char* add;
    const char* subtract;
    const char* multiply;
    const char* divide;
    // A minus that is not part of a number literal.
    const char* negate;
    // Oracle's || skips NULLs, and an empty result is NULL; %1 is the argument list.
    const char* concat;
    // The server's role check, %1 the role and %2 the password, each a bound parameter.
    const char* setRole;
    // Tables an account writes through the server's routines only, or null.
    const RoutineTable* routineTables;
    // Between two tables of a FROM list, or null to keep the comma. PostgreSQL's search over a
    // long comma list (genetic beyond a dozen tables) costs more to plan than a day's lists take
    // to run, and picks an order that changes with each plant's statistics; written as CROSS
    // JOINs, with the session's join_collapse_limit of 1 (sessionSetup), the tables join in
    // the order the statement names them, and only the join methods are planned.
    const char* fromListJoin;
    // The one statement every session of the target runs before any other, or null.
    const char* sessionSetup;
    // Appended to a LIKE pattern without ESCAPE: PostgreSQL's default escape is a backslash,
    // Oracle has none.
    const char* likeWithoutEscape;
    // A number as || turns it into text; %1 is the number. Oracle writes its shortest form
    // with no leading zero ('.5'); PostgreSQL's numeric keeps its scale ('2.0000').
    const char* numberAsText;
    // to_char of a number, %1 the number.
    const char* numberToChar;
    // greatest and least, %1 their arguments: Oracle answers NULL when any argument is NULL,
    // PostgreSQL skips NULLs.
    const char* greatest;
    const char* least;
    // decode and nvl take the type of their first result: %1 a later result when the first
    // is text. PostgreSQL would type them all by the number and refuse the text.
    const char* asTextResult;
    // to_number's text, %1: PostgreSQL's numeric would also read NaN and Infinity, which
    // Oracle refuses as no number; they keep a mark its reading refuses.
    const char* numberText;
};

// A table written through routines: INSERT INTO table (columns) VALUES (...) calls `insert`
// with the values in the order of `columns`; DELETE [FROM] table [WHERE likeColumn LIKE x]
// calls `remove` with x (NULL without WHERE) where it has a %1, and takes no WHERE where not.
struct RoutineTable {
    const char* table;        // SCHEMA.TABLE, upper case
    const char* insert;       // %1 the values, or null: no INSERT
    const char* columns;      // the insert routine's columns, upper case, comma-separated
    const char* remove;
    const char* likeColumn;
};

// The session rows: a right to write them would let an account lock every other session's
// handshake out. The inconsistency rows are the session's own, and zera_inconsistencia
// deletes them all.
const RoutineTable kPostgresRoutineTables[] = {
    {"VALTO.VALTO_SESSION", "valto.valto_session__insert(%1)", "NAME,C_VALUE,N_VALUE",
     "valto.valto_session__delete(%1)", "NAME"},
    {"VALTO_FIS.INCONSISTENCIA_CONTABILIZACAO", nullptr, nullptr,
     "valto_fis.pkg_inconsistencia_contabil__zera_inconsistencia()", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The reference server holds a date as its number of days.
QString daysLiteral(const QDate& day)
{
    return QString::number(valto::DateTime::fromDate(day).days(), 'f', 1);
}

QString timestampLiteral(const QDate& day)
{
    return QStringLiteral("TIMESTAMP '%1 00:00:00'").arg(day.toString(QStringLiteral("yyyy-MM-dd")));
}

const TargetRules kSqliteRules{
    .bindPrefix = '?',
    .sysdate = "sysdate()",
    .user = "user()",
    .schemaJoiner = kSqliteSchemaJoiner,
    .dateLiteral = daysLiteral,
    .lowerCasesUpperQuotedNames = false,
    .rowId = nullptr,
    .subqueryAlias = nullptr,
    .decodeAsCase = false,
    .add = "ora_add(%1, %2)",
    .subtract = "ora_sub(%1, %2)",
    .multiply = "ora_mul(%1, %2)",
    .divide = "ora_div(%1, %2)",
    .negate = "ora_neg(%1)",
    .concat = "ora_concat(%1)",
    .setRole = "SELECT sys__set_role(%1, %2)",
    .routineTables = nullptr,
    .fromListJoin = nullptr,
    .sessionSetup = nullptr,
    .likeWithoutEscape = "",
    .numberAsText = "%1",
    .numberToChar = "to_char(%1)",
    .greatest = "greatest(%1)",
    .least = "least(%1)",
    .asTextResult = "%1",
    .numberText = "%1",
};

const TargetRules kPostgresRules{
    .bindPrefix = '$',
    .sysdate = "sys.sysdate()",
    .user = "sys.user_name()",
    .schemaJoiner = ".",
    .dateLiteral = timestampLiteral,
    .lowerCasesUpperQuotedNames = true,
    .rowId = "ctid::text",
    .subqueryAlias = "valto_sq",
    .decodeAsCase = true,
    .add = "(%1 + %2)",
    .subtract = "(%1 - %2)",
    .multiply = "(%1 * %2)",
    .divide = "((%1)::numeric / (%2))",
    .negate = "(- %1)",
    .concat = "nullif(concat(%1), '')",
    .setRole = "SELECT sys.set_role((%1)::text, (%2)::text)",
    .routineTables = kPostgresRoutineTables,
    .fromListJoin = "CROSS JOIN",
    // One statement, the first of every session, before the account's own defaults (ALTER ROLE
    // ... SET, PGOPTIONS) could change what a statement means: how its text is read (quotes,
    // backslashes, encoding), what its names find (orafce before the catalogue, objects made in
    // public, never among orafce's; a temporary table shadows nothing), how the values it gets
    // back are written (ISO dates, intervals, floats to the last digit, hex bytes, a decimal
    // point from orafce's to_char) and whether "= NULL" is a comparison. Then the planner: joins
    // in written order (fromListJoin), and a plan per execution: the statements are planned in
    // milliseconds that way, and a plan made once for any parameters guesses a fixed share of a
    // date range and takes a month for a day. An index step costs about a table step, as on
    // solid-state storage or a cached plant: at the default (4) a week's walk read the whole lots
    // table instead of its day's lots by key, and took half as long again. No literal here holds
    // a backslash, so the statement reads alike before its own settings apply.
    .sessionSetup = "SELECT pg_catalog.set_config('client_encoding', 'UTF8', false),"
                    " pg_catalog.set_config('standard_conforming_strings', 'on', false),"
                    " pg_catalog.set_config('backslash_quote', 'safe_encoding', false),"
                    " pg_catalog.set_config('escape_string_warning', 'on', false),"
                    " pg_catalog.set_config('search_path', 'public, oracle, pg_catalog, pg_temp', false),"
                    " pg_catalog.set_config('DateStyle', 'ISO, MDY', false),"
                    " pg_catalog.set_config('IntervalStyle', 'postgres', false),"
                    " pg_catalog.set_config('extra_float_digits', '1', false),"
                    " pg_catalog.set_config('bytea_output', 'hex', false),"
                    " pg_catalog.set_config('lc_numeric', 'C', false),"
                    " pg_catalog.set_config('lc_monetary', 'C', false),"
                    " pg_catalog.set_config('transform_null_equals', 'off', false),"
                    " pg_catalog.set_config('join_collapse_limit', '1', false),"
                    " pg_catalog.set_config('plan_cache_mode', 'force_custom_plan', false),"
                    " pg_catalog.set_config('random_page_cost', '1.1', false)",
    .likeWithoutEscape = " ESCAPE ''",
    .numberAsText = "regexp_replace(trim_scale((%1)::numeric)::text, '^(-?)0\\.', '\\1.')",
    .numberToChar = "regexp_replace(trim_scale((%1)::numeric)::text, '^(-?)0\\.', '\\1.')",
    .greatest = "(SELECT CASE WHEN count(*) = count(v) THEN max(v) END FROM unnest(ARRAY[%1]) AS valto_args(v))",
    .least = "(SELECT CASE WHEN count(*) = count(v) THEN min(v) END FROM unnest(ARRAY[%1]) AS valto_args(v))",
    .asTextResult = "(%1)::text",
    .numberText = "regexp_replace('x' || (%1), '^x(\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?\\s*)$', '\\1')",
};

const TargetRules& rulesFor(Target target)
{
    return target == Target::Postgres ? kPostgresRules : kSqliteRules;
}

QString fill(const char* pattern, const QString& a)
{
    return QString::fromLatin1(pattern).arg(a);
}

QString fill(const char* pattern, const QString& a, const QString& b)
{
    return QString::fromLatin1(pattern).arg(a, b);
}

// Calls whose result is always a number.
bool isNumericFunction(const QString& upperName)
{
    static const QSet<QString> s{QStringLiteral("TO_NUMBER"), QStringLiteral("MOD"),   QStringLiteral("ABS"),
                                 QStringLiteral("POWER"),     QStringLiteral("LENGTH"), QStringLiteral("INSTR"),
                                 QStringLiteral("COUNT"),     QStringLiteral("SUM"),   QStringLiteral("AVG"),
                                 QStringLiteral("CEIL"),      QStringLiteral("FLOOR"), QStringLiteral("SIGN"),
                                 QStringLiteral("MONTHS_BETWEEN")};
    return s.contains(upperName);
}

bool isOp(const Node& n, QStringView op)
{
    return !n.group && n.kind == TokenKind::Op && n.text == op;
}

bool isWord(const Node& n, QStringView w)
{
    return !n.group && n.kind == TokenKind::Ident && n.text.compare(w, Qt::CaseInsensitive) == 0;
}

class Rewriter {
public:
    Rewriter(const QString& sql, const SchemaNames& schemas, const TargetRules& rules)
        : m_sql(sql), m_schemas(schemas), m_rules(rules)
    {
    }

    Program run();

private:
    std::vector<Node> buildTree(const std::vector<Token>& tokens);
    QString rewriteStatement(const std::vector<Node>& nodes);
    // Where table names come: after FROM, JOIN, INTO, UPDATE, DELETE, and a FROM list's commas.
    struct Clauses {
        bool inFrom = false;
        bool tableNext = false;
        bool inSelectList = false;
    };
    QString rowId(const QString& qualifier, const std::vector<Node>& nodes, size_t last, const Clauses& state) const;

    std::vector<Unit> translate(const std::vector<Node>& nodes);
    QString quotedName(QStringView quoted) const;
    Unit quotedChain(const std::vector<Node>& nodes, size_t& i);
    Unit operatorUnit(QStringView op, Clauses& state);
    Unit identifier(const std::vector<Node>& nodes, size_t& i, bool atTable, Clauses& state);
    Unit schemaMember(const std::vector<const Node*>& parts, const std::vector<Node>& nodes, size_t& i,
                      bool atTable, bool followedByGroup);
    Unit qualifiedName(const std::vector<const Node*>& parts, bool atTable, bool followedByGroup);
    Unit undottedName(const std::vector<Node>& nodes, size_t& i, bool atTable, bool followedByGroup, Clauses& state);
    Unit keyword(const std::vector<Node>& nodes, size_t i, const QString& up, Clauses& state);
    Unit functionCall(const std::vector<Node>& nodes, size_t& i);
    QString decodeAsCase(const QString& name, const Node& args);
    QString convertingCall(const QString& call, const QString& name, const Node& args);
    QString renderGroup(const Node& g);
    Unit groupUnit(const Node& g);
    void addLikeEscapes(std::vector<Unit>& u) const;
    QStringList renderArguments(const Node& g);
    QString subqueryAlias(const std::vector<Node>& nodes, size_t i);
    void collapseCase(std::vector<Unit>& u);
    void rewriteOperators(std::vector<Unit>& u);
    void writeConcat(Unit& x);
    QString concatOperand(const Unit& x) const;
    void addNullOrdering(std::vector<Unit>& u);
    QString bindName(QStringView name);
    Statement setRole(const std::vector<Node>& nodes);
    std::optional<Statement> routineWrite(const std::vector<Node>& nodes);
    QString routineInsert(const RoutineTable& t, const std::vector<Node>& nodes, size_t at);
    QString routineDelete(const RoutineTable& t, const std::vector<Node>& nodes, size_t at);
    std::vector<Statement> blockStatements(const std::vector<Node>& nodes);
    std::optional<Statement> blockStatement(const std::vector<Node>& nodes);
    Statement routineCall(const std::vector<Node>& nodes);

    const QString& m_sql;
    const SchemaNames& m_schemas;
    const TargetRules& m_rules;
    int m_aliases = 0;
    Program m_prog;
    std::vector<QStringList> m_concatArgs;
};

QStringList splitArguments(const std::vector<Unit>& inner);

std::vector<Node> Rewriter::buildTree(const std::vector<Token>& tokens)
{
    std::vector<std::vector<Node>> stack(1);
    for (const Token& t : tokens) {
        if (t.kind == TokenKind::Space || t.kind == TokenKind::Comment)
            continue;
        Node n;
        n.kind = t.kind;
        n.text = QStringView(m_sql).mid(t.pos, t.len);
        if (t.kind == TokenKind::Op && n.text == u"(") {
            // The rewrite recurses per level; SQLite refuses far shallower statements itself.
            if (stack.size() > kMaxNesting)
                fail(QStringLiteral("SQL text nested more than %1 levels deep").arg(kMaxNesting));
            stack.emplace_back();
            continue;
        }
        if (t.kind == TokenKind::Op && n.text == u")") {
            if (stack.size() < 2)
                fail(QStringLiteral("Unbalanced ')' in SQL text"));
            Node g;
            g.group = true;
            g.children = std::move(stack.back());
            stack.pop_back();
            stack.back().push_back(std::move(g));
            continue;
        }
        stack.back().push_back(std::move(n));
    }
    if (stack.size() != 1)
        fail(QStringLiteral("Unbalanced '(' in SQL text"));
    return std::move(stack.front());
}

QString Rewriter::bindName(QStringView name)
{
    for (int i = 0; i < m_prog.paramNames.size(); ++i) {
        if (QStringView(m_prog.paramNames[i]).compare(name, Qt::CaseInsensitive) == 0)
            return QLatin1Char(m_rules.bindPrefix) + QString::number(i + 1);
    }
    m_prog.paramNames << name.toString();
    return QLatin1Char(m_rules.bindPrefix) + QString::number(m_prog.paramNames.size());
}

QString join(const std::vector<Unit>& u, size_t from, size_t to)
{
    QString out;
    for (size_t i = from; i < to; ++i) {
        if (i > from && u[i].kind != UnitKind::Comma)
            out += QLatin1Char(' ');
        out += u[i].text;
    }
    return out;
}

QString Rewriter::renderGroup(const Node& g)
{
    const std::vector<Unit> inner = translate(g.children);
    return QLatin1Char('(') + join(inner, 0, inner.size()) + QLatin1Char(')');
}

// A bracketed expression keeps what is known of its value.
Unit Rewriter::groupUnit(const Node& g)
{
    const std::vector<Unit> inner = translate(g.children);
    Unit u{QLatin1Char('(') + join(inner, 0, inner.size()) + QLatin1Char(')'), UnitKind::Term, {}, {}};
    u.number = inner.size() == 1 && inner.front().number;
    return u;
}

// A call's arguments, each rewritten, split at the group's own commas.
QStringList Rewriter::renderArguments(const Node& g)
{
    return splitArguments(translate(g.children));
}

QStringList splitArguments(const std::vector<Unit>& inner)
{
    QStringList args;
    size_t from = 0;
    for (size_t i = 0; i <= inner.size(); ++i) {
        if (i < inner.size() && inner[i].kind != UnitKind::Comma)
            continue;
        args << join(inner, from, i);
        from = i + 1;
    }
    if (args.size() == 1 && args.front().isEmpty())
        args.clear();
    return args;
}

// A sub-query in FROM without a name of its own gets one where the target requires it.
QString Rewriter::subqueryAlias(const std::vector<Node>& nodes, size_t i)
{
    const bool isQuery = !nodes[i].children.empty()
                         && (isWord(nodes[i].children.front(), u"SELECT") || isWord(nodes[i].children.front(), u"WITH"));
    if (!m_rules.subqueryAlias || !isQuery)
        return {};
    if (i + 1 < nodes.size() && !nodes[i + 1].group) {
        const Node& next = nodes[i + 1];
        if (next.kind == TokenKind::QuotedIdent)
            return {};
        if (next.kind == TokenKind::Ident && !reserved().contains(next.text.toString().toUpper()))
            return {};
    }
    return QLatin1Char(' ') + QLatin1String(m_rules.subqueryAlias) + QString::number(++m_aliases);
}

QDate dateOfLiteral(QStringView quoted)
{
    const QString body = quoted.mid(1, quoted.size() - 2).toString();
    const QDate d = QDate::fromString(body, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        fail(QStringLiteral("Invalid date literal: DATE %1").arg(quoted.toString()));
    return d;
}

Unit term(QString text)
{
    return Unit{std::move(text), UnitKind::Term, {}, {}};
}

bool isOuterJoinMark(const Node& n)
{
    return n.group && n.children.size() == 1 && isOp(n.children[0], u"+");
}

std::vector<Unit> Rewriter::translate(const std::vector<Node>& nodes)
{
    std::vector<Unit> out;
    out.reserve(nodes.size());
    Clauses state;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        const bool atTable = state.tableNext;
        state.tableNext = false;

        if (n.group) {
            if (isOuterJoinMark(n))
                fail(QStringLiteral("Unsupported SQL construct: (+) outer join"));
            if (atTable)
                out.push_back(term(renderGroup(n) + subqueryAlias(nodes, i)));
            else
                out.push_back(groupUnit(n));
            continue;
        }
        switch (n.kind) {
        case TokenKind::String:
            out.push_back(term(n.text.size() == 2 ? QStringLiteral("NULL") : n.text.toString()));
            break;
        case TokenKind::Number:
            out.push_back(term(n.text.toString()));
            out.back().number = true;
            break;
        case TokenKind::Bind:
            out.push_back(term(bindName(n.text.mid(1))));
            break;
        case TokenKind::QuotedIdent:
            out.push_back(quotedChain(nodes, i));
            break;
        case TokenKind::Op:
            out.push_back(operatorUnit(n.text, state));
            break;
        case TokenKind::Ident:
            out.push_back(identifier(nodes, i, atTable, state));
            break;
        default:
            break;
        }
    }
    collapseCase(out);
    rewriteOperators(out);
    addNullOrdering(out);
    return out;
}

// A quoted name all in upper case is what Oracle folds an unquoted name to.
QString Rewriter::quotedName(QStringView quoted) const
{
    if (m_rules.lowerCasesUpperQuotedNames && quoted.toString().toUpper() == quoted)
        return quoted.toString().toLower();
    return quoted.toString();
}

// "X".y...: kept as written; the quoted name is a result name to keep.
Unit Rewriter::quotedChain(const std::vector<Node>& nodes, size_t& i)
{
    m_prog.quotedNames << unquotedName(nodes[i].text);
    QString chain = quotedName(nodes[i].text);
    while (i + 2 < nodes.size() && isOp(nodes[i + 1], u".") && !nodes[i + 2].group) {
        const Node& part = nodes[i + 2];
        chain += QLatin1Char('.') + (part.kind == TokenKind::QuotedIdent ? quotedName(part.text) : part.text.toString());
        i += 2;
    }
    return term(chain);
}

Unit Rewriter::operatorUnit(QStringView op, Clauses& state)
{
    if (op == u",") {
        if (state.inFrom) {
            state.tableNext = true;
            if (m_rules.fromListJoin)
                return Unit{QLatin1String(m_rules.fromListJoin), UnitKind::Keyword,
                            QLatin1String(m_rules.fromListJoin), {}};
        }
        return Unit{QStringLiteral(","), UnitKind::Comma, QStringLiteral(","), {}};
    }
    if (op == u"^=" || op == u"!=")
        return Unit{QStringLiteral("<>"), UnitKind::Op, QStringLiteral("<>"), {}};
    if (op == u":=" || op == u"=>" || op == u"**" || op == u";" || op == u":" || op == u"@" || op == u"["
        || op == u"]" || op == u"{" || op == u"}" || op == u"?" || op == u"&")
        fail(QStringLiteral("Unsupported SQL construct: '%1'").arg(op.toString()));
    return Unit{op.toString(), UnitKind::Op, op.toString(), {}};
}

Unit Rewriter::identifier(const std::vector<Node>& nodes, size_t& i, bool atTable, Clauses& state)
{
    const Node& n = nodes[i];
    // A dotted name: alias.column, schema.table, schema.package.member, alias.*
    std::vector<const Node*> parts{&n};
    size_t j = i;
    while (j + 2 < nodes.size() && isOp(nodes[j + 1], u".")) {
        const Node& p = nodes[j + 2];
        if (p.group || !(p.kind == TokenKind::Ident || p.kind == TokenKind::QuotedIdent || isOp(p, u"*")))
            break;
        parts.push_back(&p);
        j += 2;
    }
    const bool followedByGroup = j + 1 < nodes.size() && nodes[j + 1].group;
    if (followedByGroup && isOuterJoinMark(nodes[j + 1]))
        fail(QStringLiteral("Unsupported SQL construct: (+) outer join"));
    if (m_rules.rowId && parts.size() == 2 && parts.back()->kind == TokenKind::Ident && !followedByGroup
        && parts.back()->text.compare(u"ROWID", Qt::CaseInsensitive) == 0) {
        i = j;
        return term(rowId(n.text.toString() + QLatin1Char('.'), nodes, j, state));
    }
    if (parts.size() > 1) {
        i = j;
        if (m_schemas.contains(n.text.toString().toUpper()) && parts.back()->kind == TokenKind::Ident)
            return schemaMember(parts, nodes, i, atTable, followedByGroup);
        return qualifiedName(parts, atTable, followedByGroup);
    }
    return undottedName(nodes, i, atTable, followedByGroup, state);
}

// schema.table is the table schema__table (PostgreSQL: schema.table); schema[.package].routine
// is a function call (PostgreSQL: schema.[package__]routine), with empty arguments when written
// without any.
Unit Rewriter::schemaMember(const std::vector<const Node*>& parts, const std::vector<Node>& nodes, size_t& i,
                            bool atTable, bool followedByGroup)
{
    if (parts.size() > 3)
        fail(QStringLiteral("Unsupported SQL construct: name with %1 parts").arg(parts.size()));
    QString mapped;
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k > 0)
            mapped += QLatin1String(k == 1 ? m_rules.schemaJoiner : "__");
        mapped += parts[k]->text.toString().toLower();
    }
    if (atTable)
        return term(mapped);
    if (followedByGroup)
        return term(mapped + renderGroup(nodes[++i]));
    return term(mapped + QStringLiteral("()"));
}

// alias.column or alias.*: kept as written.
Unit Rewriter::qualifiedName(const std::vector<const Node*>& parts, bool atTable, bool followedByGroup)
{
    QString chain;
    for (const Node* p : parts) {
        if (!chain.isEmpty())
            chain += QLatin1Char('.');
        if (p->kind == TokenKind::QuotedIdent) {
            chain += quotedName(p->text);
            m_prog.quotedNames << unquotedName(p->text);
        } else {
            chain += p->text.toString();
        }
    }
    if (followedByGroup && !atTable)
        fail(QStringLiteral("Unsupported SQL construct: call of %1").arg(chain));
    return term(chain);
}

// One undotted name: a keyword, a pseudo-column, a DATE literal, a call or a plain name.
Unit Rewriter::undottedName(const std::vector<Node>& nodes, size_t& i, bool atTable, bool followedByGroup, Clauses& state)
{
    const Node& n = nodes[i];
    const QString up = n.text.toString().toUpper();
    if (unsupported().contains(up))
        fail(QStringLiteral("Unsupported SQL construct: %1").arg(up));
    if (up == u"DATE" && i + 1 < nodes.size() && !nodes[i + 1].group && nodes[i + 1].kind == TokenKind::String)
        return term(m_rules.dateLiteral(dateOfLiteral(nodes[++i].text)));
    if (atTable || up == u"NULL")
        return term(n.text.toString());
    if (up == u"SYSDATE" || up == u"SYSTIMESTAMP")
        return term(QString::fromLatin1(m_rules.sysdate));
    if (up == u"USER" && !followedByGroup)
        return term(QString::fromLatin1(m_rules.user));
    if (m_rules.rowId && up == u"ROWID" && !followedByGroup)
        return term(rowId({}, nodes, i, state));
    if (reserved().contains(up))
        return keyword(nodes, i, up, state);
    if (followedByGroup)
        return functionCall(nodes, i);
    return term(n.text.toString());
}

// The target's row address stands for Oracle's ROWID; in a select list it keeps the name.
QString Rewriter::rowId(const QString& qualifier, const std::vector<Node>& nodes, size_t last, const Clauses& state) const
{
    QString text = qualifier + QLatin1String(m_rules.rowId);
    if (!state.inSelectList)
        return text;
    if (last + 1 < nodes.size() && !nodes[last + 1].group) {
        const Node& next = nodes[last + 1];
        if (next.kind == TokenKind::QuotedIdent || isWord(next, u"AS")
            || (next.kind == TokenKind::Ident && !reserved().contains(next.text.toString().toUpper())))
            return text;
    }
    return text + QStringLiteral(" AS ROWID");
}

// Keywords also track where table names come (after FROM, JOIN, INTO, UPDATE, DELETE and
// the commas of a FROM list).
Unit Rewriter::keyword(const std::vector<Node>& nodes, size_t i, const QString& up, Clauses& state)
{
    QString text = nodes[i].text.toString();
    if (up == u"MINUS")
        text = QStringLiteral("EXCEPT");
    state.inSelectList = up == u"SELECT" || (state.inSelectList && (up == u"DISTINCT" || up == u"ALL" || up == u"AS"
                                                                    || up == u"CASE" || up == u"WHEN" || up == u"THEN"
                                                                    || up == u"ELSE" || up == u"END" || up == u"AND"
                                                                    || up == u"OR" || up == u"NOT" || up == u"IS"
                                                                    || up == u"NULLS" || up == u"IN" || up == u"LIKE"
                                                                    || up == u"OVER" || up == u"BETWEEN"));
    if (up == u"FROM") {
        state.inFrom = true;
        state.tableNext = true;
    } else if (up == u"JOIN" || up == u"INTO" || up == u"UPDATE") {
        state.tableNext = true;
    } else if (up == u"DELETE") {
        state.tableNext = true;
        if (i + 1 < nodes.size() && !isWord(nodes[i + 1], u"FROM"))
            text += QStringLiteral(" FROM");
    } else if (up == u"SELECT" || up == u"WHERE" || up == u"GROUP" || up == u"ORDER" || up == u"HAVING"
               || up == u"UNION" || up == u"INTERSECT" || up == u"MINUS" || up == u"EXCEPT" || up == u"SET"
               || up == u"VALUES" || up == u"FOR" || up == u"CONNECT" || up == u"START") {
        state.inFrom = false;
    }
    return Unit{text, UnitKind::Keyword, up, {}};
}

// f(...), or the analytic form f(...) OVER (...).
Unit Rewriter::functionCall(const std::vector<Node>& nodes, size_t& i)
{
    QString call = nodes[i].text.toString();
    const QString name = call.toUpper();
    if (m_rules.decodeAsCase && (name == u"DECODE" || name == u"NVL"))
        call = decodeAsCase(name, nodes[++i]);
    else if (name == u"GREATEST" || name == u"LEAST")
        call = fill(name == u"GREATEST" ? m_rules.greatest : m_rules.least,
                    renderArguments(nodes[++i]).join(QStringLiteral(", ")));
    else if (name == u"TO_CHAR" || name == u"TO_NUMBER" || name == u"REPLACE")
        call = convertingCall(call, name, nodes[++i]);
    else
        call += renderGroup(nodes[++i]);
    if (i + 2 < nodes.size() && isWord(nodes[i + 1], u"OVER") && nodes[i + 2].group) {
        call += QLatin1Char(' ') + nodes[i + 1].text.toString() + QLatin1Char(' ') + renderGroup(nodes[i + 2]);
        i += 2;
    }
    Unit u = term(call);
    u.number = isNumericFunction(name);
    return u;
}

// to_char of a number writes Oracle's shortest form; to_number reads only what Oracle reads as
// a number; replace without a replacement, or with NULL, removes.
QString Rewriter::convertingCall(const QString& call, const QString& name, const Node& args)
{
    const std::vector<Unit> inner = translate(args.children);
    if (name == u"TO_CHAR" && inner.size() == 1 && inner.front().number)
        return fill(m_rules.numberToChar, inner.front().text);
    QStringList a = splitArguments(inner);
    if (name == u"TO_NUMBER" && a.size() == 1)
        return call + QLatin1Char('(') + fill(m_rules.numberText, a.front()) + QLatin1Char(')');
    if (name == u"REPLACE" && a.size() == 2)
        a << QStringLiteral("''");
    else if (name == u"REPLACE" && a.size() == 3)
        a[2] = QStringLiteral("coalesce(%1, '')").arg(a[2]);
    return call + QLatin1Char('(') + a.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// decode compares like Oracle: a NULL search value matches a NULL expression.
QString Rewriter::decodeAsCase(const QString& name, const Node& args)
{
    const QStringList a = renderArguments(args);
    // A text (or NULL) first result makes every result text, as Oracle converts them.
    const auto textResult = [](const QString& first) { return first.startsWith(u'\'') || first == u"NULL"; };
    if (name == u"NVL") {
        if (a.size() != 2)
            fail(QStringLiteral("NVL takes 2 arguments, not %1").arg(a.size()));
        return QStringLiteral("coalesce(%1, %2)")
            .arg(a[0], textResult(a[0]) ? fill(m_rules.asTextResult, a[1]) : a[1]);
    }
    if (a.size() < 3)
        fail(QStringLiteral("DECODE takes at least 3 arguments, not %1").arg(a.size()));
    const bool text = textResult(a[2]);
    const auto result = [&](qsizetype k) {
        return text && k > 2 ? fill(m_rules.asTextResult, a[k]) : a[k];
    };
    QString out = QStringLiteral("CASE");
    qsizetype k = 1;
    for (; k + 1 < a.size(); k += 2)
        out += QStringLiteral(" WHEN (%1) IS NOT DISTINCT FROM (%2) THEN %3").arg(a[0], a[k], result(k + 1));
    if (k < a.size())
        out += QStringLiteral(" ELSE ") + result(k);
    return out + QStringLiteral(" END");
}

// CASE ... END becomes one operand, so operators around it see a whole term.
void Rewriter::collapseCase(std::vector<Unit>& u)
{
    if (std::none_of(u.begin(), u.end(),
                     [](const Unit& x) { return x.kind == UnitKind::Keyword && x.word == u"CASE"; }))
        return;
    std::vector<Unit> out;
    out.reserve(u.size());
    std::vector<size_t> open;   // positions in out of unmatched CASE keywords
    for (Unit& x : u) {
        const bool kw = x.kind == UnitKind::Keyword;
        if (kw && x.word == u"CASE")
            open.push_back(out.size());
        out.push_back(std::move(x));
        if (kw && out.back().word == u"END" && !open.empty()) {
            const size_t from = open.back();
            open.pop_back();
            // WHEN, THEN and ELSE separate the operands, so the operators are rewritten in place.
            std::vector<Unit> inner(std::make_move_iterator(out.begin() + long(from) + 1),
                                    std::make_move_iterator(out.end() - 1));
            rewriteOperators(inner);
            inner.insert(inner.begin(), std::move(out[from]));
            inner.push_back(std::move(out.back()));
            Unit t{join(inner, 0, inner.size()), UnitKind::Term, {}, {}};
            out.resize(from);
            out.push_back(std::move(t));
        }
    }
    if (!open.empty())
        fail(QStringLiteral("CASE without END in SQL text"));
    u = std::move(out);
}

bool isSign(const Unit& u)
{
    return u.kind == UnitKind::Op && (u.word == u"-" || u.word == u"+");
}

QString arithmetic(const TargetRules& rules, const QString& op, const QString& a, const QString& b)
{
    const char* pattern = op == u"*" ? rules.multiply : op == u"/" ? rules.divide : op == u"+" ? rules.add : rules.subtract;
    return fill(pattern, a, b);
}

// Unary signs bind tightest. A minus on a number literal stays a negative literal; any other
// is the target's negation, which refuses text that is no number.
void rewriteUnary(std::vector<Unit>& u, const TargetRules& rules)
{
    std::vector<Unit> out;
    out.reserve(u.size());
    size_t pending = 0;   // unary signs at the end of out still waiting for their operand
    for (Unit& x : u) {
        const bool unary = isSign(x) && (out.empty() || out.back().kind != UnitKind::Term);
        if (unary) {
            out.push_back(std::move(x));
            ++pending;
            continue;
        }
        if (pending > 0 && x.kind != UnitKind::Term)
            fail(QStringLiteral("Missing operand after '%1' in SQL text").arg(out.back().word));
        const bool literal = !x.text.isEmpty() && (x.text[0].isDigit() || x.text[0] == u'.');
        for (; pending > 0; --pending) {
            const bool minus = out.back().word == u"-";
            out.pop_back();
            if (!minus)
                x.text = QStringLiteral("+ ") + x.text;
            else if (literal && !x.text.startsWith(u'-'))
                x.text = QLatin1Char('-') + x.text;
            else
                x.text = fill(rules.negate, x.text);
        }
        out.push_back(std::move(x));
    }
    if (pending > 0)
        fail(QStringLiteral("Missing operand after '%1' in SQL text").arg(out.back().word));
    u = std::move(out);
}

// One precedence level of left-associative binary operators, in one pass: the left operand
// is always the last unit of the output, the right one the next unit of the input.
template<typename Build>
void rewriteLevel(std::vector<Unit>& u, std::initializer_list<QStringView> ops, Build build)
{
    const auto isLevelOp = [&](const Unit& x) {
        return x.kind == UnitKind::Op && std::find(ops.begin(), ops.end(), QStringView(x.word)) != ops.end();
    };
    if (std::none_of(u.begin(), u.end(), isLevelOp))
        return;
    std::vector<Unit> out;
    out.reserve(u.size());
    for (size_t i = 0; i < u.size(); ++i) {
        if (!isLevelOp(u[i])) {
            out.push_back(std::move(u[i]));
            continue;
        }
        const QString op = u[i].word;
        if (out.empty() || out.back().kind != UnitKind::Term) {
            // SELECT * and count(*): no multiplication.
            if (op == u"*") {
                out.push_back(std::move(u[i]));
                continue;
            }
            fail(QStringLiteral("Missing operand before '%1' in SQL text").arg(op));
        }
        if (i + 1 >= u.size() || u[i + 1].kind != UnitKind::Term)
            fail(QStringLiteral("Missing operand after '%1' in SQL text").arg(op));
        Unit right = std::move(u[++i]);
        build(op, out.back(), right);
    }
    u = std::move(out);
}

void Rewriter::rewriteOperators(std::vector<Unit>& u)
{
    rewriteUnary(u, m_rules);
    // Oracle divides numbers exactly; SQLite would divide integers as integers.
    rewriteLevel(u, {u"*", u"/"}, [this](const QString& op, Unit& left, const Unit& right) {
        left.text = arithmetic(m_rules, op, left.text, right.text);
        left.number = true;
    });
    // Oracle's || ignores NULL operands and binds like + and -. A chain of || is one
    // concatenation, its text written once at the end so long chains cost linear time.
    rewriteLevel(u, {u"+", u"-", u"||"}, [this](const QString& op, Unit& left, const Unit& right) {
        if (op == u"||") {
            if (!left.concat) {
                left.concat = m_concatArgs.size();
                m_concatArgs.push_back(QStringList{concatOperand(left)});
                left.number = false;
            }
            m_concatArgs[*left.concat] << concatOperand(right);
            return;
        }
        writeConcat(left);
        left.text = arithmetic(m_rules, op, left.text, right.text);
        // A date plus a number is a date.
        left.number = left.number && right.number;
    });
    for (Unit& x : u)
        writeConcat(x);
    addLikeEscapes(u);
}

QString Rewriter::concatOperand(const Unit& x) const
{
    return x.number ? fill(m_rules.numberAsText, x.text) : x.text;
}

void Rewriter::addLikeEscapes(std::vector<Unit>& u) const
{
    if (!*m_rules.likeWithoutEscape)
        return;
    for (size_t i = 0; i + 1 < u.size(); ++i) {
        if (u[i].kind != UnitKind::Keyword || u[i].word != u"LIKE" || u[i + 1].kind != UnitKind::Term)
            continue;
        const bool escaped = i + 2 < u.size() && u[i + 2].kind == UnitKind::Keyword && u[i + 2].word == u"ESCAPE";
        if (!escaped)
            u[i + 1].text += QLatin1String(m_rules.likeWithoutEscape);
    }
}

void Rewriter::writeConcat(Unit& x)
{
    if (!x.concat)
        return;
    x.text = fill(m_rules.concat, m_concatArgs[*x.concat].join(QStringLiteral(", ")));
    x.concat.reset();
}

// Oracle sorts NULLs after other values ascending and before them descending.
void Rewriter::addNullOrdering(std::vector<Unit>& u)
{
    for (size_t i = 0; i + 1 < u.size(); ++i) {
        if (!(u[i].kind == UnitKind::Keyword && u[i].word == u"ORDER" && u[i + 1].kind == UnitKind::Keyword
              && u[i + 1].word == u"BY"))
            continue;
        size_t itemStart = i + 2;
        size_t j = itemStart;
        auto finishItem = [&](size_t end) {
            if (end <= itemStart)
                return;
            bool hasNulls = false;
            for (size_t x = itemStart; x < end; ++x)
                if (u[x].kind == UnitKind::Keyword && u[x].word == u"NULLS")
                    hasNulls = true;
            if (hasNulls)
                return;
            const bool desc = u[end - 1].kind == UnitKind::Keyword && u[end - 1].word == u"DESC";
            u[end - 1].text += desc ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
        };
        for (; j < u.size(); ++j) {
            const Unit& x = u[j];
            if (x.kind == UnitKind::Comma) {
                finishItem(j);
                itemStart = j + 1;
                continue;
            }
            if (x.kind == UnitKind::Keyword
                && (x.word == u"UNION" || x.word == u"INTERSECT" || x.word == u"MINUS" || x.word == u"EXCEPT"
                    || x.word == u"FOR"))
                break;
            if (x.kind == UnitKind::Term && (x.text.compare(u"LIMIT", Qt::CaseInsensitive) == 0
                                             || x.text.compare(u"OFFSET", Qt::CaseInsensitive) == 0))
                break;
        }
        finishItem(j);
        i = j;
    }
}

QString Rewriter::rewriteStatement(const std::vector<Node>& nodes)
{
    const std::vector<Unit> u = translate(nodes);
    return join(u, 0, u.size());
}

QString nameText(const Node& n)
{
    if (n.kind == TokenKind::QuotedIdent)
        return unquotedName(n.text);
    if (n.kind == TokenKind::String)
        return n.text.mid(1, n.text.size() - 2).toString().replace(QStringLiteral("''"), QStringLiteral("'"));
    return n.text.toString();
}

// SET ROLE r [IDENTIFIED BY p]: the role check of the server. The role and password travel as
// bound values, so the password is in no SQL text; errors never quote the statement. A
// password given as a parameter (IDENTIFIED BY :p) is the caller's bound value, whatever
// characters it holds; one written in the text is an identifier or a string.
Statement Rewriter::setRole(const std::vector<Node>& nodes)
{
    auto isName = [](const Node& n) {
        return !n.group && (n.kind == TokenKind::Ident || n.kind == TokenKind::QuotedIdent);
    };
    std::vector<Node> t(nodes.begin(), nodes.end());
    if (!t.empty() && isOp(t.back(), u";"))
        t.pop_back();
    const QString first = QString(QLatin1Char(m_rules.bindPrefix)) + u'1';
    const QString second = QString(QLatin1Char(m_rules.bindPrefix)) + u'2';
    Statement st;
    QString role = first, password = second;
    if (t.size() == 3 && isName(t[2])) {
        st.constants = {nameText(t[2]), QVariant()};
    } else if (t.size() == 6 && isName(t[2]) && isWord(t[3], u"IDENTIFIED") && isWord(t[4], u"BY")
               && !t[5].group && t[5].kind == TokenKind::Bind) {
        role = QLatin1Char('\'') + nameText(t[2]).replace(u'\'', QStringLiteral("''")) + QLatin1Char('\'');
        password = bindName(t[5].text.mid(1));
    } else if (t.size() == 6 && isName(t[2]) && isWord(t[3], u"IDENTIFIED") && isWord(t[4], u"BY")
               && (isName(t[5]) || t[5].kind == TokenKind::String)) {
        st.constants = {nameText(t[2]), nameText(t[5])};
    } else {
        fail(QStringLiteral("Unsupported form of SET ROLE"));
    }
    st.sql = QString::fromLatin1(m_rules.setRole).arg(role, password);
    st.secret = true;
    return st;
}

// INSERT or DELETE on a table of the target's routineTables, as its routine's call.
std::optional<Statement> Rewriter::routineWrite(const std::vector<Node>& nodes)
{
    if (!m_rules.routineTables || nodes.empty())
        return std::nullopt;
    const bool insert = isWord(nodes[0], u"INSERT");
    if (!insert && !isWord(nodes[0], u"DELETE"))
        return std::nullopt;
    size_t at = 1;
    if (at < nodes.size() && (isWord(nodes[at], insert ? u"INTO" : u"FROM")))
        ++at;
    if (at + 2 >= nodes.size() || nodes[at].group || nodes[at].kind != TokenKind::Ident || !isOp(nodes[at + 1], u".")
        || nodes[at + 2].group || nodes[at + 2].kind != TokenKind::Ident)
        return std::nullopt;
    const QString name = (nodes[at].text.toString() + u'.' + nodes[at + 2].text.toString()).toUpper();
    for (const RoutineTable* t = m_rules.routineTables; t->table; ++t) {
        if (name != QLatin1String(t->table))
            continue;
        const QString call = insert ? routineInsert(*t, nodes, at + 3) : routineDelete(*t, nodes, at + 3);
        return Statement{QStringLiteral("SELECT ") + call, {}};
    }
    return std::nullopt;
}

// (columns) VALUES (values), every column of the routine named once.
QString Rewriter::routineInsert(const RoutineTable& t, const std::vector<Node>& nodes, size_t at)
{
    const QString table = QString::fromLatin1(t.table).toLower();
    if (!t.insert || at + 3 != nodes.size() || !nodes[at].group || !isWord(nodes[at + 1], u"VALUES")
        || !nodes[at + 2].group)
        fail(QStringLiteral("Unsupported form of INSERT into %1").arg(table));
    QStringList columns;
    for (const Node& c : nodes[at].children) {
        if (isOp(c, u","))
            continue;
        if (c.group || c.kind != TokenKind::Ident)
            fail(QStringLiteral("Unsupported form of INSERT into %1").arg(table));
        columns << c.text.toString().toUpper();
    }
    const QStringList values = renderArguments(nodes[at + 2]);
    const QStringList wanted = QString::fromLatin1(t.columns).split(u',');
    if (values.size() != columns.size())
        fail(QStringLiteral("INSERT into %1 names %2 columns and %3 values").arg(table).arg(columns.size()).arg(values.size()));
    QStringList ordered;
    for (const QString& w : wanted) {
        const qsizetype i = columns.indexOf(w);
        ordered << (i < 0 ? QStringLiteral("NULL") : values[i]);
    }
    for (const QString& c : columns)
        if (!wanted.contains(c))
            fail(QStringLiteral("Unsupported column %1 in INSERT into %2").arg(c.toLower(), table));
    return QString::fromLatin1(t.insert).arg(ordered.join(QStringLiteral(", ")));
}

// [WHERE likeColumn LIKE pattern]
QString Rewriter::routineDelete(const RoutineTable& t, const std::vector<Node>& nodes, size_t at)
{
    const QString table = QString::fromLatin1(t.table).toLower();
    const QString routine = QString::fromLatin1(t.remove);
    const bool takesPattern = routine.contains(QLatin1String("%1"));
    if (at == nodes.size())
        return takesPattern ? routine.arg(QStringLiteral("NULL")) : routine;
    if (!takesPattern || at + 3 > nodes.size() || !isWord(nodes[at], u"WHERE")
        || !isWord(nodes[at + 1], QString::fromLatin1(t.likeColumn)) || !isWord(nodes[at + 2], u"LIKE"))
        fail(QStringLiteral("Unsupported form of DELETE from %1").arg(table));
    const std::vector<Node> pattern(nodes.begin() + long(at) + 3, nodes.end());
    if (pattern.empty())
        fail(QStringLiteral("Unsupported form of DELETE from %1").arg(table));
    for (const Node& n : pattern)
        if (!n.group && n.kind == TokenKind::Ident && (isWord(n, u"AND") || isWord(n, u"OR") || isWord(n, u"ESCAPE")))
            fail(QStringLiteral("Unsupported form of DELETE from %1").arg(table));
    return routine.arg(rewriteStatement(pattern));
}

std::vector<Statement> Rewriter::blockStatements(const std::vector<Node>& nodes)
{
    // BEGIN stmt; stmt; END[;]
    size_t end = nodes.size();
    if (end > 0 && isOp(nodes[end - 1], u";"))
        --end;
    if (end < 2 || !isWord(nodes[end - 1], u"END"))
        fail(QStringLiteral("BEGIN block without END in SQL text"));
    --end;
    std::vector<Statement> out;
    std::vector<Node> cur;
    for (size_t i = 1; i < end; ++i) {
        const Node& n = nodes[i];
        if (isWord(n, u"BEGIN") || isWord(n, u"DECLARE") || isWord(n, u"IF") || isWord(n, u"LOOP")
            || isWord(n, u"EXCEPTION") || isWord(n, u"RAISE"))
            fail(QStringLiteral("Unsupported PL/SQL construct: %1").arg(n.text.toString()));
        if (!isOp(n, u";")) {
            cur.push_back(n);
            continue;
        }
        if (!cur.empty()) {
            if (std::optional<Statement> st = blockStatement(cur))
                out.push_back(std::move(*st));
            cur.clear();
        }
    }
    if (!cur.empty())
        fail(QStringLiteral("Missing ';' before END in SQL text"));
    return out;
}

// A data change runs as written, a routine call as a SELECT; NULL; runs nothing.
std::optional<Statement> Rewriter::blockStatement(const std::vector<Node>& nodes)
{
    for (const Node& x : nodes)
        if (isOp(x, u":="))
            fail(QStringLiteral("Unsupported PL/SQL construct: ':='"));
    const Node& first = nodes.front();
    if (nodes.size() == 1 && isWord(first, u"NULL"))
        return std::nullopt;
    if (auto call = routineWrite(nodes))
        return call;
    if (isWord(first, u"INSERT") || isWord(first, u"UPDATE") || isWord(first, u"DELETE"))
        return Statement{rewriteStatement(nodes), {}};
    return routineCall(nodes);
}

// name[.name[.name]] [(args)]
Statement Rewriter::routineCall(const std::vector<Node>& nodes)
{
    const Node& first = nodes.front();
    const QString firstUpper = first.text.toString().toUpper();
    bool ok = !first.group && first.kind == TokenKind::Ident && !reserved().contains(firstUpper)
              && !unsupported().contains(firstUpper);
    size_t last = 0;   // the name's last part
    while (ok && last + 2 < nodes.size() && isOp(nodes[last + 1], u".") && !nodes[last + 2].group
           && nodes[last + 2].kind == TokenKind::Ident)
        last += 2;
    if (ok && last + 1 < nodes.size())
        ok = last + 2 == nodes.size() && nodes[last + 1].group;
    if (!ok)
        fail(QStringLiteral("Unsupported statement in BEGIN block: %1")
                 .arg(first.group ? QStringLiteral("(") : first.text.toString()));
    QString name;
    if (m_schemas.contains(firstUpper) && last > 0) {
        // A schema member is rewritten as the function it maps to, whose arguments come below.
        name = rewriteStatement(std::vector<Node>(nodes.begin(), nodes.begin() + long(last) + 1));
        if (name.endsWith(QStringLiteral("()")))
            name.chop(2);
    } else {
        if (last > 0)
            fail(QStringLiteral("Unsupported statement in BEGIN block: %1").arg(first.text.toString()));
        name = first.text.toString().toLower();
    }
    const QString args = last + 1 < nodes.size() ? renderGroup(nodes[last + 1]) : QStringLiteral("()");
    return Statement{QStringLiteral("SELECT ") + name + args, {}};
}

Program Rewriter::run()
{
    const std::vector<Token> tokens = scan(m_sql);
    // Parameters are numbered by first appearance, as the query lists them.
    for (const Token& t : tokens)
        if (t.kind == TokenKind::Bind)
            bindName(QStringView(m_sql).mid(t.pos + 1, t.len - 1));
    std::vector<Node> nodes = buildTree(tokens);
    if (nodes.empty())
        fail(QStringLiteral("Empty SQL text"));
    const Node& first = nodes.front();
    if (isWord(first, u"BEGIN")) {
        m_prog.block = true;
        m_prog.statements = blockStatements(nodes);
        return m_prog;
    }
    if (isWord(first, u"SET") && nodes.size() > 1 && isWord(nodes[1], u"ROLE")) {
        m_prog.statements.push_back(setRole(nodes));
        return m_prog;
    }
    if (isWord(first, u"DECLARE"))
        fail(QStringLiteral("Unsupported PL/SQL construct: DECLARE"));
    if (isOp(nodes.back(), u";"))
        nodes.pop_back();
    for (const Node& n : nodes)
        if (isOp(n, u";"))
            fail(QStringLiteral("More than one statement in SQL text"));
    if (auto call = routineWrite(nodes)) {
        m_prog.statements.push_back(*call);
        return m_prog;
    }
    m_prog.statements.push_back(Statement{rewriteStatement(nodes), {}});
    return m_prog;
}

} // namespace

Program toSqlite(const QString& oracleSql, const SchemaNames& schemas)
{
    return Rewriter(oracleSql, schemas, kSqliteRules).run();
}

Program toPostgres(const QString& oracleSql, const SchemaNames& schemas)
{
    return Rewriter(oracleSql, schemas, kPostgresRules).run();
}

Program toTarget(Target target, const QString& oracleSql, const SchemaNames& schemas)
{
    return Rewriter(oracleSql, schemas, rulesFor(target)).run();
}

QString sessionSetup(Target target)
{
    const char* setup = rulesFor(target).sessionSetup;
    return setup ? QString::fromLatin1(setup) : QString();
}
} // namespace valto::db::dialect
