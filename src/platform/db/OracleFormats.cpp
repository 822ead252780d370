/*
 * Converts between values and Oracle format models: dates are truncated, written and parsed, and
 * numbers are written. Dates travel as a double counting days; the calendar work goes through
 * QDateTime and back by the two small helpers, and formatDate and parseDate recognise elements
 * through the same lookup. An unsupported date format or unreadable text gives nullopt instead of
 * a guess. formatNumber has no such result, so a caller should pass the format through
 * isNumberFormat first. No state is kept between calls.
 */
#include "platform/db/OracleFormats.h"

#include "platform/core/DateTime.h"

#include <QDateTime>

#include <cmath>

namespace valto::db::oracle {

namespace {

QDateTime toDateTime(double days)
{
    return valto::DateTime(days).toQDateTime();
}

double fromDateTime(const QDateTime& dt)
{
    return valto::DateTime::fromQDateTime(dt).days();
}

// Reads one element of a date format at position i; returns its canonical name or empty.
QString dateElementAt(const QString& fmt, int i)
{
    // Longer names must come before their own prefixes: with YY ahead of YYYY, a four-digit year
    // would be read as two separate two-digit elements.
    static const char* const names[] = {"YYYY", "RRRR", "HH24", "HH12", "YY", "RR", "MM", "DD", "HH", "MI", "SS"};
    for (const char* n : names) {
        const QLatin1String name(n);
        if (fmt.mid(i, name.size()).compare(name, Qt::CaseInsensitive) == 0)
            return QString(name);
    }
    return QString();
}

} // namespace

// Only this function trims and upper-cases the whole format, since it names a single unit. An
// unknown unit gives nullopt.
std::optional<double> truncDate(double days, const QString& format)
{
    const QString fmt = format.trimmed().toUpper();
    const QDateTime dt = toDateTime(days);
    const QDate d = dt.date();
    if (fmt == u"DD" || fmt == u"DDD" || fmt == u"J" || fmt == u"D" || fmt == u"DAY")
        return std::floor(days);
    if (fmt == u"MM" || fmt == u"MON" || fmt == u"MONTH" || fmt == u"RM")
        return valto::DateTime::fromDate(QDate(d.year(), d.month(), 1)).days();
    // Integer division finds the quarter's first month: August gives (8 - 1) / 3 * 3 + 1 = 7, so
    // July.
    if (fmt == u"Q")
        return valto::DateTime::fromDate(QDate(d.year(), (d.month() - 1) / 3 * 3 + 1, 1)).days();
    if (fmt == u"YYYY" || fmt == u"YEAR" || fmt == u"SYYYY" || fmt == u"YYY" || fmt == u"YY" || fmt == u"Y"
        || fmt == u"RRRR" || fmt == u"RR")
        return valto::DateTime::fromDate(QDate(d.year(), 1, 1)).days();
    if (fmt == u"HH" || fmt == u"HH12" || fmt == u"HH24")
        return fromDateTime(QDateTime(d, QTime(dt.time().hour(), 0)));
    if (fmt == u"MI")
        return fromDateTime(QDateTime(d, QTime(dt.time().hour(), dt.time().minute())));
    return std::nullopt;
}

// Walks the format once, copying punctuation and quoted text and replacing elements. A letter or
// digit that starts no known element, or a quote left open, refuses the whole format.
std::optional<QString> formatDate(double days, const QString& fmt)
{
    const QDateTime dt = toDateTime(days);
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    bool fm = false;
    // Reads fm at each call, so an FM in mid-format affects only what follows it. 5 March 2024 is
    // 05/03/2024 under DD/MM/YYYY and 5/3/2024 under FMDD/MM/YYYY.
    auto pad = [&](int v, int w) { return fm ? QString::number(v) : QString::number(v).rightJustified(w, u'0'); };
    for (int i = 0; i < fmt.size();) {
        const QChar c = fmt[i];
        if (c == u'"') {
            const int end = fmt.indexOf(u'"', i + 1);
            if (end < 0)
                return std::nullopt;
            out += fmt.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (fmt.mid(i, 2).compare(QLatin1String("FM"), Qt::CaseInsensitive) == 0) {
            fm = !fm;
            i += 2;
            continue;
        }
        const QString e = dateElementAt(fmt, i);
        if (e.isEmpty()) {
            if (c.isLetterOrNumber())
                return std::nullopt;
            out += c;
            ++i;
            continue;
        }
        i += int(e.size());
        // Two-digit years keep their leading zero even under FM, unlike the other elements.
        if (e == u"YYYY" || e == u"RRRR")
            out += pad(d.year(), 4);
        else if (e == u"YY" || e == u"RR")
            out += QString::number(d.year() % 100).rightJustified(2, u'0');
        else if (e == u"MM")
            out += pad(d.month(), 2);
        else if (e == u"DD")
            out += pad(d.day(), 2);
        else if (e == u"HH24")
            out += pad(t.hour(), 2);
        else if (e == u"HH" || e == u"HH12")
            out += pad(t.hour() % 12 == 0 ? 12 : t.hour() % 12, 2);
        else if (e == u"MI")
            out += pad(t.minute(), 2);
        else if (e == u"SS")
            out += pad(t.second(), 2);
    }
    return out;
}

// Moves through format and text together, i in the format and p in the text. Elements the text
// doesn't reach keep their starting values, so '05/03/2024' under DD/MM/YYYY HH24:MI is midnight
// of that day.
std::optional<double> parseDate(const QString& text, const QString& fmt)
{
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int p = 0;
    // Takes up to maxDigits digits after optional spaces, so '5/3/2024' reads as well as
    // '05/03/2024'. No digit at all is a failure.
    auto number = [&](int maxDigits, int& v) {
        while (p < text.size() && text[p].isSpace())
            ++p;
        int start = p;
        while (p < text.size() && p - start < maxDigits && text[p].isDigit())
            ++p;
        if (p == start)
            return false;
        v = text.mid(start, p - start).toInt();
        return true;
    };
    for (int i = 0; i < fmt.size();) {
        if (fmt.mid(i, 2).compare(QLatin1String("FM"), Qt::CaseInsensitive) == 0) {
            i += 2;
            continue;
        }
        const QString e = dateElementAt(fmt, i);
        if (e.isEmpty()) {
            if (fmt[i].isLetterOrNumber())
                return std::nullopt;
            if (p >= text.size())
                break;   // trailing parts of the format may be left out
            // Any one non-digit matches any separator, and a digit is left for the next element:
            // '20240305' reads under YYYY-MM-DD.
            if (!text[p].isDigit())
                ++p;
            ++i;
            continue;
        }
        i += int(e.size());
        if (p >= text.size())
            break;
        bool ok = true;
        if (e == u"YYYY" || e == u"RRRR")
            ok = number(4, year);
        else if (e == u"YY" || e == u"RR") {
            // The century pivots at 50: 49 becomes 2049 and 50 becomes 1950.
            ok = number(2, year);
            year += year < 50 ? 2000 : 1900;
        } else if (e == u"MM")
            ok = number(2, month);
        else if (e == u"DD")
            ok = number(2, day);
        else if (e.startsWith(u"HH"))
            ok = number(2, hour);
        else if (e == u"MI")
            ok = number(2, minute);
        else if (e == u"SS")
            ok = number(2, second);
        if (!ok)
            return std::nullopt;
    }
    while (p < text.size() && text[p].isSpace())
        ++p;
    const QDate d(year, month, day);
    const QTime t(hour, minute, second);
    // Leftover text is refused, as are impossible values such as 31 February, which number() lets
    // through.
    if (p != text.size() || !d.isValid() || !t.isValid())
        return std::nullopt;
    return fromDateTime(QDateTime(d, t));
}

bool isNumberFormat(const QString& fmt)
{
    QString f = fmt;
    if (f.startsWith(QLatin1String("FM"), Qt::CaseInsensitive))
        f.remove(0, 2);
    if (f.isEmpty())
        return false;
    for (QChar c : f)
        if (!QStringLiteral("09.,DGdg$").contains(c))
            return false;
    return true;
}

// Splits the format at its decimal point, fills the integer slots from the right, then adds
// fraction, dollar sign, sign and padding in that order. 1234.5 under 9,999.00 gives ' 1,234.50'.
QString formatNumber(double value, const QString& fmtIn)
{
    QString fmt = fmtIn;
    bool fm = false;
    if (fmt.startsWith(QLatin1String("FM"), Qt::CaseInsensitive)) {
        fm = true;
        fmt.remove(0, 2);
    }
    bool dollar = false;
    if (fmt.contains(u'$')) {
        dollar = true;
        fmt.remove(u'$');
    }
    fmt.replace(u'D', u'.').replace(u'd', u'.').replace(u'G', u',').replace(u'g', u',');
    const int point = int(fmt.indexOf(u'.'));
    const QString intPat = point < 0 ? fmt : fmt.left(point);
    const QString fracPat = point < 0 ? QString() : fmt.mid(point + 1);
    const int fracDigits = int(fracPat.count(u'0') + fracPat.count(u'9'));

    const bool negative = value < 0;
    const QString digits = QString::number(std::fabs(value), 'f', fracDigits);
    const int dot = int(digits.indexOf(u'.'));
    QString intDigits = dot < 0 ? digits : digits.left(dot);
    const QString fracText = dot < 0 ? QString() : digits.mid(dot + 1);
    // A lone zero is dropped so that only a 0 slot can show it: 0.5 is '.50' under FM9.99 and
    // '0.50' under FM0.99.
    if (intDigits == u"0")
        intDigits.clear();

    // Checked after rounding, which can add a digit: 999.6 under 999 rounds to 1000 and comes out
    // as '####'.
    const int digitSlots = int(intPat.count(u'0') + intPat.count(u'9'));
    if (intDigits.size() > digitSlots)
        return QString(fmtIn.size() + 1 - (fm ? 2 : 0), u'#');
    const int firstZero = int(intPat.indexOf(u'0'));

    // Integer part, right to left.
    QString body;
    int di = int(intDigits.size()) - 1;
    for (int i = int(intPat.size()) - 1; i >= 0; --i) {
        const QChar pc = intPat[i];
        if (pc == u'0' || pc == u'9') {
            // Once the digits run out, slots from the leftmost 0 onwards are still filled: 5 gives
            // 0005 under 0999 but a bare 5 under 990.
            if (di >= 0)
                body.prepend(intDigits[di--]);
            else if (firstZero >= 0 && i >= firstZero)
                body.prepend(u'0');
            else
                break;
        } else if (pc == u',') {
            // A separator appears only with something to its left: 5 is '0,005' under 0,000 but
            // has no comma under 9,999.
            if (di >= 0 || (firstZero >= 0 && i > firstZero))
                body.prepend(u',');
            else
                break;
        }
    }
    // Zero under a format of 9s alone, such as 999, would otherwise print no digit.
    if (body.isEmpty() && fracPat.isEmpty())
        body = QStringLiteral("0");
    if (point >= 0) {
        body += u'.';
        body += fracText;
    }
    if (dollar)
        body.prepend(u'$');
    if (negative)
        body.prepend(u'-');
    else if (!fm)
        body.prepend(u' ');
    // The extra column is the sign's place, so results of one format line up: under 999, 5 gives '
    // 5' and -5 gives '  -5'.
    if (!fm) {
        const int width = int(fmtIn.size()) + 1;
        if (body.size() < width)
            body = body.rightJustified(width, u' ');
    }
    return body;
}

} // namespace valto::db::oracle
