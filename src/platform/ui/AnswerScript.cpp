/*
 * Turns the text of an answer script into a list of steps. parseAnswerScript() cuts it into
 * pieces, step() maps each name to a kind and its value, and position() checks the numbers; the
 * first bad piece throws, so no partial list is returned.
 */
#include "platform/ui/AnswerScript.h"

#include "platform/core/Exception.h"

#include <QStringList>

namespace valto::ui {

namespace {

// A row or column number as people count them: 1 is the first.
int position(const QString& step, const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 1)
        throw EInvalidArgument(QStringLiteral("--answer %1: '%2' is not a row or column number (1 is the first)").arg(step, text));
    return n;
}

AnswerStep step(const QString& name, const QString& arg)
{
    using Kind = AnswerStep::Kind;
    static const struct {
        const char16_t* name;
        Kind kind;
    } plain[] = {{u"all", Kind::All},       {u"none", Kind::None},         {u"invert", Kind::Invert},
                 {u"active", Kind::Active}, {u"inactive", Kind::Inactive}, {u"ok", Kind::Ok},
                 {u"cancel", Kind::Cancel}};
    // Names match exactly, case included. A value given to one of these words is dropped.
    for (const auto& p : plain)
        if (name == p.name)
            return {p.kind, {}, {}};
    if (name == u"search")
        return {Kind::Search, arg, {}};
    if (name == u"field")
        return {Kind::Field, arg, {}};
    if (name == u"op")
        return {Kind::Operator, arg, {}};
    if (name == u"sort")
        return {Kind::Sort, {}, {position(name, arg)}};
    if (name == u"row" || name == u"mark") {
        AnswerStep s{name == u"row" ? Kind::Row : Kind::Mark, {}, {}};
        // Empty pieces are skipped, so "1,,3" gives rows 1 and 3, and an empty value gives no
        // rows.
        for (const QString& r : arg.split(QLatin1Char(','), Qt::SkipEmptyParts))
            s.rows.push_back(position(name, r));
        return s;
    }
    throw EInvalidArgument(QStringLiteral("--answer: unknown step '%1'").arg(name));
}

} // namespace

std::vector<AnswerStep> parseAnswerScript(const QString& script)
{
    std::vector<AnswerStep> steps;
    for (const QString& raw : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString text = raw.trimmed();
        if (text.isEmpty())
            continue;
        // "search=a=b" gives the name search and the value a=b; without a '=' the value is empty.
        // Only the name is trimmed again.
        steps.push_back(step(text.section(QLatin1Char('='), 0, 0).trimmed(), text.section(QLatin1Char('='), 1)));
        if (steps.back().kind == AnswerStep::Kind::Ok || steps.back().kind == AnswerStep::Kind::Cancel)
            break;
    }
    return steps;
}

} // namespace valto::ui
