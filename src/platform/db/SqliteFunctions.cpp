// SQL functions that give SQLite the behaviour of the Oracle built-ins the module's SQL uses.
// Oracle reads an empty text as NULL, so every text result that comes out empty is NULL here.
#include "platform/db/SqliteDriver.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/db/ParamLines.h"

#include <QDateTime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sqlite3.h>

namespace valto::db::sqlite {

namespace {

bool isNullArg(sqlite3_value* v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_NULL || (t == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

// Oracle's strict functions: any NULL argument (or '') makes the result NULL.
bool nullOnAnyNullArg(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i) {
        if (isNullArg(argv[i])) {
            sqlite3_result_null(ctx);
            return true;
        }
    }
    return false;
}

bool isNumeric(sqlite3_value* v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

QString rawText(sqlite3_value* v)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(t, sqlite3_value_bytes(v));
}

// Oracle's canonical number text: no trailing zeros, no leading zero before the point.
QString numberText(double d)
{
    if (std::isnan(d) || std::isinf(d))
        return QString::number(d);
    if (d == std::trunc(d) && std::fabs(d) < 1e18)
        return QString::number(qint64(d));
    QString s = QString::number(d, 'g', 15);
    if (s.contains(u'e'))
        s = QString::number(d, 'f', 15);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    if (s.startsWith(QStringLiteral("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QStringLiteral("-0.")))
        s.remove(1, 1);
    return s;
}

QString valueText(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return QString();
    case SQLITE_INTEGER:
        return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return numberText(sqlite3_value_double(v));
    case SQLITE_BLOB:
        return QString::fromLatin1(
            QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)).toHex().toUpper());
    default:
        return rawText(v);
    }
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray b = s.toUtf8();
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void resultValue(sqlite3_context* ctx, sqlite3_value* v)
{
    if (isNullArg(v))
        sqlite3_result_null(ctx);
    else
        sqlite3_result_value(ctx, v);
}

void resultError(sqlite3_context* ctx, const QString& msg)
{
    const QByteArray b = msg.toUtf8();
    sqlite3_result_error(ctx, b.constData(), int(b.size()));
}

const QString kInvalidNumber = QStringLiteral("ORA-01722: invalid number");

bool toNumber(sqlite3_value* v, double& out)
{
    if (isNumeric(v)) {
        out = sqlite3_value_double(v);
        return true;
    }
    bool ok = false;
    out = rawText(v).trimmed().toDouble(&ok);
    // Oracle's NUMBER has no NaN or infinity to read such a text as.
    return ok && std::isfinite(out);
}

// Oracle compares a text with a number by converting the text.
bool oracleEqual(sqlite3_value* a, sqlite3_value* b)
{
    const bool na = isNullArg(a), nb = isNullArg(b);
    if (na || nb)
        return na && nb;
    const bool numA = isNumeric(a), numB = isNumeric(b);
    if (numA && numB) {
        if (sqlite3_value_type(a) == SQLITE_INTEGER && sqlite3_value_type(b) == SQLITE_INTEGER)
            return sqlite3_value_int64(a) == sqlite3_value_int64(b);
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    }
    if (numA != numB) {
        double x = 0, y = 0;
        return toNumber(a, x) && toNumber(b, y) && x == y;
    }
    return sqlite3_value_bytes(a) == sqlite3_value_bytes(b)
           && memcmp(sqlite3_value_blob(a), sqlite3_value_blob(b), size_t(sqlite3_value_bytes(a))) == 0;
}

void fnDecode(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc < 3) {
        resultError(ctx, QStringLiteral("ORA-00938: not enough arguments for function"));
        return;
    }
    int i = 1;
    for (; i + 1 < argc; i += 2) {
        if (oracleEqual(argv[0], argv[i])) {
            resultValue(ctx, argv[i + 1]);
            return;
        }
    }
    if (i < argc)
        resultValue(ctx, argv[i]);
    else
        sqlite3_result_null(ctx);
}

void fnNvl(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    resultValue(ctx, isNullArg(argv[0]) ? argv[1] : argv[0]);
}

void fnNvl2(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    resultValue(ctx, isNullArg(argv[0]) ? argv[2] : argv[1]);
}

void fnConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    QString s;
    for (int i = 0; i < argc; ++i)
        s += valueText(argv[i]);
    resultText(ctx, s);
}

void fnDiv(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNullArg(argv[0]) || isNullArg(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    double a = 0, b = 0;
    if (!toNumber(argv[0], a) || !toNumber(argv[1], b)) {
        resultError(ctx, kInvalidNumber);
        return;
    }
    if (b == 0) {
        resultError(ctx, QStringLiteral("ORA-01476: divisor is equal to zero"));
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        const qint64 x = sqlite3_value_int64(argv[0]), y = sqlite3_value_int64(argv[1]);
        if (y != -1 && x % y == 0) {
            sqlite3_result_int64(ctx, x / y);
            return;
        }
    }
    sqlite3_result_double(ctx, a / b);
}

// Oracle converts text operands of arithmetic and refuses text that is no number; SQLite
// would read 'a' as 0. Integers stay integers while they fit.
struct Operand {
    bool integer = false;
    qint64 i = 0;
    double d = 0;
};

bool toOperand(sqlite3_value* v, Operand& out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        out.integer = true;
        out.i = sqlite3_value_int64(v);
        out.d = double(out.i);
        return true;
    case SQLITE_FLOAT:
        out.d = sqlite3_value_double(v);
        return true;
    default: {
        const QString t = rawText(v).trimmed();
        bool ok = false;
        out.i = t.toLongLong(&ok);
        if (ok) {
            out.integer = true;
            out.d = double(out.i);
            return true;
        }
        out.d = t.toDouble(&ok);
        return ok && std::isfinite(out.d);
    }
    }
}

// A double carries 15 significant decimal digits faithfully; rounding each sum, difference and
// product to them gives decimal operands their decimal answer (0.1 + 0.2 is 0.3), as Oracle's
// decimal NUMBER does.
double decimalResult(double r)
{
    if (!std::isfinite(r) || r == 0)
        return r;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", r);
    return std::strtod(buf, nullptr);
}

template<char Op>
void fnArithmetic(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNullArg(argv[0]) || isNullArg(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    Operand a, b;
    if (!toOperand(argv[0], a) || !toOperand(argv[1], b)) {
        resultError(ctx, kInvalidNumber);
        return;
    }
    if (a.integer && b.integer) {
        qint64 r = 0;
        const bool overflow = Op == '+'   ? __builtin_add_overflow(a.i, b.i, &r)
                              : Op == '-' ? __builtin_sub_overflow(a.i, b.i, &r)
                                          : __builtin_mul_overflow(a.i, b.i, &r);
        if (!overflow) {
            sqlite3_result_int64(ctx, r);
            return;
        }
    }
    sqlite3_result_double(ctx, decimalResult(Op == '+' ? a.d + b.d : Op == '-' ? a.d - b.d : a.d * b.d));
}

void fnNegate(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNullArg(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    Operand a;
    if (!toOperand(argv[0], a)) {
        resultError(ctx, kInvalidNumber);
        return;
    }
    if (a.integer && a.i != std::numeric_limits<qint64>::min())
        sqlite3_result_int64(ctx, -a.i);
    else
        sqlite3_result_double(ctx, -a.d);
}

// ---- dates ------------------------------------------------------------------------------

QDateTime toDateTime(double days)
{
    return valto::DateTime(days).toQDateTime();
}

double fromDateTime(const QDateTime& dt)
{
    return valto::DateTime::fromQDateTime(dt).days();
}

bool truncDate(double days, const QString& fmtIn, double& out)
{
    const QString fmt = fmtIn.trimmed().toUpper();
    const QDateTime dt = toDateTime(days);
    const QDate d = dt.date();
    if (fmt == u"DD" || fmt == u"DDD" || fmt == u"J" || fmt == u"D" || fmt == u"DAY") {
        out = std::floor(days);
    } else if (fmt == u"MM" || fmt == u"MON" || fmt == u"MONTH" || fmt == u"RM") {
        out = valto::DateTime::fromDate(QDate(d.year(), d.month(), 1)).days();
    } else if (fmt == u"Q") {
        out = valto::DateTime::fromDate(QDate(d.year(), (d.month() - 1) / 3 * 3 + 1, 1)).days();
    } else if (fmt == u"YYYY" || fmt == u"YEAR" || fmt == u"SYYYY" || fmt == u"YYY" || fmt == u"YY"
               || fmt == u"Y" || fmt == u"RRRR" || fmt == u"RR") {
        out = valto::DateTime::fromDate(QDate(d.year(), 1, 1)).days();
    } else if (fmt == u"HH" || fmt == u"HH12" || fmt == u"HH24") {
        out = fromDateTime(QDateTime(d, QTime(dt.time().hour(), 0)));
    } else if (fmt == u"MI") {
        out = fromDateTime(QDateTime(d, QTime(dt.time().hour(), dt.time().minute())));
    } else {
        return false;
    }
    return true;
}

void fnTrunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNullArg(argv[0]) || (argc > 1 && isNullArg(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && (argc == 1 || isNumeric(argv[1]))) {
        if (argc == 1 || sqlite3_value_int64(argv[1]) >= 0) {
            sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
            return;
        }
    }
    double x = 0;
    if (!toNumber(argv[0], x)) {
        resultError(ctx, kInvalidNumber);
        return;
    }
    if (argc == 1) {
        sqlite3_result_double(ctx, std::trunc(x));
        return;
    }
    if (isNumeric(argv[1])) {
        const double p = std::pow(10.0, double(sqlite3_value_int64(argv[1])));
        sqlite3_result_double(ctx, std::trunc(x * p) / p);
        return;
    }
    double out = 0;
    if (!truncDate(x, rawText(argv[1]), out)) {
        resultError(ctx, QStringLiteral("ORA-01821: date format not recognized"));
        return;
    }
    sqlite3_result_double(ctx, out);
}

struct DateElement {
    const char* name;
    int width;
};

// Reads one element of a date format at position i; returns its canonical name or empty.
QString dateElementAt(const QString& fmt, int i)
{
    static const char* const names[] = {"YYYY", "RRRR", "HH24", "HH12", "YY", "RR", "MM", "DD", "HH", "MI", "SS"};
    for (const char* n : names) {
        const QLatin1String name(n);
        if (fmt.mid(i, name.size()).compare(name, Qt::CaseInsensitive) == 0)
            return QString(name);
    }
    return QString();
}

bool formatDate(double days, const QString& fmt, QString& out, QString& error)
{
    const QDateTime dt = toDateTime(days);
    const QDate d = dt.date();
    const QTime t = dt.time();
    bool fm = false;
    auto pad = [&](int v, int w) { return fm ? QString::number(v) : QString::number(v).rightJustified(w, u'0'); };
    for (int i = 0; i < fmt.size();) {
        const QChar c = fmt[i];
        if (c == u'"') {
            const int end = fmt.indexOf(u'"', i + 1);
            if (end < 0) {
                error = QStringLiteral("ORA-01821: date format not recognized");
                return false;
            }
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
            if (c.isLetterOrNumber()) {
                error = QStringLiteral("ORA-01821: date format not recognized");
                return false;
            }
            out += c;
            ++i;
            continue;
        }
        i += int(e.size());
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
    return true;
}

bool parseDate(const QString& text, const QString& fmt, double& out)
{
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int p = 0;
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
                return false;
            if (p >= text.size())
                break;   // trailing parts of the format may be left out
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
            return false;
    }
    while (p < text.size() && text[p].isSpace())
        ++p;
    const QDate d(year, month, day);
    const QTime t(hour, minute, second);
    if (p != text.size() || !d.isValid() || !t.isValid())
        return false;
    out = fromDateTime(QDateTime(d, t));
    return true;
}

// ---- numbers ----------------------------------------------------------------------------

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

// to_char(n, '990.00')-style formats: 0 forces a digit, 9 shows one if present; Oracle keeps
// one leading position for the sign unless FM is given; too many digits give '#'s.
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
    if (intDigits == u"0")
        intDigits.clear();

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
            if (di >= 0)
                body.prepend(intDigits[di--]);
            else if (firstZero >= 0 && i >= firstZero)
                body.prepend(u'0');
            else
                break;
        } else if (pc == u',') {
            if (di >= 0 || (firstZero >= 0 && i > firstZero))
                body.prepend(u',');
            else
                break;
        }
    }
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
    if (!fm) {
        const int width = int(fmtIn.size()) + 1;
        if (body.size() < width)
            body = body.rightJustified(width, u' ');
    }
    return body;
}

void fnToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNullArg(argv[0]) || (argc > 1 && isNullArg(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    if (argc == 1) {
        resultText(ctx, valueText(argv[0]));
        return;
    }
    const QString fmt = rawText(argv[1]);
    double x = 0;
    if (!toNumber(argv[0], x)) {
        resultError(ctx, kInvalidNumber);
        return;
    }
    if (isNumberFormat(fmt)) {
        resultText(ctx, formatNumber(x, fmt));
        return;
    }
    QString out, error;
    if (!formatDate(x, fmt, out, error)) {
        resultError(ctx, error);
        return;
    }
    resultText(ctx, out);
}

void fnToNumber(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNullArg(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (isNumeric(argv[0])) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    double x = 0;
    if (!toNumber(argv[0], x)) {
        resultError(ctx, kInvalidNumber);
        return;
    }
    if (x == std::trunc(x) && std::fabs(x) < 1e18)
        sqlite3_result_int64(ctx, qint64(x));
    else
        sqlite3_result_double(ctx, x);
}

void fnToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNullArg(argv[0]) || (argc > 1 && isNullArg(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    if (isNumeric(argv[0])) {
        sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
        return;
    }
    const QString fmt = argc > 1 ? rawText(argv[1]) : QStringLiteral("DD/MM/YYYY HH24:MI:SS");
    double out = 0;
    if (!parseDate(rawText(argv[0]).trimmed(), fmt, out)) {
        resultError(ctx, QStringLiteral("ORA-01858: a non-numeric character was found where a numeric was expected"));
        return;
    }
    sqlite3_result_double(ctx, out);
}

void fnAddMonths(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNullArg(argv[0]) || isNullArg(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    double x = 0;
    if (!toNumber(argv[0], x)) {
        resultError(ctx, kInvalidNumber);
        return;
    }
    const QDateTime dt = toDateTime(x);
    const QDate d = dt.date();
    QDate r = d.addMonths(int(sqlite3_value_int64(argv[1])));
    if (d.day() == d.daysInMonth())   // Oracle keeps month ends at month ends
        r = QDate(r.year(), r.month(), r.daysInMonth());
    sqlite3_result_double(ctx, fromDateTime(QDateTime(r, dt.time())));
}

void fnLastDay(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    double x = 0;
    if (isNullArg(argv[0]) || !toNumber(argv[0], x)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QDateTime dt = toDateTime(x);
    const QDate d = dt.date();
    sqlite3_result_double(ctx, fromDateTime(QDateTime(QDate(d.year(), d.month(), d.daysInMonth()), dt.time())));
}

// ---- text -------------------------------------------------------------------------------

void fnSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (nullOnAnyNullArg(ctx, argc, argv))
        return;
    const QString s = valueText(argv[0]);
    double startD = 0;
    if (!toNumber(argv[1], startD)) {
        resultError(ctx, kInvalidNumber);
        return;
    }
    qint64 start = qint64(std::trunc(startD));
    const qint64 len = s.size();
    if (start == 0)
        start = 1;
    if (start < 0)
        start = len + start + 1;
    if (start < 1 || start > len) {
        sqlite3_result_null(ctx);
        return;
    }
    qint64 count = len - start + 1;
    if (argc > 2) {
        double c = 0;
        if (!toNumber(argv[2], c)) {
            resultError(ctx, kInvalidNumber);
            return;
        }
        if (c < 1) {
            sqlite3_result_null(ctx);
            return;
        }
        count = std::min<qint64>(count, qint64(std::trunc(c)));
    }
    resultText(ctx, s.mid(start - 1, count));
}

void fnUpper(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNullArg(argv[0]))
        sqlite3_result_null(ctx);
    else
        resultText(ctx, valueText(argv[0]).toUpper());
}

void fnLower(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNullArg(argv[0]))
        sqlite3_result_null(ctx);
    else
        resultText(ctx, valueText(argv[0]).toLower());
}

template<bool Left>
void fnPad(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (nullOnAnyNullArg(ctx, argc, argv))
        return;
    const QString s = valueText(argv[0]);
    const qint64 n = sqlite3_value_int64(argv[1]);
    const QString padding = argc > 2 ? valueText(argv[2]) : QStringLiteral(" ");
    if (n <= 0) {
        sqlite3_result_null(ctx);
        return;
    }
    if (s.size() >= n) {
        resultText(ctx, s.left(n));
        return;
    }
    QString fill;
    while (fill.size() < n - s.size())
        fill += padding;
    fill.truncate(n - s.size());
    resultText(ctx, Left ? fill + s : s + fill);
}

void fnMod(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNullArg(argv[0]) || isNullArg(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        const qint64 a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
        sqlite3_result_int64(ctx, b == 0 ? a : (b == -1 ? 0 : a % b));
        return;
    }
    double a = 0, b = 0;
    if (!toNumber(argv[0], a) || !toNumber(argv[1], b)) {
        resultError(ctx, kInvalidNumber);
        return;
    }
    sqlite3_result_double(ctx, b == 0 ? a : a - b * std::trunc(a / b));
}

template<bool Ceil>
void fnRound(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNullArg(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
        return;
    }
    double x = 0;
    if (!toNumber(argv[0], x)) {
        resultError(ctx, kInvalidNumber);
        return;
    }
    sqlite3_result_double(ctx, Ceil ? std::ceil(x) : std::floor(x));
}

template<bool Greatest>
void fnExtreme(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    int best = 0;
    if (nullOnAnyNullArg(ctx, argc, argv))
        return;
    const bool numeric = isNumeric(argv[0]);
    for (int i = 1; i < argc; ++i) {
        int cmp;
        if (numeric) {
            double a = 0, b = 0;
            if (!toNumber(argv[i], a)) {
                resultError(ctx, kInvalidNumber);
                return;
            }
            toNumber(argv[best], b);
            cmp = a < b ? -1 : (a > b ? 1 : 0);
        } else {
            cmp = valueText(argv[i]).compare(valueText(argv[best]));
        }
        if (Greatest ? cmp > 0 : cmp < 0)
            best = i;
    }
    sqlite3_result_value(ctx, argv[best]);
}

void fnSysdate(sqlite3_context* ctx, int, sqlite3_value**)
{
    // Oracle's DATE has whole seconds.
    const double now = valto::DateTime::now().days();
    sqlite3_result_double(ctx, std::round(now * 86400.0) / 86400.0);
}

void fnUser(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, *static_cast<const QString*>(sqlite3_user_data(ctx)));
}

void deleteString(void* p)
{
    delete static_cast<QString*>(p);
}

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);

void define(sqlite3* db, const char* name, int nArg, Fn fn, bool deterministic = true)
{
    const int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
    if (sqlite3_create_function_v2(db, name, nArg, flags, nullptr, fn, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
}

void exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
        sqlite3_free(err);
        throw EDatabaseError(msg);
    }
}

} // namespace

QString ConnectionInfo::param(const QString& name) const
{
    return paramLineValue(params, name);
}

void installDialect(sqlite3* db, const ConnectionInfo& info)
{
    define(db, "decode", -1, fnDecode);
    define(db, "nvl", 2, fnNvl);
    define(db, "nvl2", 3, fnNvl2);
    define(db, "ora_concat", -1, fnConcat);
    define(db, "ora_div", 2, fnDiv);
    define(db, "ora_add", 2, fnArithmetic<'+'>);
    define(db, "ora_sub", 2, fnArithmetic<'-'>);
    define(db, "ora_mul", 2, fnArithmetic<'*'>);
    define(db, "ora_neg", 1, fnNegate);
    define(db, "trunc", 1, fnTrunc);
    define(db, "trunc", 2, fnTrunc);
    define(db, "to_char", 1, fnToChar);
    define(db, "to_char", 2, fnToChar);
    define(db, "to_number", 1, fnToNumber);
    define(db, "to_date", 1, fnToDate);
    define(db, "to_date", 2, fnToDate);
    define(db, "add_months", 2, fnAddMonths);
    define(db, "last_day", 1, fnLastDay);
    define(db, "substr", 2, fnSubstr);
    define(db, "substr", 3, fnSubstr);
    define(db, "upper", 1, fnUpper);
    define(db, "lower", 1, fnLower);
    define(db, "lpad", 2, fnPad<true>);
    define(db, "lpad", 3, fnPad<true>);
    define(db, "rpad", 2, fnPad<false>);
    define(db, "rpad", 3, fnPad<false>);
    define(db, "mod", 2, fnMod);
    define(db, "floor", 1, fnRound<false>);
    define(db, "ceil", 1, fnRound<true>);
    define(db, "greatest", -1, fnExtreme<true>);
    define(db, "least", -1, fnExtreme<false>);
    define(db, "sysdate", 0, fnSysdate, false);
    auto* user = new QString(info.param(QStringLiteral("USER NAME")).toUpper());
    if (sqlite3_create_function_v2(db, "user", 0, SQLITE_UTF8, user, fnUser, nullptr, nullptr, deleteString)
        != SQLITE_OK)
        throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    exec(db, "PRAGMA case_sensitive_like = ON");
    // A double-quoted name is always an identifier, as on the server: an unknown column in
    // ORDER BY "X" must fail rather than sort by a string constant.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    exec(db, "CREATE TEMP VIEW IF NOT EXISTS dual AS SELECT 'X' AS dummy");
}

} // namespace valto::db::sqlite
