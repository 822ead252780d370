#include "platform/db/Field.h"

#include "platform/core/Exception.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace valto::db {

namespace {

// Module formats: ',' decimals, '.' thousands, dd/mm/yyyy dates.
QString floatText(double v)
{
    QString s = QString::number(v, 'g', 15);
    s.replace(u'.', u',');
    return s;
}

QString dateTimeText(double days)
{
    const QDateTime dt = valto::DateTime(days).toQDateTime();
    if (dt.time() == QTime(0, 0))
        return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
    return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

// Splits a format into sections at ';' outside quotes.
QStringList sections(const QString& format)
{
    QStringList out{QString()};
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            out << QString();
            continue;
        }
        out.back() += c;
    }
    return out;
}

// Number format in the "#,##0.00" style: 0 forces a digit, # shows one if present, ',' anywhere
// in the integer part groups thousands, text in quotes and other characters are kept.
QString formatFloat(double v, const QString& format)
{
    const QStringList sec = sections(format);
    QString pattern = sec.value(0);
    bool sign = v < 0;
    if (v < 0 && sec.size() > 1 && !sec[1].isEmpty()) {
        pattern = sec[1];
        sign = false;
    } else if (v == 0 && sec.size() > 2 && !sec[2].isEmpty()) {
        pattern = sec[2];
    }

    int intZeros = 0, fracZeros = 0, fracHashes = 0;
    bool thousands = false, point = false, anyDigit = false;
    QString prefix, suffix;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (anyDigit ? suffix : prefix) += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            anyDigit = true;
            suffix.clear();   // text between placeholders belongs to neither end
            if (point)
                (c == u'0' ? fracZeros : fracHashes)++;
            else if (c == u'0')
                ++intZeros;
        } else if (c == u'.') {
            point = true;
            anyDigit = true;
        } else if (c == u',') {
            thousands = true;
        } else {
            (anyDigit ? suffix : prefix) += c;
        }
    }
    if (!anyDigit)
        return prefix;

    const QString digits = QString::number(std::fabs(v), 'f', fracZeros + fracHashes);
    const qsizetype dot = digits.indexOf(u'.');
    QString intPart = dot < 0 ? digits : digits.left(dot);
    QString frac = dot < 0 ? QString() : digits.mid(dot + 1);
    while (frac.size() > fracZeros && frac.endsWith(u'0'))
        frac.chop(1);
    if (intPart == u"0" && intZeros == 0)
        intPart.clear();
    if (intPart.size() < intZeros)
        intPart = intPart.rightJustified(intZeros, u'0');
    if (thousands)
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, u'.');
    QString number = intPart;
    if (!frac.isEmpty())
        number += u',' + frac;
    const bool nonZero = std::any_of(number.begin(), number.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    if (sign && nonZero)
        number.prepend(u'-');
    return prefix + number + suffix;
}

// Date format in the "dd/mm/yyyy hh:nn:ss" style; "mm" right after an hour means minutes.
QString formatDateTime(double days, const QString& format)
{
    const QDateTime dt = valto::DateTime(days).toQDateTime();
    const QDate d = dt.date();
    const QTime t = dt.time();
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    QString out;
    bool afterHour = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        const QChar lc = c.toLower();
        if (c == u'"' || c == u'\'') {
            const qsizetype end = format.indexOf(c, i + 1);
            out += format.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        qsizetype n = 1;
        while (i + n < format.size() && format[i + n].toLower() == lc)
            ++n;
        auto num = [&](int value, bool two) { return two ? QString::number(value).rightJustified(2, u'0') : QString::number(value); };
        switch (lc.unicode()) {
        case 'y':
            out += n >= 3 ? QString::number(d.year()).rightJustified(4, u'0')
                          : QString::number(d.year() % 100).rightJustified(2, u'0');
            break;
        case 'm':
            if (afterHour && n <= 2)
                out += num(t.minute(), n == 2);
            else if (n >= 4)
                out += br.monthName(d.month(), QLocale::LongFormat);
            else if (n == 3)
                out += br.monthName(d.month(), QLocale::ShortFormat);
            else
                out += num(d.month(), n == 2);
            break;
        case 'd':
            if (n >= 4)
                out += br.dayName(d.dayOfWeek(), QLocale::LongFormat);
            else if (n == 3)
                out += br.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += num(d.day(), n == 2);
            break;
        case 'h':
            out += num(t.hour(), n >= 2);
            break;
        case 'n':
            out += num(t.minute(), n >= 2);
            break;
        case 's':
            out += num(t.second(), n >= 2);
            break;
        case 'z':
            out += n >= 3 ? QString::number(t.msec()).rightJustified(3, u'0') : QString::number(t.msec());
            break;
        case 'c':
            out += dateTimeText(days);
            break;
        default:
            out += format.mid(i, n);
            break;
        }
        if (lc == u'h')
            afterHour = true;
        else if (lc.isLetter())
            afterHour = false;
        i += n;
    }
    return out;
}

bool parseNumber(const QString& text, double& out)
{
    QString t = text.trimmed();
    bool ok = false;
    out = t.toDouble(&ok);
    if (!ok) {
        t.remove(u'.');
        t.replace(u',', u'.');
        out = t.toDouble(&ok);
    }
    return ok;
}

} // namespace

Field::Field(Query& query, int column, QString name, FieldType type)
    : m_query(&query), m_column(column), m_name(std::move(name)), m_type(type)
{
}

QString Field::displayLabel() const
{
    const auto* s = m_query->findSettings(m_name);
    return s && !s->label.isEmpty() ? s->label : m_name;
}

void Field::setDisplayLabel(const QString& label)
{
    m_query->settingsFor(m_name).label = label;
}

QString Field::displayFormat() const
{
    const auto* s = m_query->findSettings(m_name);
    return s ? s->format : QString();
}

void Field::setDisplayFormat(const QString& format)
{
    m_query->settingsFor(m_name).format = format;
}

QVariant Field::value() const
{
    return m_query->currentValue(m_column);
}

void Field::setValue(const QVariant& v)
{
    m_query->setEditValue(m_column, v);
}

bool Field::isNull() const
{
    return value().isNull();
}

QString Field::asString() const
{
    const QVariant v = value();
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
        return m_type == FieldType::DateTime ? dateTimeText(v.toDouble()) : floatText(v.toDouble());
    case QMetaType::LongLong:
        return m_type == FieldType::DateTime ? dateTimeText(double(v.toLongLong())) : QString::number(v.toLongLong());
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0.0;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)
        return v.toDouble();
    double d = 0;
    if (!parseNumber(v.toString(), d))
        throw EDatabaseError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
    return d;
}

qint64 Field::asInteger() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::LongLong)
        return v.toLongLong();
    if (v.typeId() == QMetaType::Double)
        return std::llround(v.toDouble());
    double d = 0;
    if (!parseNumber(v.toString(), d))
        throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
    return std::llround(d);
}

valto::DateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (v.isNull())
        return valto::DateTime();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)
        return valto::DateTime(v.toDouble());
    const QString t = v.toString().trimmed();
    for (const char* f : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "yyyy-MM-dd HH:mm:ss",
                          "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid())
            return valto::DateTime::fromQDateTime(dt);
    }
    throw EDatabaseError(QStringLiteral("'%1' is not a valid date and time").arg(t));
}

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    if (v.isNull())
        return QByteArray();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return asString().toUtf8();
}

QString Field::displayText() const
{
    return formatValue(value());
}

QString Field::formatValue(const QVariant& v) const
{
    if (v.isNull())
        return QString();
    const QString format = displayFormat();
    const bool numeric = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong;
    if (m_type == FieldType::DateTime && numeric)
        return format.isEmpty() ? dateTimeText(v.toDouble()) : formatDateTime(v.toDouble(), format);
    if (numeric && !format.isEmpty())
        return formatFloat(v.toDouble(), format);
    if (v.typeId() == QMetaType::Double)
        return floatText(v.toDouble());
    if (v.typeId() == QMetaType::LongLong)
        return QString::number(v.toLongLong());
    if (v.typeId() == QMetaType::QByteArray)
        return QStringLiteral("(BLOB)");
    return v.toString();
}

} // namespace valto::db
