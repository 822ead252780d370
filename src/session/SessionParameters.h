#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace valto::session {

// Marker that starts the name of every session row the host leaves for the module.
inline const QString kSessionRowMarker = QStringLiteral("*BDE*");

// One row of valto.valto_session as read, already in n_value order.
struct SessionRow {
    QString name;
    QString value; // c_value; a null value reads as empty
};

// The row's name with every occurrence of the marker removed (exact case).
QString parameterNameFromRow(const QString& rowName);

// name=value lines in row order; an empty value gives a line ending in "=".
QStringList parameterLinesFromRows(const std::vector<SessionRow>& rows);

// The lines joined with CR LF, as the connection's parameter text.
QString joinParameterLines(const QStringList& lines);

// Value of the first line whose name matches (letter case ignored), or nothing.
std::optional<QString> parameterValue(const QStringList& lines, const QString& name);

// LANGUAGE as an integer; 1 when missing or not a number. Values outside 1..3 are kept.
int languageFromParameters(const QStringList& lines);

// DEFAULT COMPANY as a number with the module's decimal comma; 1 when missing or not a number.
double defaultCompanyFromParameters(const QStringList& lines);

// Whole-text integer, surrounding blanks allowed, optional sign.
std::optional<int> parseInteger(const QString& text);
// Whole-text number with ',' as the decimal separator (no thousands separators), optional
// sign and exponent, surrounding blanks allowed.
std::optional<double> parseDecimalComma(const QString& text);

} // namespace valto::session
