#include "platform/report/Format.h"

#include "platform/core/DateTime.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace valto::report {

namespace {

int runLength(const QString& f, int i)
{
    const QChar c = f.at(i).toLower();
    int n = 1;
    while (i + n < f.size() && f.at(i + n).toLower() == c)
        ++n;
    return n;
}

QString pad(int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); }

struct NumberSection {
    QString prefix, suffix;
    int minInt = 0;     // count of '0' before the point
    int minFrac = 0;    // '0' after the point
    int maxFrac = 0;    // '0' and '#' after the point
    bool grouping = false;
    bool hasDigits = false;
};

NumberSection parseSection(const QString& s)
{
    NumberSection sec;
    bool inNumber = false, afterPoint = false, numberDone = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = s.indexOf(c, i + 1);
            const QString lit = s.mid(i + 1, end < 0 ? -1 : end - i - 1);
            (inNumber || numberDone ? sec.suffix : sec.prefix) += lit;
            if (inNumber) { inNumber = false; numberDone = true; }
            i = end < 0 ? s.size() : end;
            continue;
        }
        const bool numberChar = c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',')
            || (c == QLatin1Char('.') && !afterPoint);
        if (numberChar && !numberDone) {
            inNumber = true;
            if (c == QLatin1Char(',')) {
                if (!afterPoint) sec.grouping = true;
            } else if (c == QLatin1Char('.')) {
                afterPoint = true;
            } else {
                sec.hasDigits = true;
                if (afterPoint) {
                    ++sec.maxFrac;
                    if (c == QLatin1Char('0')) sec.minFrac = sec.maxFrac;
                } else if (c == QLatin1Char('0')) {
                    ++sec.minInt;
                }
            }
            continue;
        }
        if (inNumber) { inNumber = false; numberDone = true; }
        (numberDone ? sec.suffix : sec.prefix) += c;
    }
    return sec;
}

QString groupDigits(const QString& digits, QChar sep)
{
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += digits.at(i);
    }
    return out;
}

} // namespace

QString formatDateTime(const QDateTime& value, const QString& f)
{
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    bool lastWasHour = false;
    for (int i = 0; i < f.size();) {
        const QChar c = f.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = f.indexOf(c, i + 1);
            out += f.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? f.size() : end + 1;
            continue;
        }
        const int n = runLength(f, i);
        if (lc == QLatin1Char('d')) {
            out += n >= 2 ? pad(d.day(), 2) : QString::number(d.day());
            lastWasHour = false;
        } else if (lc == QLatin1Char('y')) {
            out += n <= 2 ? pad(d.year() % 100, 2) : pad(d.year(), 4);
            lastWasHour = false;
        } else if (lc == QLatin1Char('m') || lc == QLatin1Char('n')) {
            const bool minutes = lc == QLatin1Char('n') || lastWasHour;
            const int v = minutes ? t.minute() : d.month();
            out += n >= 2 ? pad(v, 2) : QString::number(v);
            lastWasHour = false;
        } else if (lc == QLatin1Char('h')) {
            out += n >= 2 ? pad(t.hour(), 2) : QString::number(t.hour());
            lastWasHour = true;
        } else if (lc == QLatin1Char('s')) {
            out += n >= 2 ? pad(t.second(), 2) : QString::number(t.second());
            lastWasHour = false;
        } else {
            out += f.mid(i, n);
            // A separator keeps "hh:mm" meaning minutes.
            i += n;
            continue;
        }
        i += n;
    }
    return out;
}

QString formatNumber(double value, const QString& format, const FormatSettings& st)
{
    if (!std::isfinite(value))
        return QString::number(value);
    const QStringList sections = format.split(QLatin1Char(';'));
    int which = 0;
    if (value < 0 && sections.size() >= 2)
        which = 1;
    else if (value == 0 && sections.size() >= 3)
        which = 2;
    const NumberSection sec = parseSection(sections.at(which));
    if (!sec.hasDigits)
        return sec.prefix + sec.suffix;

    const bool negative = value < 0 && which == 0;
    const double a = std::fabs(value);
    QString fixed = QString::number(a, 'f', sec.maxFrac);
    QString intPart = fixed.section(QLatin1Char('.'), 0, 0);
    QString frac = fixed.section(QLatin1Char('.'), 1);
    while (frac.size() > sec.minFrac && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (intPart == QLatin1String("0") && sec.minInt == 0)
        intPart.clear();
    while (intPart.size() < sec.minInt)
        intPart.prepend(QLatin1Char('0'));
    if (sec.grouping)
        intPart = groupDigits(intPart, st.thousandSeparator);
    QString num = intPart;
    if (!frac.isEmpty())
        num += st.decimalSeparator + frac;
    if (num.isEmpty())
        num = QStringLiteral("0");
    // Runs for every formatted cell: a plain scan, no pattern.
    const bool allZero = std::none_of(num.cbegin(), num.cend(),
                                      [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); });
    return (negative && !allZero ? QStringLiteral("-") : QString()) + sec.prefix + num + sec.suffix;
}

QString formatValue(const QVariant& value, FieldType type, const QString& format, const FormatSettings& st)
{
    if (!value.isValid() || value.isNull())
        return {};
    const int meta = value.metaType().id();
    const bool isDateValue = meta == QMetaType::QDateTime || meta == QMetaType::QDate;
    if (type == FieldType::DateTime || isDateValue) {
        QDateTime dt;
        if (meta == QMetaType::QDateTime)
            dt = value.toDateTime();
        else if (meta == QMetaType::QDate)
            dt = value.toDate().startOfDay();
        else if (meta == QMetaType::QString)
            return value.toString();
        else
            dt = DateTime(value.toDouble()).toQDateTime();
        if (!format.isEmpty())
            return formatDateTime(dt, format);
        QString f = st.shortDateFormat;
        if (dt.time() != QTime(0, 0))
            f += QLatin1Char(' ') + st.shortTimeFormat;
        return formatDateTime(dt, f);
    }
    const bool numeric = meta == QMetaType::Double || meta == QMetaType::Float || meta == QMetaType::Int
        || meta == QMetaType::LongLong || meta == QMetaType::UInt || meta == QMetaType::ULongLong;
    if (numeric || type == FieldType::Float || type == FieldType::Integer) {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            return value.toString();
        if (!format.isEmpty())
            return formatNumber(d, format, st);
        if (meta == QMetaType::Int || meta == QMetaType::LongLong || meta == QMetaType::UInt
            || meta == QMetaType::ULongLong)
            return value.toString();
        QString s = QString::number(d, 'g', 15);
        s.replace(QLatin1Char('.'), st.decimalSeparator);
        return s;
    }
    return value.toString();
}

} // namespace valto::report
