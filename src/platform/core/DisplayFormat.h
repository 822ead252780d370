#pragma once

#include "platform/core/DateTime.h"

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>

namespace valto {

// The module's own number and date conventions and the display-format notation that fields,
// report elements and windows share. Nothing here reads or changes the process locale, which
// belongs to the host.
//
// Number formats: '0' digit, '#' optional digit, ',' before the point turns on thousands
// grouping, '.' the decimal point, "..." or '...' literal text, up to three sections
// "positive;negative;zero" split at ';' outside quotes; an empty negative or zero section
// falls back to the positive one. Text before the first placeholder is a prefix, text after
// the last a suffix.
//
// Date formats: d dd (day), ddd dddd (day name), m mm (month), mmm mmmm (month name),
// yy yyyy, h hh, n nn (minutes), s ss, z zzz (milliseconds), c (short date, plus the long time
// when there is one); "m" or "mm" right after an hour means minutes, as in "dd/mm/yyyy hh:mm".
// "/" and ":" stand for the date and time separators; quoted text is literal. Letters are
// case-insensitive. Names are Brazilian Portuguese.
struct FormatSettings {
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");

    QString formatNumber(double value, const QString& format) const;
    QString formatDateTime(const QDateTime& value, const QString& format) const;
    QString formatDateTime(DateTime value, const QString& format) const;
    // In the short date format.
    QString formatDate(const QDate& date) const;
    QString formatDate(DateTime value) const;

    // Fixed-point text, optionally with thousands groups. A value that rounds to zero never
    // shows a minus sign.
    QString formatFloat(double value, int decimals, bool thousands = false) const;
    // Shortest text that reads back the same (up to 15 significant digits), no thousands groups.
    QString formatShortest(double value) const;

    // Reads a number written with the decimal separator (no thousands groups; an optional sign
    // and exponent). ok tells whether the whole text was a number.
    double strToFloat(const QString& text, bool* ok = nullptr) const;
    // Reads a whole number (optional sign, surrounding blanks ignored).
    qint64 strToInt(const QString& text, bool* ok = nullptr) const;

    // A date format of the notation above in Qt's notation, for Qt's own date widgets.
    QString toQtFormat(const QString& format) const;
};

// The module-wide settings; the module sets them at load.
FormatSettings& formats();

} // namespace valto
