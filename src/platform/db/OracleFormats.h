#pragma once

#include <QString>

#include <optional>

// Oracle's date and number formats (to_char, to_date, trunc) for the reference server, which
// holds a date as its number of days since 1899-12-30.
namespace valto::db::oracle {

// A to_char format of digits: 0 9 . , D G $ and a leading FM.
bool isNumberFormat(const QString& format);

// to_char(n, '990.00'): 0 forces a digit, 9 shows one if present; a leading position is kept
// for the sign unless FM is given; too many digits give '#'s.
QString formatNumber(double value, const QString& format);

// to_char(d, 'DD/MM/YYYY HH24:MI:SS') with "quoted text" and FM; nullopt for a format Oracle
// does not recognize.
std::optional<QString> formatDate(double days, const QString& format);

// to_date(text, format); trailing elements of the format may be left out of the text. nullopt
// for a text that does not match or is no date.
std::optional<double> parseDate(const QString& text, const QString& format);

// trunc(d, 'MM') and the other units down to the minute; nullopt for an unknown unit.
std::optional<double> truncDate(double days, const QString& format);

} // namespace valto::db::oracle
