/*
 * Cuts SQL text into tokens that cover it end to end, and reads parameter names and dotted names
 * from them. Tokens hold positions and lengths, so they are only good with the string that was
 * scanned. Quotes and comments are dealt with in scan alone; the name readers use its tokens, so a
 * colon or point inside a literal or comment does not count. An unterminated literal, quoted name
 * or block comment throws EDatabaseError.
 */
#include "platform/db/SqlScanner.h"

#include "platform/core/Exception.h"

#include <optional>

namespace valto::db::dialect {

namespace {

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
    // Takes the length from i as it stands, so each branch must move i past the token before
    // calling it.
    auto push = [&](TokenKind k, int start) { out.push_back(Token{k, start, i - start}); };
    while (i < n) {
        const int start = i;
        const QChar c = s[i];
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            push(TokenKind::Space, start);
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            // The line break is left for the Space token that follows.
            while (i < n && s[i] != u'\n')
                ++i;
            push(TokenKind::Comment, start);
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            i += 2;
            while (i + 1 < n && !(s[i] == u'*' && s[i + 1] == u'/'))
                ++i;
            if (i + 1 >= n)
                throw EDatabaseError(QStringLiteral("Unterminated comment in SQL text"));
            i += 2;
            push(TokenKind::Comment, start);
        } else if (c == u'\'' || c == u'"') {
            ++i;
            for (;;) {
                if (i >= n)
                    throw EDatabaseError(c == u'\'' ? QStringLiteral("Unterminated string literal in SQL text")
                                                    : QStringLiteral("Unterminated quoted identifier in SQL text"));
                if (s[i] == c) {
                    // A doubled quote is part of the content: 'it''s' is one token of 7
                    // characters.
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
            // A point followed by another is not taken, so in 1..10 the number ends at 1.
            if (i < n && s[i] == u'.' && !(i + 1 < n && s[i + 1] == u'.')) {
                ++i;
                while (i < n && s[i].isDigit())
                    ++i;
            }
            if (i < n && (s[i] == u'e' || s[i] == u'E')) {
                // j looks ahead so that the e is taken only if digits follow: 1e5 is one number,
                // while 1em is the number 1 and the name em.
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
            // Any other character becomes an Op of length 1, or 2 if it forms a listed pair, so
            // unknown characters do not throw.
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

// Keeps the first spelling and the order of first appearance, which Query uses for its parameter
// list: ":Id, :x, :ID" gives Id and x.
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
    // Spaces and comments go first, so that "a . b" is found as well as "a.b".
    for (const Token& t : scan(sql)) {
        if (t.kind != TokenKind::Space && t.kind != TokenKind::Comment)
            tokens.push_back(t);
    }
    // Unquoted names are folded to lower case; quoted ones keep their case.
    const auto name = [&](const Token& t) -> std::optional<QString> {
        if (t.kind == TokenKind::Ident)
            return sql.mid(t.pos, t.len).toLower();
        if (t.kind == TokenKind::QuotedIdent)
            return unquotedName(QStringView(sql).mid(t.pos, t.len));
        return std::nullopt;
    };
    QStringList names;
    // Pairs may overlap: "s.t.c" gives "s.t" and "t.c". Adding 2 to i, rather than subtracting
    // from the size, keeps lists of fewer than three tokens from wrapping around.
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

// Expects both outer quotes to be present and turns each doubled quote inside into one.
QString unquotedName(QStringView quoted)
{
    return quoted.mid(1, quoted.size() - 2).toString().replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

} // namespace valto::db::dialect
