// SQL functions that give SQLite the behaviour of the Oracle built-ins the module's SQL uses.
// Oracle reads an empty text as NULL, so every text result that comes out empty is NULL here.
#include "platform/db/SqliteDriver.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/db/LetterCase.h"
#include "platform/db/OracleFormats.h"
#include "platform/db/ParamLines.h"
#include "platform/db/Sqlite.h"

#include <QDateTime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <sqlite3.h>

namespace valto::db::sqlite {

namespace {

// NULL for Oracle's purposes is SQL NULL or a text of zero bytes; an empty blob does not count.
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
    // sqlite3_value_text() comes first because it may convert the value; the byte count asked for
    // afterwards belongs to the UTF-8 text.
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(t, sqlite3_value_bytes(v));
}

// Oracle's canonical number text: no trailing zeros, no leading zero before the point.
QString numberText(double d)
{
    if (std::isnan(d) || std::isinf(d))
        return QString::number(d);
    // Whole numbers print through qint64, so 5.0 gives 5. The limit of 1e18 keeps the cast inside
    // the 64-bit range.
    if (d == std::trunc(d) && std::fabs(d) < 1e18)
        return QString::number(qint64(d));
    QString s = QString::number(d, 'g', 15);
    // Small values come out with an exponent and are printed again in full: 0.00001 gives 1e-05,
    // then 0.000010000000000, and after trimming .00001.
    if (s.contains(u'e'))
        s = QString::number(d, 'f', 15);
    // Zeros are cut only behind a decimal point; 123456789012349.9 rounds to 123456789012350,
    // whose last zero is a real digit.
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    // 0.5 becomes .5 and -0.5 becomes -.5.
    if (s.startsWith(QStringLiteral("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QStringLiteral("-0.")))
        s.remove(1, 1);
    return s;
}

// Text form of an argument of whatever type: NULL gives an empty string, a blob its bytes as
// upper-case hex, so the bytes 0A FF read 0AFF.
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
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because b is gone when this
    // returns.
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void resultValue(sqlite3_context* ctx, sqlite3_value* v)
{
    if (isNullArg(v))
        sqlite3_result_null(ctx);
    else
        sqlite3_result_value(ctx, v);
}

// The ORA number at the start of msg is what errorCode() in Sqlite.cpp later reads as the error's
// code: ORA-01722 reaches the caller as 1722.
void resultError(sqlite3_context* ctx, const QString& msg)
{
    const QByteArray b = msg.toUtf8();
    sqlite3_result_error(ctx, b.constData(), int(b.size()));
}

const QString kInvalidNumber = QStringLiteral("ORA-01722: invalid number");

// Callers test for NULL beforehand, since an empty text merely counts as unreadable here. Blanks
// around the number are accepted: ' 12 ' reads as 12.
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

// An argument read by `read` as Oracle reads a number. NULL (or '') gives NULL and text that is
// no number the invalid-number error; nullopt once that result is set.
template<typename T>
std::optional<T> numericArg(sqlite3_context* ctx, sqlite3_value* v, bool (*read)(sqlite3_value*, T&))
{
    if (isNullArg(v)) {
        sqlite3_result_null(ctx);
        return std::nullopt;
    }
    T x{};
    if (!read(v, x)) {
        resultError(ctx, kInvalidNumber);
        return std::nullopt;
    }
    return x;
}

std::optional<double> numberArg(sqlite3_context* ctx, sqlite3_value* v)
{
    return numericArg(ctx, v, toNumber);
}

// The first argument of a strict function as a number; nothing when the result is already
// set (NULL for any NULL argument, or the error of a first argument that is no number).
std::optional<double> strictFirstNumber(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // NULL is looked for in all arguments before the first is converted, so ora_div('a', NULL) is
    // NULL and not an error.
    if (nullOnAnyNullArg(ctx, argc, argv))
        return std::nullopt;
    return numberArg(ctx, argv[0]);
}

// Oracle compares a text with a number by converting the text.
bool oracleEqual(sqlite3_value* a, sqlite3_value* b)
{
    // Two NULLs are equal here, unlike with SQL's = operator; decode(x, NULL, ...) depends on this
    // to match a NULL.
    const bool na = isNullArg(a), nb = isNullArg(b);
    if (na || nb)
        return na && nb;
    const bool numA = isNumeric(a), numB = isNumeric(b);
    if (numA && numB) {
        // Two integers are compared exactly: as doubles, 9007199254740993 and 9007199254740992
        // would be the same number.
        if (sqlite3_value_type(a) == SQLITE_INTEGER && sqlite3_value_type(b) == SQLITE_INTEGER)
            return sqlite3_value_int64(a) == sqlite3_value_int64(b);
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    }
    if (numA != numB) {
        double x = 0, y = 0;
        // Text that is no number simply does not match, so decode('a', 1, 'x', 'y') yields 'y'
        // without an error.
        return toNumber(a, x) && toNumber(b, y) && x == y;
    }
    // Comparing the lengths first keeps memcmp() inside both buffers. The match is byte for byte,
    // so case and trailing blanks count.
    return sqlite3_value_bytes(a) == sqlite3_value_bytes(b)
           && memcmp(sqlite3_value_blob(a), sqlite3_value_blob(b), size_t(sqlite3_value_bytes(a))) == 0;
}

void fnDecode(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc < 3) {
        resultError(ctx, QStringLiteral("ORA-00938: not enough arguments for function"));
        return;
    }
    // Search and result come in pairs from argument 1, and the first match wins. An argument left
    // over is the default: decode(x, 1, 'a', 'z') tests 1 at i = 1, then stops at i = 3, which is
    // 'z'. With none left over the answer is NULL.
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
    // A NULL adds nothing instead of making the whole result NULL: 'a' joined with NULL is 'a'.
    // When all parts are empty, resultText() returns NULL.
    QString s;
    for (int i = 0; i < argc; ++i)
        s += valueText(argv[i]);
    resultText(ctx, s);
}

void fnDiv(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const std::optional<double> a = strictFirstNumber(ctx, argc, argv);
    if (!a)
        return;
    const std::optional<double> b = numberArg(ctx, argv[1]);
    if (!b)
        return;
    if (*b == 0) {
        resultError(ctx, QStringLiteral("ORA-01476: divisor is equal to zero"));
        return;
    }
    // A whole quotient of two integers stays an integer: 6 / 3 is 2, while 7 / 2 goes on to the
    // double division and gives 3.5. A divisor of -1 goes there too, because the smallest qint64
    // divided by -1 overflows. Zero was refused above, so x % y is defined.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        const qint64 x = sqlite3_value_int64(argv[0]), y = sqlite3_value_int64(argv[1]);
        if (y != -1 && x % y == 0) {
            sqlite3_result_int64(ctx, x / y);
            return;
        }
    }
    sqlite3_result_double(ctx, *a / *b);
}

// Oracle converts text operands of arithmetic and refuses text that is no number; SQLite
// would read 'a' as 0. Integers stay integers while they fit.
struct Operand {
    bool integer = false;
    qint64 i = 0;
    double d = 0;
};

// Text is tried as an integer first: '12' is exact, '1.5' becomes a double, and so does a whole
// number too long for 64 bits. False means unreadable text, which numericArg() turns into the
// invalid-number error.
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
    // 0.1 + 0.2 is 0.30000000000000004 in binary; %.15g writes 0.3 and strtod() reads back the
    // double nearest to that. The buffer holds the longest such text: sign, 15 digits, point and a
    // three-digit exponent.
    std::snprintf(buf, sizeof buf, "%.15g", r);
    return std::strtod(buf, nullptr);
}

// Two integer operands give an exact integer, so '2' + 3 is 5. If that overflows, as
// 9223372036854775807 + 1 does, the operation is done again on the doubles and rounded to 15
// digits. An Op other than '+' or '-' multiplies.
template<char Op>
void fnArithmetic(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (nullOnAnyNullArg(ctx, argc, argv))
        return;
    const std::optional<Operand> left = numericArg(ctx, argv[0], toOperand);
    if (!left)
        return;
    const std::optional<Operand> right = numericArg(ctx, argv[1], toOperand);
    if (!right)
        return;
    const Operand& a = *left;
    const Operand& b = *right;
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
    const std::optional<Operand> a = numericArg(ctx, argv[0], toOperand);
    if (!a)
        return;
    // The smallest qint64 has no positive counterpart, so it is negated as a double.
    if (a->integer && a->i != std::numeric_limits<qint64>::min())
        sqlite3_result_int64(ctx, -a->i);
    else
        sqlite3_result_double(ctx, -a->d);
}

// ---- dates ------------------------------------------------------------------------------

const QString kDateFormatNotRecognized = QStringLiteral("ORA-01821: date format not recognized");

// Dates are day numbers with the time of day as the fraction. Calendar arithmetic converts to
// QDateTime here and back with fromDateTime(), after isOracleDate() has accepted the number.
QDateTime toDateTime(double days)
{
    return valto::DateTime(days).toQDateTime();
}

double fromDateTime(const QDateTime& dt)
{
    return valto::DateTime::fromQDateTime(dt).days();
}

// A day number past the dates Oracle holds gets the server's own error, never a made-up date.
bool isOracleDate(sqlite3_context* ctx, double days)
{
    if (valto::DateTime(days).isValid())
        return true;
    resultError(ctx, QStringLiteral("ORA-01841: (full) year must be between -4713 and +9999, and not be 0"));
    return false;
}

// Serves numbers and dates alike; the second argument decides. Without one the fraction is
// dropped, which for a date removes the time of day. A number is a count of decimals, a text is a
// date format for oracle::truncDate().
void fnTrunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (nullOnAnyNullArg(ctx, argc, argv))
        return;
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && (argc == 1 || isNumeric(argv[1]))) {
        if (argc == 1 || sqlite3_value_int64(argv[1]) >= 0) {
            sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
            return;
        }
    }
    const std::optional<double> x = numberArg(ctx, argv[0]);
    if (!x)
        return;
    if (argc == 1) {
        sqlite3_result_double(ctx, std::trunc(*x));
        return;
    }
    if (isNumeric(argv[1])) {
        // trunc(2.345, 2) scales to about 234.5, cuts to 234 and returns 2.34. A negative count
        // works left of the point: trunc(1234, -2) goes through 12.34 and 12 to 1200.
        const double p = std::pow(10.0, double(sqlite3_value_int64(argv[1])));
        sqlite3_result_double(ctx, std::trunc(*x * p) / p);
        return;
    }
    if (!isOracleDate(ctx, *x))
        return;
    if (const std::optional<double> day = oracle::truncDate(*x, rawText(argv[1])))
        sqlite3_result_double(ctx, *day);
    else
        resultError(ctx, kDateFormatNotRecognized);
}

// ---- numbers ----------------------------------------------------------------------------

void fnToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (nullOnAnyNullArg(ctx, argc, argv))
        return;
    if (argc == 1) {
        resultText(ctx, valueText(argv[0]));
        return;
    }
    const QString fmt = rawText(argv[1]);
    const std::optional<double> x = numberArg(ctx, argv[0]);
    if (!x)
        return;
    // The format alone tells a number from a date, as both arrive as plain numbers. The range
    // check applies only to dates, so large numbers still format.
    if (oracle::isNumberFormat(fmt))
        resultText(ctx, oracle::formatNumber(*x, fmt));
    else if (!isOracleDate(ctx, *x))
        return;
    else if (const std::optional<QString> text = oracle::formatDate(*x, fmt))
        resultText(ctx, *text);
    else
        resultError(ctx, kDateFormatNotRecognized);
}

void fnToNumber(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNumeric(argv[0])) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const std::optional<double> x = numberArg(ctx, argv[0]);
    if (!x)
        return;
    // Text holding a whole number becomes an integer: '42' gives 42, '4.5' a double. Below 1e18
    // the cast cannot overflow.
    if (*x == std::trunc(*x) && std::fabs(*x) < 1e18)
        sqlite3_result_int64(ctx, qint64(*x));
    else
        sqlite3_result_double(ctx, *x);
}

void fnToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (nullOnAnyNullArg(ctx, argc, argv))
        return;
    // A number is taken to be a day number already and returned as it is, whatever the format.
    if (isNumeric(argv[0])) {
        sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
        return;
    }
    const QString fmt = argc > 1 ? rawText(argv[1]) : QStringLiteral("DD/MM/YYYY HH24:MI:SS");
    if (const std::optional<double> day = oracle::parseDate(rawText(argv[0]).trimmed(), fmt))
        sqlite3_result_double(ctx, *day);
    else
        resultError(ctx, QStringLiteral("ORA-01858: a non-numeric character was found where a numeric was expected"));
}

void fnAddMonths(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const std::optional<double> x = strictFirstNumber(ctx, argc, argv);
    if (!x || !isOracleDate(ctx, *x))
        return;
    const QDateTime dt = toDateTime(*x);
    const QDate d = dt.date();
    // Qt shortens to the last valid day, so 31 January plus 1 month is 28 or 29 February. The step
    // below covers the other direction: 30 April plus 1 month first gives 30 May and then moves to
    // 31 May.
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
    if (!isOracleDate(ctx, x))
        return;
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
    const std::optional<double> first = numberArg(ctx, argv[1]);
    if (!first)
        return;
    // Positions count from 1, with 0 read as 1, and a negative one counts from the end: for
    // 'abcdef' and -2 the start is 6 - 2 + 1 = 5, giving 'ef'. A start outside the text gives
    // NULL.
    qint64 start = qint64(std::trunc(*first));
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
        const std::optional<double> c = numberArg(ctx, argv[2]);
        if (!c)
            return;
        if (*c < 1) {
            sqlite3_result_null(ctx);
            return;
        }
        // The count is cut to what is left: from position 3 of 'abcdef' a count of 10 becomes 4.
        count = std::min<qint64>(count, qint64(std::trunc(*c)));
    }
    resultText(ctx, s.mid(start - 1, count));
}

void fnUpper(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNullArg(argv[0]))
        sqlite3_result_null(ctx);
    else
        resultText(ctx, upperLetters(valueText(argv[0])));
}

void fnLower(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNullArg(argv[0]))
        sqlite3_result_null(ctx);
    else
        resultText(ctx, lowerLetters(valueText(argv[0])));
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
    // A text already long enough is cut at its right end by both lpad and rpad: lpad('abcdef', 3)
    // is 'abc'.
    if (s.size() >= n) {
        resultText(ctx, s.left(n));
        return;
    }
    QString fill;
    // The loop needs a non-empty padding to finish; '' does not get here because
    // nullOnAnyNullArg() has answered it with NULL. Padding 'ab' to 7 with 'xyz' collects
    // 'xyzxyz', cuts it to 5 characters and gives 'xyzxyab' for lpad.
    while (fill.size() < n - s.size())
        fill += padding;
    fill.truncate(n - s.size());
    resultText(ctx, Left ? fill + s : s + fill);
}

void fnMod(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (nullOnAnyNullArg(ctx, argc, argv))
        return;
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        const qint64 a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
        // A zero divisor returns the dividend. -1 is answered directly, since the smallest qint64
        // % -1 overflows. The sign follows the dividend: mod(-7, 3) is -1.
        sqlite3_result_int64(ctx, b == 0 ? a : (b == -1 ? 0 : a % b));
        return;
    }
    const std::optional<double> a = numberArg(ctx, argv[0]);
    if (!a)
        return;
    const std::optional<double> b = numberArg(ctx, argv[1]);
    if (!b)
        return;
    sqlite3_result_double(ctx, *b == 0 ? *a : *a - *b * std::trunc(*a / *b));
}

enum class Toward { Floor, Ceiling };

template<Toward Direction>
void fnWholeNumber(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
        return;
    }
    const std::optional<double> x = numberArg(ctx, argv[0]);
    if (!x)
        return;
    sqlite3_result_double(ctx, Direction == Toward::Ceiling ? std::ceil(*x) : std::floor(*x));
}

template<bool Greatest>
void fnExtreme(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    int best = 0;
    if (nullOnAnyNullArg(ctx, argc, argv))
        return;
    // The first argument's type sets the comparison for the rest: greatest(2, '10') compares
    // numbers and returns '10', greatest('2', 10) compares texts and returns '2'. The winner keeps
    // its original type, and on a tie the earlier argument stays.
    const bool numeric = isNumeric(argv[0]);
    for (int i = 1; i < argc; ++i) {
        int cmp;
        if (numeric) {
            const std::optional<double> a = numberArg(ctx, argv[i]);
            if (!a)
                return;
            double b = 0;
            // The return value needs no test: argv[best] is either the numeric first argument or
            // one that numberArg() has already read.
            toNumber(argv[best], b);
            cmp = *a < b ? -1 : (*a > b ? 1 : 0);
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

// SQLite calls this when the function is replaced or the connection closes, and also when
// registering it fails, so installDialect() must not delete the string itself.
void deleteString(void* p)
{
    delete static_cast<QString*>(p);
}

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);

// A deterministic function may be used in indexes, and SQLite may compute it once for constant
// arguments. sysdate passes false because its answer changes.
void define(sqlite3* db, const char* name, int nArg, Fn fn, bool deterministic = true)
{
    const int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
    if (sqlite3_create_function_v2(db, name, nArg, flags, nullptr, fn, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace

QString ConnectionInfo::param(const QString& name) const
{
    return paramLineValue(params, name);
}

// SQLite picks a function by name and argument count, so functions with an optional argument are
// registered once per count, and -1 takes any count. A built-in such as substr() is replaced only
// for the counts given here.
void installDialect(sqlite3* db, const ConnectionInfo& info)
{
    define(db, "decode", -1, fnDecode);
    define(db, "nvl", 2, fnNvl);
    define(db, "nvl2", 3, fnNvl2);
    // SQLite's own operators cannot be redefined, so the Oracle rules for joining and arithmetic
    // apply only where the SQL calls these functions by name.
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
    define(db, "floor", 1, fnWholeNumber<Toward::Floor>);
    define(db, "ceil", 1, fnWholeNumber<Toward::Ceiling>);
    define(db, "greatest", -1, fnExtreme<true>);
    define(db, "least", -1, fnExtreme<false>);
    define(db, "sysdate", 0, fnSysdate, false);
    auto* user = new QString(info.param(QStringLiteral("USER NAME")).toUpper());
    if (sqlite3_create_function_v2(db, "user", 0, SQLITE_UTF8, user, fnUser, nullptr, nullptr, deleteString)
        != SQLITE_OK)
        throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    // SQLite's LIKE ignores the case of ASCII letters by default, Oracle's does not.
    exec(db, "PRAGMA case_sensitive_like = ON");
    // A double-quoted name is always an identifier, as on the server: an unknown column in
    // ORDER BY "X" must fail rather than sort by a string constant.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // A temporary view lives in the connection's own temp schema, so the database file is not
    // changed. Its single row makes SELECT sysdate FROM dual return one row.
    exec(db, "CREATE TEMP VIEW IF NOT EXISTS dual AS SELECT 'X' AS dummy");
}

} // namespace valto::db::sqlite
