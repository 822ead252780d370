/*
 * Splits typed text into day, month and year and checks them in stages; the first check that fails
 * decides the status. Empty text is sorted out first, then the shape of the parts, then whether
 * the day exists, then the accepted range. Once the shape check has passed, the parts are short
 * runs of digits, so the number conversions after it cannot fail.
 */
#include "platform/core/DateParser.h"

#include <QList>

namespace valto {

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char(' ');
}

bool allDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s) {
        // Only ASCII digits pass; QChar::isDigit would also accept those of other scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

DateParser::Result DateParser::parse(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {Status::Empty, {}};

    QStringView day, month, year;
    bool hasSeparator = false;
    for (QChar c : trimmed)
        hasSeparator = hasSeparator || isSeparator(c);

    if (hasSeparator) {
        QList<QStringView> parts;
        qsizetype start = 0;
        // Runs one step past the end so that the last part is closed too. Two separators in a row
        // leave an empty part, which allDigits refuses: "6//2024" is Malformed.
        for (qsizetype i = 0; i <= trimmed.size(); ++i) {
            if (i == trimmed.size() || isSeparator(trimmed[i])) {
                parts.append(trimmed.mid(start, i - start));
                start = i + 1;
            }
        }
        if (parts.size() != 3)
            return {Status::Malformed, {}};
        day = parts[0];
        month = parts[1];
        year = parts[2];
        if (day.size() > 2 || month.size() > 2 || (year.size() != 2 && year.size() != 4))
            return {Status::Malformed, {}};
    } else {
        // Digits only: ddmmyy or ddmmyyyy, the way the fields are keyed without the slashes.
        if (trimmed.size() != 6 && trimmed.size() != 8)
            return {Status::Malformed, {}};
        day = trimmed.mid(0, 2);
        month = trimmed.mid(2, 2);
        year = trimmed.mid(4);
    }
    if (!allDigits(day) || !allDigits(month) || !allDigits(year))
        return {Status::Malformed, {}};

    int y = year.toInt();
    if (year.size() == 2)
        y += 2000;
    const int m = month.toInt();
    const int d = day.toInt();
    // QDate::isValid knows month lengths and leap years: 29/02/2023 is Impossible, 29/02/2024
    // passes.
    if (m < 1 || m > 12 || d < 1 || d > 31 || !QDate::isValid(y, m, d))
        return {Status::Impossible, {}};
    const QDate date(y, m, d);
    if (date < minimum() || date > maximum())
        return {Status::OutOfRange, {}};
    return {Status::Ok, date};
}

QString DateParser::format(const QDate& date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace valto
