#pragma once

#include "platform/core/DateTime.h"

#include <QChar>
#include <QDate>
#include <QString>

namespace valto::ui {

// The module's own number and date formats. They never touch QLocale::setDefault or anything
// else the host owns.
struct FormatSettings {
    // Patterns in the form library's notation: d, m, y; h, n (or m after h) for minutes, s;
    // "/" is the date separator, ":" the time separator, quoted text is literal.
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');

    // A pattern of the notation above in Qt's date-time notation.
    QString toQtFormat(const QString& pattern) const;

    QString formatDate(const QDate& date) const;
    QString formatDate(valto::DateTime value) const;
    QString formatDateTime(valto::DateTime value, const QString& pattern) const;

    // Fixed-point text with the module's decimal separator, optionally with thousands groups.
    // A value that rounds to zero never shows a minus sign.
    QString formatFloat(double value, int decimals, bool thousands = false) const;
    // Shortest text that reads back the same (up to 15 significant digits), no thousands groups.
    QString formatShortest(double value) const;

    // Reads a number written with the module's decimal separator (no thousands groups;
    // an optional sign and exponent). ok tells whether the whole text was a number.
    double strToFloat(const QString& text, bool* ok = nullptr) const;
    // Reads a whole number (optional sign, surrounding blanks ignored).
    qint64 strToInt(const QString& text, bool* ok = nullptr) const;
};

// The module-wide settings.
FormatSettings& formats();

} // namespace valto::ui
