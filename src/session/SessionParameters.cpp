/*
 * Turns the marked rows of a host session into name=value lines and reads typed settings back from
 * such lines. Rows lose the marker, become lines in their given order and can be joined into one
 * text. The language and company readers go the other way: they look up the line by name, parse
 * its value and fall back to 1 when either step yields nothing.
 */
#include "session/SessionParameters.h"

#include <QRegularExpression>

#include <cmath>

namespace valto::session {

QString parameterNameFromRow(const QString& rowName)
{
    QString name = rowName;
    name.remove(kSessionRowMarker, Qt::CaseSensitive);
    return name;
}

QStringList parameterLinesFromRows(const std::vector<SessionRow>& rows)
{
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(rows.size()));
    for (const SessionRow& row : rows)
        lines << parameterNameFromRow(row.name) + QLatin1Char('=') + row.value;
    return lines;
}

QString joinParameterLines(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n"));
}

std::optional<QString> parameterValue(const QStringList& lines, const QString& name)
{
    for (const QString& line : lines) {
        // The first '=' splits the line, so "A=b=c" gives "b=c". A line without one is all name,
        // and its value is present but empty.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? line : line.left(eq);
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return eq < 0 ? QString() : line.mid(eq + 1);
    }
    return std::nullopt;
}

std::optional<int> parseInteger(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    // Base 10 is explicit, so "010" is ten; text beyond the int range fails like a non-number.
    const int value = trimmed.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<double> parseDecimalComma(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?(\\d+(,\\d*)?|,\\d+)([eE][+-]?\\d+)?$"));
    // '.' is outside the pattern: "1,5" becomes 1.5, while "1.5" and "1.000,00" are refused.
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        return std::nullopt;
    QString c = trimmed;
    c.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = c.toDouble(&ok);
    // "1e999" passes the pattern but has no finite double, so it ends here as nothing.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

int languageFromParameters(const QStringList& lines)
{
    const auto value = parameterValue(lines, QStringLiteral("LANGUAGE"));
    if (!value)
        return 1;
    return parseInteger(*value).value_or(1);
}

double defaultCompanyFromParameters(const QStringList& lines)
{
    const auto value = parameterValue(lines, QStringLiteral("DEFAULT COMPANY"));
    if (!value)
        return 1.0;
    return parseDecimalComma(*value).value_or(1.0);
}

} // namespace valto::session
