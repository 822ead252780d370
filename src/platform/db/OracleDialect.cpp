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

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

} // namespace

std::vector<Token> scan(QStringView s)
{
    std::vector<Token> out;
    out.reserve(s.size() / 4 + 4);
    const int n = int(s.size());
    int i = 0;
    auto push = [&](TokenKind k, int start) { out.push_back(Token{k, start, i - start}); };
    while (i < n) {
        const int start = i;
        const QChar c = s[i];
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            push(TokenKind::Space, start);
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n')
                ++i;
            push(TokenKind::Comment, start);
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            i += 2;
            while (i + 1 < n && !(s[i] == u'*' && s[i + 1] == u'/'))
                ++i;
            if (i + 1 >= n)
                fail(QStringLiteral("Unterminated comment in SQL text"));
            i += 2;
            push(TokenKind::Comment, start);
        } else if (c == u'\'' || c == u'"') {
            ++i;
            for (;;) {
                if (i >= n)
                    fail(c == u'\'' ? QStringLiteral("Unterminated string literal in SQL text")
                                    : QStringLiteral("Unterminated quoted identifier in SQL text"));
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(c == u'\'' ? TokenKind::String : TokenKind::QuotedIdent, start);
        } else if (isIdentStart(c)) {
            while (i < n && isIdentPart(s[i]))
                ++i;
            push(TokenKind::Ident, start);
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            while (i < n && s[i].isDigit())
                ++i;
            if (i < n && s[i] == u'.' && !(i + 1 < n && s[i + 1] == u'.')) {
                ++i;
                while (i < n && s[i].isDigit())
                    ++i;
            }
            if (i < n && (s[i] == u'e' || s[i] == u'E')) {
                int j = i + 1;
                if (j < n && (s[j] == u'+' || s[j] == u'-'))
                    ++j;
                if (j < n && s[j].isDigit()) {
                    i = j;
                    while (i < n && s[i].isDigit())
                        ++i;
                }
            }
            push(TokenKind::Number, start);
        } else if (c == u':' && i + 1 < n && (isIdentPart(s[i + 1]))) {
            ++i;
            while (i < n && isIdentPart(s[i]))
                ++i;
            push(TokenKind::Bind, start);
        } else {
            static const char* const twoChar[] = {"||", "<=", ">=", "<>", "!=", "^=", ":=", "=>", "**"};
            ++i;
            if (i < n) {
                for (const char* op : twoChar) {
                    if (c == QLatin1Char(op[0]) && s[i] == QLatin1Char(op[1])) {
                        ++i;
                        break;
                    }
                }
            }
            push(TokenKind::Op, start);
        }
    }
    return out;
}

QStringList parameterNames(const QString& sql)
{
    QStringList names;
    for (const Token& t : scan(sql)) {
        if (t.kind != TokenKind::Bind)
            continue;
        const QString name = sql.mid(t.pos + 1, t.len - 1);
        bool seen = false;
        for (const QString& n : names) {
            if (n.compare(name, Qt::CaseInsensitive) == 0) {
                seen = true;
                break;
            }
        }
        if (!seen)
            names << name;
    }
    return names;
}

QStringList qualifiedNames(const QString& sql)
{
    std::vector<Token> tokens;
    for (const Token& t : scan(sql)) {
        if (t.kind != TokenKind::Space && t.kind != TokenKind::Comment)
            tokens.push_back(t);
    }
    const auto name = [&](const Token& t) -> std::optional<QString> {
        if (t.kind == TokenKind::Ident)
            return sql.mid(t.pos, t.len).toLower();
        if (t.kind == TokenKind::QuotedIdent)
            return sql.mid(t.pos + 1, t.len - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return std::nullopt;
    };
    QStringList names;
    for (size_t i = 0; i + 2 < tokens.size(); ++i) {
        const Token& dot = tokens[i + 1];
        if (dot.kind != TokenKind::Op || sql.mid(dot.pos, dot.len) != u".")
            continue;
        const std::optional<QString> left = name(tokens[i]);
        const std::optional<QString> right = name(tokens[i + 2]);
        if (left && right)
            names << *left + u'.' + *right;
    }
    return names;
}

namespace {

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
    int concat = 0;                // 1 + index of its arguments while the unit is an unwritten ora_concat(...)
    bool number = false;           // known to be a number: a literal, arithmetic on numbers, a numeric function
};

// What the two targets write differently for the constructs below; the walk reads the
// record, never the target.
struct TargetRules {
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

const TargetRules kSqliteRules{"", "%1", "to_char(%1)", "greatest(%1)", "least(%1)", "%1", "%1"};
const TargetRules kPostgresRules{
    " ESCAPE ''",
    "regexp_replace(trim_scale((%1)::numeric)::text, '^(-?)0\\.', '\\1.')",
    "regexp_replace(trim_scale((%1)::numeric)::text, '^(-?)0\\.', '\\1.')",
    "(SELECT CASE WHEN count(*) = count(v) THEN max(v) END FROM unnest(ARRAY[%1]) AS valto_args(v))",
    "(SELECT CASE WHEN count(*) = count(v) THEN min(v) END FROM unnest(ARRAY[%1]) AS valto_args(v))",
    "(%1)::text",
    "regexp_replace('x' || (%1), '^x(\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?\\s*)$', '\\1')",
};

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
    Rewriter(const QString& sql, const SchemaNames& schemas, Target target)
        : m_sql(sql), m_schemas(schemas), m_pg(target == Target::Postgres),
          m_rules(target == Target::Postgres ? kPostgresRules : kSqliteRules)
    {
    }

    Program run();

private:
    std::vector<Node> buildTree(const std::vector<Token>& tokens);
    QString statement(const std::vector<Node>& nodes);
    // Where table names come: after FROM, JOIN, INTO, UPDATE, DELETE, and a FROM list's commas.
    struct Clauses {
        bool inFrom = false;
        bool tableNext = false;
        bool inSelectList = false;
    };
    QString rowId(const QString& qualifier, const std::vector<Node>& nodes, size_t last, const Clauses& state) const;

    std::vector<Unit> sequence(const std::vector<Node>& nodes);
    Unit quotedChain(const std::vector<Node>& nodes, size_t& i);
    Unit operatorUnit(QStringView op, Clauses& state);
    Unit identifier(const std::vector<Node>& nodes, size_t& i, bool atTable, Clauses& state);
    Unit schemaMember(const std::vector<const Node*>& parts, const std::vector<Node>& nodes, size_t& i,
                      bool atTable, bool followedByGroup);
    Unit qualifiedName(const std::vector<const Node*>& parts, bool atTable, bool followedByGroup);
    Unit word(const std::vector<Node>& nodes, size_t& i, bool atTable, bool followedByGroup, Clauses& state);
    Unit keyword(const std::vector<Node>& nodes, size_t i, const QString& up, Clauses& state);
    Unit functionCall(const std::vector<Node>& nodes, size_t& i);
    QString postgresCall(const QString& name, const Node& args);
    QString convertingCall(const QString& call, const QString& name, const Node& args);
    QString renderGroup(const Node& g);
    Unit groupUnit(const Node& g);
    void likeEscapes(std::vector<Unit>& u) const;
    QStringList renderArguments(const Node& g);
    QString subqueryAlias(const std::vector<Node>& nodes, size_t i);
    void collapseCase(std::vector<Unit>& u);
    void operators(std::vector<Unit>& u);
    void finishConcat(Unit& x);
    QString textOf(const Unit& x) const;
    void addNullOrdering(std::vector<Unit>& u);
    QString bindName(QStringView name);
    Statement setRole(const std::vector<Node>& nodes);
    std::vector<Statement> block(const std::vector<Node>& nodes);

    const QString& m_sql;
    const SchemaNames& m_schemas;
    const bool m_pg;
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
            return QLatin1Char(m_pg ? '$' : '?') + QString::number(i + 1);
    }
    m_prog.paramNames << name.toString();
    return QLatin1Char(m_pg ? '$' : '?') + QString::number(m_prog.paramNames.size());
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
    const std::vector<Unit> inner = sequence(g.children);
    return QLatin1Char('(') + join(inner, 0, inner.size()) + QLatin1Char(')');
}

// A bracketed expression keeps what is known of its value.
Unit Rewriter::groupUnit(const Node& g)
{
    const std::vector<Unit> inner = sequence(g.children);
    Unit u{QLatin1Char('(') + join(inner, 0, inner.size()) + QLatin1Char(')'), UnitKind::Term, {}, {}};
    u.number = inner.size() == 1 && inner.front().number;
    return u;
}

// A call's arguments, each rewritten, split at the group's own commas.
QStringList Rewriter::renderArguments(const Node& g)
{
    return splitArguments(sequence(g.children));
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

// PostgreSQL wants a name on every sub-query in FROM; Oracle does not.
QString Rewriter::subqueryAlias(const std::vector<Node>& nodes, size_t i)
{
    const bool isQuery = !nodes[i].children.empty()
                         && (isWord(nodes[i].children.front(), u"SELECT") || isWord(nodes[i].children.front(), u"WITH"));
    if (!m_pg || !isQuery)
        return {};
    if (i + 1 < nodes.size() && !nodes[i + 1].group) {
        const Node& next = nodes[i + 1];
        if (next.kind == TokenKind::QuotedIdent)
            return {};
        if (next.kind == TokenKind::Ident && !reserved().contains(next.text.toString().toUpper()))
            return {};
    }
    return QStringLiteral(" valto_sq") + QString::number(++m_aliases);
}

QString dateLiteral(QStringView quoted, bool postgres)
{
    const QString body = quoted.mid(1, quoted.size() - 2).toString();
    const QDate d = QDate::fromString(body, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        fail(QStringLiteral("Invalid date literal: DATE %1").arg(quoted.toString()));
    if (postgres)
        return QStringLiteral("TIMESTAMP '%1 00:00:00'").arg(d.toString(QStringLiteral("yyyy-MM-dd")));
    return QString::number(valto::DateTime::fromDate(d).days(), 'f', 1);
}

// A quoted identifier's name as written: without the quotes, doubled quotes single.
QString unquote(QStringView quoted)
{
    return quoted.mid(1, quoted.size() - 2).toString().replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

Unit term(QString text)
{
    return Unit{std::move(text), UnitKind::Term, {}, {}};
}

bool isOuterJoinMark(const Node& n)
{
    return n.group && n.children.size() == 1 && isOp(n.children[0], u"+");
}

std::vector<Unit> Rewriter::sequence(const std::vector<Node>& nodes)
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
    operators(out);
    addNullOrdering(out);
    return out;
}

// A quoted name all in upper case is what Oracle folds an unquoted name to; PostgreSQL folds
// to lower case, so there the same name is the lower-case one.
QString quotedName(QStringView quoted, bool postgres)
{
    if (postgres && quoted.toString().toUpper() == quoted)
        return quoted.toString().toLower();
    return quoted.toString();
}

// "X".y...: kept as written; the quoted name is a result name to keep.
Unit Rewriter::quotedChain(const std::vector<Node>& nodes, size_t& i)
{
    m_prog.quotedNames << unquote(nodes[i].text);
    QString chain = quotedName(nodes[i].text, m_pg);
    while (i + 2 < nodes.size() && isOp(nodes[i + 1], u".") && !nodes[i + 2].group) {
        chain += QLatin1Char('.') + quotedName(nodes[i + 2].text, m_pg && nodes[i + 2].kind == TokenKind::QuotedIdent);
        i += 2;
    }
    return term(chain);
}

Unit Rewriter::operatorUnit(QStringView op, Clauses& state)
{
    if (op == u",") {
        if (state.inFrom)
            state.tableNext = true;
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
    if (m_pg && parts.size() == 2 && parts.back()->kind == TokenKind::Ident && !followedByGroup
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
    return word(nodes, i, atTable, followedByGroup, state);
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
            mapped += m_pg && k == 1 ? QStringLiteral(".") : QStringLiteral("__");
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
            chain += quotedName(p->text, m_pg);
            m_prog.quotedNames << unquote(p->text);
        } else {
            chain += p->text.toString();
        }
    }
    if (followedByGroup && !atTable)
        fail(QStringLiteral("Unsupported SQL construct: call of %1").arg(chain));
    return term(chain);
}

// One undotted name: a keyword, a pseudo-column, a DATE literal, a call or a plain name.
Unit Rewriter::word(const std::vector<Node>& nodes, size_t& i, bool atTable, bool followedByGroup, Clauses& state)
{
    const Node& n = nodes[i];
    const QString up = n.text.toString().toUpper();
    if (unsupported().contains(up))
        fail(QStringLiteral("Unsupported SQL construct: %1").arg(up));
    if (up == u"DATE" && i + 1 < nodes.size() && !nodes[i + 1].group && nodes[i + 1].kind == TokenKind::String)
        return term(dateLiteral(nodes[++i].text, m_pg));
    if (atTable || up == u"NULL")
        return term(n.text.toString());
    if (up == u"SYSDATE" || up == u"SYSTIMESTAMP")
        return term(m_pg ? QStringLiteral("sys.sysdate()") : QStringLiteral("sysdate()"));
    if (up == u"USER" && !followedByGroup)
        return term(m_pg ? QStringLiteral("sys.user_name()") : QStringLiteral("user()"));
    if (m_pg && up == u"ROWID" && !followedByGroup)
        return term(rowId({}, nodes, i, state));
    if (reserved().contains(up))
        return keyword(nodes, i, up, state);
    if (followedByGroup)
        return functionCall(nodes, i);
    return term(n.text.toString());
}

// PostgreSQL's row address stands for Oracle's ROWID; in a select list it keeps the name.
QString Rewriter::rowId(const QString& qualifier, const std::vector<Node>& nodes, size_t last, const Clauses& state) const
{
    QString text = qualifier + QStringLiteral("ctid::text");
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
               || up == u"VALUES") {
        state.inFrom = false;
    }
    return Unit{text, UnitKind::Keyword, up, {}};
}

// f(...), or the analytic form f(...) OVER (...).
Unit Rewriter::functionCall(const std::vector<Node>& nodes, size_t& i)
{
    QString call = nodes[i].text.toString();
    const QString name = call.toUpper();
    if (m_pg && (name == u"DECODE" || name == u"NVL"))
        call = postgresCall(name, nodes[++i]);
    else if (name == u"GREATEST" || name == u"LEAST")
        call = QString::fromLatin1(name == u"GREATEST" ? m_rules.greatest : m_rules.least)
                   .arg(renderArguments(nodes[++i]).join(QStringLiteral(", ")));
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
    const std::vector<Unit> inner = sequence(args.children);
    if (name == u"TO_CHAR" && inner.size() == 1 && inner.front().number)
        return QString::fromLatin1(m_rules.numberToChar).arg(inner.front().text);
    QStringList a = splitArguments(inner);
    if (name == u"TO_NUMBER" && a.size() == 1)
        return call + QLatin1Char('(') + QString::fromLatin1(m_rules.numberText).arg(a.front()) + QLatin1Char(')');
    if (name == u"REPLACE" && a.size() == 2)
        a << QStringLiteral("''");
    else if (name == u"REPLACE" && a.size() == 3)
        a[2] = QStringLiteral("coalesce(%1, '')").arg(a[2]);
    return call + QLatin1Char('(') + a.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// decode compares like Oracle: a NULL search value matches a NULL expression.
QString Rewriter::postgresCall(const QString& name, const Node& args)
{
    const QStringList a = renderArguments(args);
    // A text (or NULL) first result makes every result text, as Oracle converts them.
    const auto textResult = [](const QString& first) { return first.startsWith(u'\'') || first == u"NULL"; };
    if (name == u"NVL") {
        if (a.size() != 2)
            fail(QStringLiteral("NVL takes 2 arguments, not %1").arg(a.size()));
        return QStringLiteral("coalesce(%1, %2)")
            .arg(a[0], textResult(a[0]) ? QString::fromLatin1(m_rules.asTextResult).arg(a[1]) : a[1]);
    }
    if (a.size() < 3)
        fail(QStringLiteral("DECODE takes at least 3 arguments, not %1").arg(a.size()));
    const bool text = textResult(a[2]);
    const auto result = [&](qsizetype k) {
        return text && k > 2 ? QString::fromLatin1(m_rules.asTextResult).arg(a[k]) : a[k];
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
            operators(inner);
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

QString call(const char* function, const QString& a, const QString& b)
{
    return QLatin1String(function) + QLatin1Char('(') + a + QStringLiteral(", ") + b + QLatin1Char(')');
}

// SQLite gets functions with Oracle's arithmetic; PostgreSQL already refuses text that is no
// number, so it keeps its operators, bracketed to hold the grouping, and divides exactly.
QString arithmetic(bool postgres, const QString& op, const QString& a, const QString& b)
{
    if (!postgres) {
        const char* f = op == u"*" ? "ora_mul" : op == u"/" ? "ora_div" : op == u"+" ? "ora_add" : "ora_sub";
        return call(f, a, b);
    }
    if (op == u"/")
        return QStringLiteral("((%1)::numeric / (%2))").arg(a, b);
    return QLatin1Char('(') + a + QLatin1Char(' ') + op + QLatin1Char(' ') + b + QLatin1Char(')');
}

// Unary signs bind tightest. A minus becomes ora_neg so text that is no number is refused;
// a minus on a number literal stays a negative literal.
void rewriteUnary(std::vector<Unit>& u, bool postgres)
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
                x.text = (postgres ? QStringLiteral("(- ") : QStringLiteral("ora_neg(")) + x.text + QLatin1Char(')');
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

void Rewriter::operators(std::vector<Unit>& u)
{
    rewriteUnary(u, m_pg);
    // Oracle divides numbers exactly; SQLite would divide integers as integers.
    rewriteLevel(u, {u"*", u"/"}, [this](const QString& op, Unit& left, const Unit& right) {
        left.text = arithmetic(m_pg, op, left.text, right.text);
        left.number = true;
    });
    // Oracle's || ignores NULL operands and binds like + and -. A chain of || is one
    // ora_concat, its text written once at the end so long chains cost linear time.
    rewriteLevel(u, {u"+", u"-", u"||"}, [this](const QString& op, Unit& left, const Unit& right) {
        if (op == u"||") {
            if (left.concat == 0) {
                m_concatArgs.push_back(QStringList{textOf(left)});
                left.concat = int(m_concatArgs.size());
                left.number = false;
            }
            m_concatArgs[size_t(left.concat - 1)] << textOf(right);
            return;
        }
        finishConcat(left);
        left.text = arithmetic(m_pg, op, left.text, right.text);
        // A date plus a number is a date.
        left.number = left.number && right.number;
    });
    for (Unit& x : u)
        finishConcat(x);
    likeEscapes(u);
}

QString Rewriter::textOf(const Unit& x) const
{
    return x.number ? QString::fromLatin1(m_rules.numberAsText).arg(x.text) : x.text;
}

void Rewriter::likeEscapes(std::vector<Unit>& u) const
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

void Rewriter::finishConcat(Unit& x)
{
    if (x.concat == 0)
        return;
    const QString args = m_concatArgs[size_t(x.concat - 1)].join(QStringLiteral(", "));
    // PostgreSQL's concat skips NULLs as Oracle does; an empty result is Oracle's NULL.
    x.text = m_pg ? QStringLiteral("nullif(concat(") + args + QStringLiteral("), '')")
                  : QStringLiteral("ora_concat(") + args + QLatin1Char(')');
    x.concat = 0;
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

QString Rewriter::statement(const std::vector<Node>& nodes)
{
    const std::vector<Unit> u = sequence(nodes);
    return join(u, 0, u.size());
}

QString nameText(const Node& n)
{
    if (n.kind == TokenKind::QuotedIdent)
        return unquote(n.text);
    if (n.kind == TokenKind::String)
        return n.text.mid(1, n.text.size() - 2).toString().replace(QStringLiteral("''"), QStringLiteral("'"));
    return n.text.toString();
}

// SET ROLE r [IDENTIFIED BY p]: the role check of the server. The role and password travel as
// bound values, so the password is in no SQL text; errors never quote the statement.
Statement Rewriter::setRole(const std::vector<Node>& nodes)
{
    auto isName = [](const Node& n) {
        return !n.group && (n.kind == TokenKind::Ident || n.kind == TokenKind::QuotedIdent);
    };
    std::vector<Node> t(nodes.begin(), nodes.end());
    if (!t.empty() && isOp(t.back(), u";"))
        t.pop_back();
    Statement st;
    if (t.size() == 3 && isName(t[2])) {
        st.constants = {nameText(t[2]), QVariant()};
    } else if (t.size() == 6 && isName(t[2]) && isWord(t[3], u"IDENTIFIED") && isWord(t[4], u"BY")
               && (isName(t[5]) || t[5].kind == TokenKind::String)) {
        st.constants = {nameText(t[2]), nameText(t[5])};
    } else {
        fail(QStringLiteral("Unsupported form of SET ROLE"));
    }
    st.sql = m_pg ? QStringLiteral("SELECT sys.set_role($1::text, $2::text)") : QStringLiteral("SELECT sys__set_role(?1, ?2)");
    st.secret = true;
    return st;
}

std::vector<Statement> Rewriter::block(const std::vector<Node>& nodes)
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
    auto flush = [&]() {
        if (cur.empty())
            return;
        const Node& first = cur.front();
        for (const Node& x : cur)
            if (isOp(x, u":="))
                fail(QStringLiteral("Unsupported PL/SQL construct: ':='"));
        if (cur.size() == 1 && isWord(first, u"NULL")) {
            cur.clear();
            return;
        }
        if (!first.group && first.kind == TokenKind::Ident
            && (isWord(first, u"INSERT") || isWord(first, u"UPDATE") || isWord(first, u"DELETE"))) {
            out.push_back(Statement{statement(cur), {}});
            cur.clear();
            return;
        }
        // A routine call: name[.name[.name]] [(args)]
        size_t j = 0;
        const QString firstUpper = first.text.toString().toUpper();
        bool ok = !first.group && first.kind == TokenKind::Ident && !reserved().contains(firstUpper)
                  && !unsupported().contains(firstUpper);
        while (ok && j + 2 < cur.size() && isOp(cur[j + 1], u".") && !cur[j + 2].group
               && cur[j + 2].kind == TokenKind::Ident)
            j += 2;
        if (ok && j + 1 < cur.size())
            ok = j + 2 == cur.size() && cur[j + 1].group;
        if (!ok)
            fail(QStringLiteral("Unsupported statement in BEGIN block: %1")
                     .arg(first.group ? QStringLiteral("(") : first.text.toString()));
        std::vector<Node> call(cur.begin(), cur.begin() + long(j) + 1);
        QString name;
        if (m_schemas.contains(firstUpper) && j > 0) {
            name = statement(call);   // schema names map to functions; no parentheses yet
            if (name.endsWith(QStringLiteral("()")))
                name.chop(2);
        } else {
            if (j > 0)
                fail(QStringLiteral("Unsupported statement in BEGIN block: %1").arg(first.text.toString()));
            name = first.text.toString().toLower();
        }
        const QString args = j + 1 < cur.size() ? renderGroup(cur[j + 1]) : QStringLiteral("()");
        out.push_back(Statement{QStringLiteral("SELECT ") + name + args, {}});
        cur.clear();
    };
    for (size_t i = 1; i < end; ++i) {
        const Node& n = nodes[i];
        if (isWord(n, u"BEGIN") || isWord(n, u"DECLARE") || isWord(n, u"IF") || isWord(n, u"LOOP")
            || isWord(n, u"EXCEPTION") || isWord(n, u"RAISE"))
            fail(QStringLiteral("Unsupported PL/SQL construct: %1").arg(n.text.toString()));
        if (isOp(n, u";")) {
            flush();
            continue;
        }
        cur.push_back(n);
    }
    if (!cur.empty())
        fail(QStringLiteral("Missing ';' before END in SQL text"));
    return out;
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
        m_prog.statements = block(nodes);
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
    m_prog.statements.push_back(Statement{statement(nodes), {}});
    return m_prog;
}

} // namespace

Program toSqlite(const QString& oracleSql, const SchemaNames& schemas)
{
    return Rewriter(oracleSql, schemas, Target::Sqlite).run();
}

Program toPostgres(const QString& oracleSql, const SchemaNames& schemas)
{
    return Rewriter(oracleSql, schemas, Target::Postgres).run();
}

Program toTarget(Target target, const QString& oracleSql, const SchemaNames& schemas)
{
    return Rewriter(oracleSql, schemas, target).run();
}

QString typeQuotedComparisons(const QString& sql, const std::function<FieldType(const QString&)>& typeOf)
{
    if (!sql.contains(u'"') || !typeOf)
        return sql;
    std::vector<Token> all;
    try {
        all = scan(sql);
    } catch (const EDatabaseError&) {
        return sql;   // the open reports it
    }
    std::vector<Token> t;
    t.reserve(all.size());
    for (const Token& x : all)
        if (x.kind != TokenKind::Space && x.kind != TokenKind::Comment)
            t.push_back(x);
    auto text = [&sql](const Token& x) { return QStringView(sql).mid(x.pos, x.len); };
    auto isOpTok = [&](size_t i, QStringView op) {
        return i < t.size() && t[i].kind == TokenKind::Op && text(t[i]) == op;
    };
    auto isWordTok = [&](size_t i, QStringView w) {
        return i < t.size() && t[i].kind == TokenKind::Ident && text(t[i]).compare(w, Qt::CaseInsensitive) == 0;
    };
    const QString dateFormat = QStringLiteral("'DD/MM/YYYY'");

    struct Edit { int pos; int len; QString with; };
    std::vector<Edit> edits;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind != TokenKind::QuotedIdent)
            continue;
        const FieldType type = typeOf(unquote(text(t[i])));
        const bool number = type == FieldType::Float || type == FieldType::Integer;
        const bool date = type == FieldType::DateTime;
        if (!number && !date)
            continue;
        // The column with its qualifier (T."X").
        size_t first = i;
        if (i >= 2 && isOpTok(i - 1, u".") && (t[i - 2].kind == TokenKind::Ident || t[i - 2].kind == TokenKind::QuotedIdent))
            first = i - 2;
        const int colPos = t[first].pos;
        const int colLen = t[i].pos + t[i].len - colPos;
        const QString column = sql.mid(colPos, colLen);
        const QString asText = date ? QStringLiteral("TO_CHAR(%1, %2)").arg(column, dateFormat)
                                    : QStringLiteral("TO_CHAR(%1)").arg(column);

        const bool inCaseFunction = first >= 2 && isOpTok(first - 1, u"(")
                                    && (isWordTok(first - 2, u"UPPER") || isWordTok(first - 2, u"LOWER"))
                                    && isOpTok(i + 1, u")");
        const bool underLike = isWordTok(i + 1, u"LIKE") || (isWordTok(i + 1, u"NOT") && isWordTok(i + 2, u"LIKE"));
        if (inCaseFunction || underLike) {
            edits.push_back({colPos, colLen, asText});
            continue;
        }
        static const QStringView comparisons[] = {u"=", u"<", u"<=", u">", u">=", u"<>", u"!=", u"^="};
        const bool compared = i + 1 < t.size() && t[i + 1].kind == TokenKind::Op
                              && std::find(std::begin(comparisons), std::end(comparisons), text(t[i + 1]))
                                     != std::end(comparisons);
        if (!compared || i + 2 >= t.size() || t[i + 2].kind != TokenKind::String)
            continue;
        const Token& lit = t[i + 2];
        const QString literal = sql.mid(lit.pos, lit.len);
        edits.push_back({lit.pos, lit.len,
                         date ? QStringLiteral("TO_DATE(%1, %2)").arg(literal, dateFormat)
                              : QStringLiteral("TO_NUMBER(%1)").arg(literal)});
    }
    if (edits.empty())
        return sql;
    QString out = sql;
    for (auto it = edits.rbegin(); it != edits.rend(); ++it)
        out.replace(it->pos, it->len, it->with);
    return out;
}

} // namespace valto::db::dialect
