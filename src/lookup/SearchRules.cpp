/*
 * Builds the text and the values of a lookup search, and lays out the multi-select grid, without
 * touching a widget. A search runs from conditionLine, which joins fieldExpression with Predicado,
 * to searchStatement, which puts that line into the text made by wrappedStatement. Later rewrites
 * find their place by the two marker comments, so these have to stay on lines of their own, WHERE
 * before ORDER BY. The typed value travels beside the text as a bound value. planSlots and
 * resultList stand at the two ends of the multi-select lookup: binding the fields, then collecting
 * the chosen values.
 */
#include "lookup/SearchRules.h"

#include "platform/core/Exception.h"
#include "platform/db/LetterCase.h"
#include "platform/db/SqlScanner.h"

namespace valto::lookup {

QString asciiUpper(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return out;
}

QString asciiLower(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

QString quotedLiteral(const QString& text)
{
    QString body = text;
    // For example, d'água becomes 'd''água', so the inner quote does not end the literal.
    body.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + body + QLatin1Char('\'');
}

QString quotedName(const QString& name)
{
    QString body = name;
    body.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + body + QLatin1Char('"');
}

namespace {

// Blanks and control characters: everything up to the space character.
QString trimmedValue(const QString& v)
{
    // Only the ends are trimmed: blanks between words stay. A text of nothing but blanks leaves
    // from equal to to and gives an empty text.
    qsizetype from = 0;
    qsizetype to = v.size();
    while (from < to && v[from].unicode() <= 32)
        ++from;
    while (to > from && v[to - 1].unicode() <= 32)
        --to;
    return v.mid(from, to - from);
}

} // namespace

QVariant boundText(const QString& text)
{
    // The null still carries the text type, so the parameter is not left untyped.
    if (text.contains(QChar(0)))
        return QVariant(QMetaType::fromType<QString>());
    return text;
}

QString searchParamName(const QStringList& statementLines)
{
    // The condition line of an earlier search gives way to the new one: its name is free.
    QStringList names;
    try {
        // Putting an empty condition in place of the old one drops the earlier :ValorPesquisa from
        // the scanned text. Without that, each new search would find its own name taken and move
        // on to another.
        names = valto::db::dialect::parameterNames(searchStatement(statementLines, QString()).join(u'\n'));
    } catch (const EDatabaseError&) {
        // A statement that does not scan fails when it runs; any name does until then.
    }
    QString name = kSearchParam;
    // Numbering starts at 2: if the statement already uses valorpesquisa, in whatever case, the
    // result is ValorPesquisa2, then ValorPesquisa3, until one is free.
    for (int n = 2; names.contains(name, Qt::CaseInsensitive); ++n)
        name = kSearchParam + QString::number(n);
    return name;
}

QString BoundPredicate::text(const QString& param) const
{
    return op + QStringLiteral(" :") + param + QLatin1Char(' ');
}

QString BoundPredicate::inlined() const
{
    // The test is on value, not typed: a text that boundText turned into null is written as NULL,
    // matching what the bound form sends.
    return op + QLatin1Char(' ') + (value.isNull() ? QStringLiteral("NULL") : quotedLiteral(typed)) + QLatin1Char(' ');
}

BoundPredicate Predicado(const QString& operador, const QString& valor)
{
    // Trimming comes before the wildcards are added; afterwards the blanks would sit inside the
    // pattern. " ana " gives %ana% for Contendo, ana% for Iniciado and %ana for Finalizado. An
    // empty text leaves only wildcards, which match any text that is not null.
    const QString v = trimmedValue(valor);
    const QString percent = QStringLiteral("%");
    const QString like = QStringLiteral("LIKE");
    BoundPredicate p;
    if (operador == u"Contendo")
        p = {like, percent + v + percent, {}};
    else if (operador == u"Iniciado")
        p = {like, v + percent, {}};
    else if (operador == u"Finalizado")
        p = {like, percent + v, {}};
    else
        p = {operador, v, {}};
    // Made from the finished pattern, so the bound value includes the wildcards.
    p.value = boundText(p.typed);
    return p;
}

QStringList operatorsContendoFirst()
{
    return {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
            QStringLiteral("="),        QStringLiteral("<"),        QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),       QStringLiteral("<>")};
}

QStringList operatorsIniciadoFirst()
{
    return {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
            QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
}

QString fieldExpression(const QString& fieldName, CaseMode mode)
{
    // A quoted name is matched with its letter case on the server, so fieldName has to be spelled
    // as the query reports it.
    const QString name = quotedName(fieldName);
    switch (mode) {
    case CaseMode::Upper:
        return QStringLiteral("Upper(") + name + QLatin1Char(')');
    case CaseMode::Lower:
        return QStringLiteral("Lower(") + name + QLatin1Char(')');
    case CaseMode::Identical:
        break;
    }
    return name;
}

QString caseValue(const QString& text, CaseMode mode)
{
    switch (mode) {
    case CaseMode::Upper:
        return valto::db::upperLetters(text);
    case CaseMode::Lower:
        return asciiLower(text);
    case CaseMode::Identical:
        break;
    }
    return text;
}

QString numericValue(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char(','), QLatin1Char('.'));
    return out;
}

QString SearchCondition::line() const
{
    return QStringLiteral("WHERE ") + field + QLatin1Char(' ') + predicate.text(param);
}

QString SearchCondition::inlined() const
{
    return QStringLiteral("WHERE ") + field + QLatin1Char(' ') + predicate.inlined();
}

SearchCondition conditionLine(const QString& fieldName, CaseMode mode, const QString& operador, const QString& text,
                              bool numericColumn, const QString& param)
{
    // The same mode goes to both sides of the comparison: Upper("Nome") needs an upper-cased
    // value. Applied to one side only, it would miss rows that differ merely in case. For a
    // numeric column, 12,5 then becomes 12.5.
    const QString value = caseValue(text, mode);
    return {fieldExpression(fieldName, mode), param, Predicado(operador, numericColumn ? numericValue(value) : value)};
}

QStringList wrappedStatement(const QString& sql, WrapKind kind, const QString& orderField)
{
    QStringList lines;
    if (kind == WrapKind::Report)
        lines << QStringLiteral("SELECT T.*  FROM (") << sql << QStringLiteral(") T ");
    else
        lines << QStringLiteral("SELECT * FROM (") << sql << QStringLiteral(")");
    lines << kWhereMarker << kOrderByMarker;
    // The ORDER BY line goes after its marker, outside the range searchStatement replaces, so a
    // new search keeps the order.
    if (kind == WrapKind::Plain && !orderField.isEmpty())
        lines << QStringLiteral("ORDER BY ") + quotedName(orderField.trimmed());
    return lines;
}

QStringList searchStatement(const QStringList& lines, const QString& condition)
{
    QStringList out = lines;
    int w = 0;
    int o = 0;
    // The last match wins, because the caller's own statement stands before the markers and may
    // contain the same comments.
    for (int i = 0; i < out.size(); ++i) {
        if (out[i].contains(kWhereMarker))
            w = i;
        if (out[i].contains(kOrderByMarker))
            o = i;
    }
    if (o > w)
        out.erase(out.begin() + w, out.begin() + o);
    out.insert(w, kWhereMarker);
    out.insert(w + 1, condition);
    return out;
}

QStringList reorderedStatement(const QStringList& lines, const QString& fieldName)
{
    QStringList out = lines;
    int marker = 0;
    for (int i = 0; i < out.size(); ++i)
        if (out[i].contains(kOrderByMarker))
            marker = i;
    // The marker goes too and is written again below, so that repeated clicks leave just one ORDER
    // BY line. A condition stands before the marker and is kept.
    out.erase(out.begin() + marker, out.end());
    out << kOrderByMarker << QStringLiteral("ORDER BY ") + quotedName(fieldName);
    return out;
}

QString joinedStatement(const QStringList& lines)
{
    QString s;
    for (const QString& line : lines)
        s += line + QStringLiteral("\r\n");
    return s;
}

QString orderedByColumn(const QString& S, const QString& fieldName)
{
    // 0-based positions; -1 when absent.
    const qsizetype w = S.indexOf(QLatin1String("where"), 0, Qt::CaseInsensitive);
    const qsizetype o = S.indexOf(QLatin1String("order by"), 0, Qt::CaseInsensitive);
    // A middle piece that would run backwards (an order by before the where) is empty.
    auto piece = [&S](qsizetype from, qsizetype to) { return to > from ? S.mid(from, to - from) : QString(); };

    QString base = S;
    QString condition;
    QString order;
    if (w >= 0) {
        base = S.left(w);
        // w + 6 steps over "where" and the character after it, and size - 2 leaves off the closing
        // CR LF, so S has to come from joinedStatement. In "SELECT 1 where x = 2 order by y" plus
        // CR LF, w is 9 and o is 21: the condition is characters 15 to 20 and the order, from o +
        // 9, is the y at 30.
        condition = o >= 0 ? piece(w + 6, o) : piece(w + 6, S.size() - 2);
    } else if (o >= 0) {
        base = S.left(o);
    }
    if (o >= 0)
        order = piece(o + 9, S.size() - 2);

    const QString Q = quotedName(fieldName);
    QString N = base;
    if (!condition.isEmpty())
        N += QStringLiteral(" where ") + condition.trimmed();
    // The comment is part of the text looked for below, so only an order written by this function
    // counts as ascending. Clicking the same field again turns ASC into DESC, and a third click
    // finds no ASC and returns to it.
    const QString ascending = QStringLiteral(" ASC /* ORDER ASC */");
    const QString direction = S.contains(QStringLiteral(" order by ") + Q + ascending)
                                  ? QStringLiteral(" DESC /* ORDER DESC */")
                                  : ascending;
    if (order != Q)
        N += QStringLiteral(" order by ") + Q + direction;
    return N;
}

QString wordSearchPattern(const QString& text, MatchMode mode)
{
    // For silva the patterns are %SILVA%, SILVA% and %SILVA.
    const QString t = valto::db::upperLetters(text).trimmed();
    switch (mode) {
    case MatchMode::Contains:
        return QLatin1Char('%') + t + QLatin1Char('%');
    case MatchMode::StartsWith:
        return t + QLatin1Char('%');
    case MatchMode::EndsWith:
        break;
    }
    return QLatin1Char('%') + t;
}

std::optional<QString> situationLine(const QString& activeField, bool ativos, bool inativos)
{
    // An empty line and no line differ: the empty one means search without a situation filter,
    // nullopt means do not search.
    if (ativos && inativos)
        return QString();
    if (ativos)
        return QStringLiteral(" AND ") + activeField + QStringLiteral(" = 1 ");
    if (inativos)
        return QStringLiteral(" AND ") + activeField + QStringLiteral(" = 0 ");
    return std::nullopt;
}

QString activeFieldFor(const QString& sql, const QString& nomeCampoAtivo)
{
    // The letters count anywhere in the statement, even inside INATIVO. If no field bears the
    // name, planSlots leaves the hidden slot unbound.
    if (nomeCampoAtivo.isEmpty() && asciiUpper(sql).contains(QLatin1String("ATIVO")))
        return QStringLiteral("ATIVO");
    return nomeCampoAtivo;
}

SlotPlan planSlots(const QStringList& fieldNames, bool multiSelect, const QString& activeField, int defaultField,
                   int defaultOperator, int operatorCount)
{
    SlotPlan plan;
    plan.slotField.fill(-1);
    plan.slotVisible.fill(false);
    // Bound by name as the grid binds it (any case); a name the statement lacks shows nothing.
    for (int i = 0; !activeField.isEmpty() && i < fieldNames.size(); ++i)
        if (fieldNames[i].compare(activeField, Qt::CaseInsensitive) == 0)
            plan.slotField[kHiddenSlot] = i;

    for (int i = 0; i < fieldNames.size(); ++i) {
        const QString upper = asciiUpper(fieldNames[i]);
        // The active-flag name is compared as the caller wrote it: a lower-case name stays listed.
        if (upper == activeField && !activeField.isEmpty())
            plan.flagPosition = i;
        // In single mode slot 0 stays without a field and the first field goes to slot 1. The
        // limit is therefore ten fields, against eleven in multi-select mode.
        const int slot = multiSelect ? i : i + 1;
        if (multiSelect && upper == u"SEL")
            plan.markPosition = i;
        if (slot >= kSlotCount)
            throw EDatabaseError(QStringLiteral("Grid column index out of bounds: %1").arg(slot));
        plan.slotField[size_t(slot)] = i;
    }

    plan.fieldList = fieldNames;
    if (plan.flagPosition >= 0)
        plan.fieldList.removeAt(plan.flagPosition);

    // Counted while the mark is still in the list and the flag is already out. Four fields in
    // single mode, the last being the flag, give n = 4: slots 1 to 3 show and slot 4, the flag's,
    // does not.
    const int n = int(plan.fieldList.size()) + (multiSelect ? 0 : 1);
    for (int slot = 1; slot <= 9; ++slot)
        plan.slotVisible[size_t(slot)] = slot < n;
    plan.slotVisible[0] = multiSelect;
    plan.sizeToContent = plan.fieldList.size() > 3;

    if (plan.markPosition >= 0) {
        // The flag's removal above shifted the items after it.
        const int at = plan.markPosition - (plan.flagPosition >= 0 && plan.flagPosition < plan.markPosition ? 1 : 0);
        // With ATIVO, SEL, NOME the flag's removal leaves SEL, NOME, so the mark moves from 1 to
        // 0. A field that is both flag and mark has already been removed.
        if (plan.markPosition != plan.flagPosition)
            plan.fieldList.removeAt(at);
    }

    // The defaults count from 1, and the field's number refers to the list after both removals.
    // Zero or a number past the end selects nothing.
    plan.selectedField = defaultField >= 1 && defaultField <= plan.fieldList.size() ? defaultField - 1 : -1;
    plan.selectedOperator = defaultOperator >= 1 && defaultOperator <= operatorCount ? defaultOperator - 1 : -1;
    return plan;
}

QStringList resultList(bool multiSelect, const std::vector<QVariant>& values, const std::vector<QVariant>& marks,
                       int currentRow)
{
    auto text = [](const QVariant& v) { return v.isNull() ? QString() : v.toString(); };
    QStringList out;
    if (!multiSelect) {
        if (currentRow >= 0 && currentRow < int(values.size()))
            out << text(values[size_t(currentRow)]);
        return out;
    }
    if (values.size() == 1)
        return {text(values.front())};
    for (size_t i = 0; i < values.size(); ++i) {
        bool ok = false;
        // A row beyond the end of marks counts as unmarked.
        if (i < marks.size() && marks[i].toDouble(&ok) == 1.0 && ok)
            out << text(values[i]);
    }
    return out;
}

} // namespace valto::lookup
