/*
 * Turns numbers and dates into text by format patterns, and typed text back into numbers, with the
 * separators and default patterns held in one shared FormatSettings. A number pattern is split
 * into sections, one is chosen by the value's sign, and its placeholders are counted before the
 * digits are laid out. A date pattern is cut into tokens by dateTokens, which both formatDateTime
 * and toQtFormat walk, so displayed text and Qt's own widgets read a pattern the same way. The
 * shorter formatting methods build or pick a pattern and pass it on.
 */
#include "platform/core/DisplayFormat.h"

#include <QList>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace valto {

namespace {

bool isQuote(QChar c) { return c == u'"' || c == u'\''; }

// Sections of a number format, split at ';' outside quotes.
QStringList numberSections(const QString& format)
{
    // Starts with one empty section, so the result has a first section even for an empty format.
    QStringList out{QString()};
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (isQuote(c)) {
            quote = c;
        } else if (c == u';') {
            out << QString();
            continue;
        }
        // Quote marks are copied as well, because parseNumberSection needs them to tell quoted
        // text from placeholders.
        out.back() += c;
    }
    return out;
}

// What one section asks for: "#,##0.0#" gives intZeros 1, fracZeros 1, fracHashes 1 and grouping.
// A '#' before the point is not counted, since the whole part is printed in full however many
// there are.
struct NumberSection {
    QString prefix, suffix;
    int intZeros = 0;
    int fracZeros = 0;
    int fracHashes = 0;
    bool grouping = false;
    bool point = false;
    bool hasNumber = false;
};

NumberSection parseNumberSection(const QString& pattern)
{
    NumberSection s;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (s.hasNumber ? s.suffix : s.prefix) += c;
            continue;
        }
        if (isQuote(c)) {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            s.hasNumber = true;
            s.suffix.clear();   // text between placeholders belongs to neither end
            if (s.point)
                (c == u'0' ? s.fracZeros : s.fracHashes)++;
            else if (c == u'0')
                ++s.intZeros;
        } else if (c == u'.') {
            s.point = true;
            s.hasNumber = true;
        } else if (c == u',') {
            // Where the comma stands does not matter: one outside quotes groups the whole number
            // in threes.
            s.grouping = true;
        } else {
            (s.hasNumber ? s.suffix : s.prefix) += c;
        }
    }
    return s;
}

enum class DatePart { Literal, Day, DayName, Month, MonthName, Year, Hour, Minute, Second, Milli, DateSep, TimeSep, Default };

struct DateToken {
    DatePart part;
    qsizetype width;   // length of the letter run
    QString literal;
};

// Cuts a date pattern into runs of the same letter, ignoring case. "dd/mm/yyyy hh:mm" gives Day,
// DateSep, Month, DateSep, Year, a literal space, Hour, TimeSep, Minute: the second "mm" follows
// an hour and so means minutes.
QList<DateToken> dateTokens(const QString& format)
{
    QList<DateToken> out;
    bool afterHour = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (isQuote(c)) {
            // A quote that is never closed takes the rest of the pattern as literal text.
            const qsizetype end = format.indexOf(c, i + 1);
            out.push_back({DatePart::Literal, 0, format.mid(i + 1, end < 0 ? -1 : end - i - 1)});
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        const QChar lc = c.toLower();
        qsizetype n = 1;
        while (i + n < format.size() && format.at(i + n).toLower() == lc)
            ++n;
        DateToken t{DatePart::Literal, n, {}};
        switch (lc.unicode()) {
        case 'd': t.part = n >= 3 ? DatePart::DayName : DatePart::Day; break;
        case 'm': t.part = afterHour && n <= 2 ? DatePart::Minute : n >= 3 ? DatePart::MonthName : DatePart::Month; break;
        case 'y': t.part = DatePart::Year; break;
        case 'h': t.part = DatePart::Hour; break;
        case 'n': t.part = DatePart::Minute; break;
        case 's': t.part = DatePart::Second; break;
        case 'z': t.part = DatePart::Milli; break;
        case 'c': t.part = DatePart::Default; break;
        case '/': t.part = DatePart::DateSep; break;
        case ':': t.part = DatePart::TimeSep; break;
        default: t.literal = format.mid(i, n); break;
        }
        // Separators and quoted text keep "hh:mm" meaning minutes; any other letter ends it.
        if (lc == u'h')
            afterHour = true;
        else if (lc.isLetter())
            afterHour = false;
        out.push_back(t);
        i += n;
    }
    return out;
}

QString number(int value, bool twoDigits)
{
    return twoDigits ? QString::number(value).rightJustified(2, u'0') : QString::number(value);
}

const QLocale& nameLocale()
{
    // Day and month names stay Brazilian Portuguese whatever the system's locale is.
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

} // namespace

FormatSettings& formats()
{
    // Built on first use and returned by reference, so a change made through one call is seen by
    // every later caller in the process.
    static FormatSettings settings;
    return settings;
}

// Example: 1234.5 with "#,##0.00" gives the digits "1234.50", split into 1234 and 50;
// thousandSeparator then goes in before 234 and decimalSeparator before 50.
QString FormatSettings::formatNumber(double value, const QString& format) const
{
    if (!std::isfinite(value))
        return QString::number(value);
    const QStringList sections = numberSections(format);
    QString pattern = sections.at(0);
    bool sign = value < 0;
    // A negative section shows the sign in its own way, so no minus is added: -5 with "0;(0)"
    // gives "(5)". If that section is empty, the first one is used with a minus.
    if (value < 0 && sections.size() > 1 && !sections.at(1).isEmpty()) {
        pattern = sections.at(1);
        sign = false;
    } else if (value == 0 && sections.size() > 2 && !sections.at(2).isEmpty()) {
        // Only an exact zero comes here; 0.001 shown with two decimals stays in the first section.
        pattern = sections.at(2);
    }
    const NumberSection s = parseNumberSection(pattern);
    // A section without placeholders is shown as plain text, without the value: 0 with "0;;'-'"
    // gives "-".
    if (!s.hasNumber)
        return s.prefix;

    // Rounds to the most decimals the pattern allows; the loop below then drops trailing zeros
    // down to the required ones. With "0.0##", 1.25 goes from "1.250" to "1.25".
    const QString digits = QString::number(std::fabs(value), 'f', s.fracZeros + s.fracHashes);
    const qsizetype dot = digits.indexOf(u'.');
    QString intPart = dot < 0 ? digits : digits.left(dot);
    QString frac = dot < 0 ? QString() : digits.mid(dot + 1);
    while (frac.size() > s.fracZeros && frac.endsWith(u'0'))
        frac.chop(1);
    // With no '0' before the point, a zero whole part disappears: 0 with "#" gives an empty text.
    if (intPart == u"0" && s.intZeros == 0)
        intPart.clear();
    if (intPart.size() < s.intZeros)
        intPart = intPart.rightJustified(s.intZeros, u'0');
    // Works from the right, so an insertion does not shift the positions still to come: 1234567 is
    // cut at 4, then at 1. Zeros added by the padding above are grouped too.
    if (s.grouping)
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, thousandSeparator);
    QString text = intPart;
    if (!frac.isEmpty())
        text += decimalSeparator + frac;
    // Runs for every formatted cell: a plain scan, no pattern.
    const bool nonZero = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    // A value that rounds to zero loses its minus: -0.004 with "0.00" shows "0.00". The minus
    // stands next to the digits, after the section's prefix.
    if (sign && nonZero)
        text.prepend(u'-');
    return s.prefix + text + s.suffix;
}

QString FormatSettings::formatDateTime(const QDateTime& value, const QString& format) const
{
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    for (const DateToken& k : dateTokens(format)) {
        const qsizetype n = k.width;
        switch (k.part) {
        case DatePart::Literal: out += k.literal; break;
        case DatePart::Day: out += number(d.day(), n >= 2); break;
        case DatePart::DayName:
            out += nameLocale().dayName(d.dayOfWeek(), n >= 4 ? QLocale::LongFormat : QLocale::ShortFormat);
            break;
        case DatePart::Month: out += number(d.month(), n >= 2); break;
        case DatePart::MonthName:
            out += nameLocale().monthName(d.month(), n >= 4 ? QLocale::LongFormat : QLocale::ShortFormat);
            break;
        case DatePart::Year:
            // One or two letters give two digits, 2005 as "05"; three or more give four.
            out += n >= 3 ? QString::number(d.year()).rightJustified(4, u'0')
                          : QString::number(d.year() % 100).rightJustified(2, u'0');
            break;
        case DatePart::Hour: out += number(t.hour(), n >= 2); break;
        case DatePart::Minute: out += number(t.minute(), n >= 2); break;
        case DatePart::Second: out += number(t.second(), n >= 2); break;
        case DatePart::Milli:
            out += n >= 3 ? QString::number(t.msec()).rightJustified(3, u'0') : QString::number(t.msec());
            break;
        case DatePart::DateSep: out += QString(n, dateSeparator); break;
        case DatePart::TimeSep: out += QString(n, timeSeparator); break;
        case DatePart::Default:
            // The patterns themselves never expand "c" again.
            if (!shortDateFormat.contains(u'c', Qt::CaseInsensitive))
                out += formatDateTime(value, shortDateFormat);
            // At exactly midnight "c" shows the date alone.
            if (t != QTime(0, 0) && !longTimeFormat.contains(u'c', Qt::CaseInsensitive))
                out += u' ' + formatDateTime(value, longTimeFormat);
            break;
        }
    }
    return out;
}

QString FormatSettings::formatDateTime(DateTime value, const QString& format) const
{
    // toQDateTime throws for a day number that is not a valid date, so no text is made from it.
    return formatDateTime(value.toQDateTime(), format);
}

QString FormatSettings::formatDate(const QDate& date) const
{
    // startOfDay stays on the given date even where a clock change skips midnight.
    return formatDateTime(date.startOfDay(), shortDateFormat);
}

QString FormatSettings::formatDate(DateTime value) const
{
    return formatDate(value.date());
}

QString FormatSettings::formatFloat(double value, int decimals, bool thousands) const
{
    // The clamp also keeps a negative count from reaching the pattern. 2 decimals with thousands
    // build "#,##0.00".
    decimals = qBound(0, decimals, 18);
    QString format = thousands ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0)
        format += u'.' + QString(decimals, u'0');
    return formatNumber(value, format);
}

QString FormatSettings::formatShortest(double value) const
{
    // Negative zero equals 0.0 as well, so it never shows as "-0".
    if (value == 0.0)
        return QStringLiteral("0");
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 shows as 0.3 with its separator
    // replaced, not as 0.30000000000000004.
    QString text = QString::number(value, 'g', 15);
    text.replace(u'.', decimalSeparator);
    return text;
}

// Failure returns 0.0, the same as a typed zero, so only ok tells them apart; it may be null.
double FormatSettings::strToFloat(const QString& text, bool* ok) const
{
    QString t = text.trimmed();
    bool valid = !t.isEmpty();
    // The C reader below takes '.' as the separator: a '.' here is the module's thousands mark
    // (or a stray character) and makes the text invalid, as it does for the form library.
    if (decimalSeparator != u'.' && t.contains(u'.'))
        valid = false;
    t.replace(decimalSeparator, u'.');
    double v = 0.0;
    if (valid)
        v = QLocale::c().toDouble(t, &valid);
    if (ok)
        *ok = valid;
    return valid ? v : 0.0;
}

// A number too large for 64 bits fails like text that is no number: ok is false and the result 0.
qint64 FormatSettings::strToInt(const QString& text, bool* ok) const
{
    bool valid = false;
    const qint64 v = QLocale::c().toLongLong(text.trimmed(), &valid);
    if (ok)
        *ok = valid;
    return valid ? v : 0;
}

// Rewrites a pattern in Qt's letters: months become 'M' and minutes 'm', so the two no longer
// depend on position. "dd 'de' mmmm" becomes "dd' de 'MMMM".
QString FormatSettings::toQtFormat(const QString& format) const
{
    QString out;
    QString literal;
    // Neighbouring literals are collected and quoted as one, because two quoted runs side by side
    // would read as an escaped quote in Qt.
    const auto flushLiteral = [&] {
        if (literal.isEmpty())
            return;
        out += u'\'' + QString(literal).replace(u'\'', QStringLiteral("''")) + u'\'';
        literal.clear();
    };
    const auto token = [&](const QString& qt) {
        flushLiteral();
        out += qt;
    };
    for (const DateToken& k : dateTokens(format)) {
        const qsizetype n = k.width;
        switch (k.part) {
        case DatePart::Literal: literal += k.literal; break;
        case DatePart::Day: token(QString(qMin<qsizetype>(n, 2), u'd')); break;
        case DatePart::DayName: token(n >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd")); break;
        case DatePart::Month: token(QString(qMin<qsizetype>(n, 2), u'M')); break;
        case DatePart::MonthName: token(n >= 4 ? QStringLiteral("MMMM") : QStringLiteral("MMM")); break;
        case DatePart::Year: token(n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy")); break;
        case DatePart::Hour: token(QString(qMin<qsizetype>(n, 2), u'h')); break;
        case DatePart::Minute: token(QString(qMin<qsizetype>(n, 2), u'm')); break;
        case DatePart::Second: token(QString(qMin<qsizetype>(n, 2), u's')); break;
        case DatePart::Milli: token(n >= 3 ? QStringLiteral("zzz") : QStringLiteral("z")); break;
        case DatePart::DateSep: literal += QString(n, dateSeparator); break;
        case DatePart::TimeSep: literal += QString(n, timeSeparator); break;
        case DatePart::Default:
            // Both patterns must be free of 'c', or the calls below could recurse without end. No
            // value is known here, so the time is included even though formatDateTime leaves it
            // out at midnight.
            if (!shortDateFormat.contains(u'c', Qt::CaseInsensitive)
                && !longTimeFormat.contains(u'c', Qt::CaseInsensitive))
                token(toQtFormat(shortDateFormat) + u' ' + toQtFormat(longTimeFormat));
            break;
        }
    }
    // Literal text at the end of the pattern has no token after it to write it out.
    flushLiteral();
    return out;
}

} // namespace valto
