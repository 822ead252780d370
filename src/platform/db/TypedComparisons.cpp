/*
 * Rewrites SQL text so that comparisons between typed columns and quoted texts carry explicit
 * TO_CHAR, TO_DATE or TO_NUMBER calls. The text is scanned into tokens, each double-quoted name is
 * looked up through the caller's typeOf, and the tokens around it decide whether the column or the
 * value beside it gets wrapped. Changes are gathered as edits against the original text and
 * applied together at the end, so the scan positions stay true throughout.
 */
#include "platform/db/TypedComparisons.h"

#include "platform/core/Exception.h"
#include "platform/db/SqlScanner.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace valto::db::dialect {

QString typeQuotedComparisons(const QString& sql, const std::function<FieldType(const QString&)>& typeOf,
                              const std::function<bool(const QString&)>& isTextBind)
{
    // Without a double quote there is no column to find, and calling an empty typeOf would throw.
    if (!sql.contains(u'"') || !typeOf)
        return sql;
    std::vector<Token> all;
    try {
        all = scan(sql);
    } catch (const EDatabaseError&) {
        return sql;   // the open reports it
    }
    // With spaces and comments gone, neighbours in the SQL are neighbours by index, while pos and
    // len still point into the untouched text.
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
        const FieldType type = typeOf(unquotedName(text(t[i])));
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
        // The two-argument arg fills both places in one pass, so a %2 inside a column name is not
        // taken for a place marker.
        const QString asText = date ? QStringLiteral("TO_CHAR(%1, %2)").arg(column, dateFormat)
                                    : QStringLiteral("TO_CHAR(%1)").arg(column);

        // The closing parenthesis must follow the column directly, so UPPER("X") matches but
        // UPPER("X" || 'a') does not.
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
        if (!compared || i + 2 >= t.size())
            continue;
        const Token& lit = t[i + 2];
        // A bind is looked up without its leading colon; when no isTextBind was given, binds stay
        // as they are.
        const bool textValue = lit.kind == TokenKind::String
                               || (lit.kind == TokenKind::Bind && isTextBind && isTextBind(text(lit).mid(1).toString()));
        if (!textValue)
            continue;
        const QString literal = sql.mid(lit.pos, lit.len);
        // For a date column, "D" = '01/02/2024' becomes "D" = TO_DATE('01/02/2024', 'DD/MM/YYYY');
        // for a numeric one, "N" > '5' becomes "N" > TO_NUMBER('5').
        edits.push_back({lit.pos, lit.len,
                         date ? QStringLiteral("TO_DATE(%1, %2)").arg(literal, dateFormat)
                              : QStringLiteral("TO_NUMBER(%1)").arg(literal)});
    }
    if (edits.empty())
        return sql;
    QString out = sql;
    // Edits were added from left to right, so applying them from the last one back keeps the
    // positions of the earlier ones valid.
    for (auto it = edits.rbegin(); it != edits.rend(); ++it)
        out.replace(it->pos, it->len, it->with);
    return out;
}
} // namespace valto::db::dialect
