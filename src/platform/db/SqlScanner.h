#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace valto::db::dialect {

enum class TokenKind { Space, Comment, String, QuotedIdent, Ident, Number, Bind, Op };

struct Token {
    TokenKind kind;
    int pos;
    int len;
};

// Splits Oracle SQL into tokens: strings with doubled quotes, quoted identifiers, "--" and
// "/* */" comments, binds ":name" and ":1", multi-character operators. An unterminated
// string, identifier or comment is an EDatabaseError.
std::vector<Token> scan(QStringView text);

// Distinct parameter names in order of first appearance (first spelling kept); names are
// compared without regard to case. Colons inside strings, quoted identifiers and comments
// are not parameters.
QStringList parameterNames(const QString& sql);

// Every "a.b" of the text, as the server folds it: unquoted names lower case, quoted ones as
// written. Names inside strings and comments do not count.
QStringList qualifiedNames(const QString& sql);

// A quoted identifier's name as written: without the quotes, doubled quotes single.
QString unquotedName(QStringView quoted);

} // namespace valto::db::dialect
