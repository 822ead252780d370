/*
 * Writes dates, times and numbers as text, and reads number text back, from one set of separators
 * and patterns. Date and time output goes through toQtFormat, which rewrites the module's pattern
 * notation into Qt's before QDate or QDateTime formats it. Numbers are first written with '.' as
 * the decimal mark and then get the configured separators; reading turns the decimal separator
 * back into '.' before parsing in the C locale. The formatting methods read the fields at each
 * call, so a change made through formats() shows in the next text.
 */
#include "platform/ui/FormatSettings.h"

#include <QLocale>

#include <cmath>

namespace valto::ui {

FormatSettings& formats()
{
    static FormatSettings settings;
    return settings;
}

QString FormatSettings::toQtFormat(const QString& pattern) const
{
    QString out;
    QString literal;
    const auto flushLiteral = [&] {
        if (literal.isEmpty())
            return;
        // Literal text goes out quoted so that Qt does not read its letters as date fields; an
        // apostrophe inside is doubled, which Qt reads as one.
        out += QLatin1Char('\'') + QString(literal).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        literal.clear();
    };
    // Decides whether the next m is a minute or a month. "dd/mm/yyyy hh:mm" becomes
    // dd'/'MM'/'yyyy' 'hh':'mm: the hh sets the flag and the ':' leaves it set.
    bool afterHour = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A quote that is never closed makes the rest of the pattern literal.
            const qsizetype end = pattern.indexOf(c, i + 1);
            literal += pattern.mid(i + 1, (end < 0 ? pattern.size() : end) - i - 1);
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        const QChar lower = c.toLower();
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern.at(i + run).toLower() == lower)
            ++run;
        QString token;
        switch (lower.unicode()) {
        case 'd': token = QString(qMin<qsizetype>(run, 4), QLatin1Char('d')); afterHour = false; break;
        case 'y': token = run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); afterHour = false; break;
        case 'm':
            token = QString(qMin<qsizetype>(run, afterHour ? 2 : 4), QLatin1Char(afterHour ? 'm' : 'M'));
            afterHour = false;
            break;
        case 'n': token = QString(qMin<qsizetype>(run, 2), QLatin1Char('m')); afterHour = false; break;
        case 'h': token = QString(qMin<qsizetype>(run, 2), QLatin1Char('h')); afterHour = true; break;
        // Seconds leave afterHour alone, so an m after "h:s" still means minutes.
        case 's': token = QString(qMin<qsizetype>(run, 2), QLatin1Char('s')); break;
        case 'z': token = QStringLiteral("zzz"); break;
        // The separators and the default case only collect text and move on themselves; adjacent
        // literals thus end up in one quoted piece, flushed before the next field.
        case '/': literal += QString(run, dateSeparator); i += run; continue;
        case ':': literal += QString(run, timeSeparator); i += run; continue;
        default: literal += pattern.mid(i, run); i += run; continue;
        }
        flushLiteral();
        out += token;
        i += run;
    }
    flushLiteral();
    return out;
}

QString FormatSettings::formatDate(const QDate& date) const
{
    return date.toString(toQtFormat(shortDateFormat));
}

QString FormatSettings::formatDate(valto::DateTime value) const
{
    return formatDate(value.date());
}

QString FormatSettings::formatDateTime(valto::DateTime value, const QString& pattern) const
{
    return value.toQDateTime().toString(toQtFormat(pattern));
}

QString FormatSettings::formatFloat(double value, int decimals, bool thousands) const
{
    decimals = qBound(0, decimals, 18);
    if (!std::isfinite(value))
        return QString::number(value);
    QString text = QString::number(value, 'f', decimals);
    bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    // With two decimals -0.001 gives "0.00" once the sign is off: three zeros and one point make
    // up all four characters, so the sign is dropped.
    if (negative && text.count(QLatin1Char('0')) + text.count(QLatin1Char('.')) == text.size())
        negative = false; // "-0.00"
    QString intPart = text;
    QString fracPart;
    if (const qsizetype dot = text.indexOf(QLatin1Char('.')); dot >= 0) {
        intPart = text.left(dot);
        fracPart = text.mid(dot + 1);
    }
    // Groups are inserted from the right so that positions still to come stay valid: "1234567"
    // becomes "1234.567" at 4, then "1.234.567" at 1.
    if (thousands)
        for (qsizetype pos = intPart.size() - 3; pos > 0; pos -= 3)
            intPart.insert(pos, thousandSeparator);
    QString result = negative ? QStringLiteral("-") + intPart : intPart;
    if (!fracPart.isEmpty())
        result += decimalSeparator + fracPart;
    return result;
}

QString FormatSettings::formatShortest(double value) const
{
    // Also catches negative zero, which would otherwise be written "-0".
    if (value == 0.0)
        return QStringLiteral("0");
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

double FormatSettings::strToFloat(const QString& text, bool* ok) const
{
    QString t = text.trimmed();
    bool valid = !t.isEmpty();
    // The C reader below takes '.' as the separator: a '.' here is the module's thousands mark
    // (or a stray character) and makes the text invalid, as it does for the form library.
    if (decimalSeparator != QLatin1Char('.') && t.contains(QLatin1Char('.')))
        valid = false;
    // Must follow the check above, or the converted separator would be taken for a stray '.'. By
    // default "1234,5" reads as 1234.5, while "1.234,5" is refused.
    t.replace(decimalSeparator, QLatin1Char('.'));
    double v = 0.0;
    if (valid)
        v = QLocale::c().toDouble(t, &valid);
    if (ok)
        *ok = valid;
    return valid ? v : 0.0;
}

qint64 FormatSettings::strToInt(const QString& text, bool* ok) const
{
    bool valid = false;
    // Text outside the 64-bit range fails like any other bad text and yields 0, so only ok tells
    // it from a real zero.
    const qint64 v = QLocale::c().toLongLong(text.trimmed(), &valid);
    if (ok)
        *ok = valid;
    return valid ? v : 0;
}

} // namespace valto::ui
