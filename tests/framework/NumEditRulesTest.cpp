/*
 * Checks the key rules of the number field as plain functions on text, caret and selection, with
 * no widget involved. Test rows write such a state as one marked string; parse() turns it into a
 * State, the rules work on it, and mark() turns the result back for comparison. A second group
 * checks how a finished or half-typed text is read as a number.
 */
#include "framework/NumEdit.h"

#include <gtest/gtest.h>

using valto::framework::NumEditKeyRules;

namespace {

// "|" marks the caret; "[...]" marks a selection (the caret is its start).
NumEditKeyRules::State parse(const char* marked)
{
    QString s = QString::fromUtf8(marked);
    NumEditKeyRules::State st;
    if (const qsizetype open = s.indexOf(QLatin1Char('[')); open >= 0) {
        const qsizetype close = s.indexOf(QLatin1Char(']'));
        st.caret = int(open);
        // For "[12,50]" the brackets stand at 0 and 6, so the length is 6 - 0 - 1 = 5.
        st.selLength = int(close - open - 1);
        // The closing bracket goes first; removing the opening one before it would shift the
        // closing one a place to the left.
        s.remove(close, 1);
        s.remove(open, 1);
    } else {
        // A text without brackets needs its bar: the caret is the position the bar had before it
        // was taken out.
        st.caret = int(s.indexOf(QLatin1Char('|')));
        s.remove(st.caret, 1);
    }
    st.text = s;
    return st;
}

QString mark(const NumEditKeyRules::State& st)
{
    QString s = st.text;
    // The reverse of parse(): the closing bracket is inserted first so that the caret offset still
    // fits for the opening one.
    if (st.selLength > 0)
        return s.insert(st.caret + st.selLength, QLatin1Char(']')).insert(st.caret, QLatin1Char('['));
    return s.insert(st.caret, QLatin1Char('|'));
}

} // namespace

// One comparison of marked strings covers text, caret and selection together. In the row "1|2345"
// with a comma and two decimals, the text would become "1,2345" and is cut to "1,23", with the
// caret behind the comma.
TEST(NumEditKeyRules, TypingTable)
{
    const QChar bs = NumEditKeyRules::Backspace;
    struct Case {
        const char* before;
        QChar key;
        int decimals;
        const char* after;
        // True where the key is refused, and the text then stays as it was. False does not promise
        // a change: a minus on a lone 0 leaves it alone without a beep.
        bool beep;
    } cases[] = {
        // separator
        {"12,5|0", QLatin1Char(','), 2, "12,|50", false},     // jump behind the existing one
        {"1|2,50", QLatin1Char('.'), 2, "12,|50", false},
        {"12|", QLatin1Char('.'), 2, "12,|", false},           // full stop becomes the separator
        {"1|2345", QLatin1Char(','), 2, "1,|23", false},       // keeps `decimals` digits after it
        {"[12,50]", QLatin1Char(','), 2, ",|", false},         // replaces a full selection
        {"12|", QLatin1Char(','), 0, "12|", true},
        {"12|", QLatin1Char('.'), 0, "12|", true},
        // decimal limit
        {"12,5|0", QLatin1Char('7'), 2, "12,57|", false},
        {"12,50|", QLatin1Char('7'), 2, "12,50|", true},
        {"12,50|", bs, 2, "12,5|", false},
        {"12,5|0", bs, 2, "12,|", false},
        {"12,|5", QLatin1Char('7'), 2, "12,7|5", false},        // not full yet
        {"1|2,50", QLatin1Char('3'), 2, "13|2,50", false},      // integer part is free
        {"12,[5]0", QLatin1Char('7'), 2, "12,7|0", false},      // a selection is replaced
        {"12,50|", NumEditKeyRules::CtrlC, 2, "12,50|", false}, // copying never loses a digit
        {"12,5|0", NumEditKeyRules::CtrlC, 2, "12,5|0", false},
        {"12,5|0", NumEditKeyRules::CtrlX, 2, "12,5|0", false},
        // sign
        {"5|", QLatin1Char('-'), 2, "-5|", false},
        {"-5|", QLatin1Char('-'), 2, "5|", false},
        {"|-5", QLatin1Char('-'), 2, "|5", false},
        {"0|", QLatin1Char('-'), 2, "0|", false},
        {"[12,50]", QLatin1Char('-'), 2, "-|", false},
        {"-|", QLatin1Char('3'), 2, "-3|", false},
        {"|-5", QLatin1Char('3'), 2, "|-5", true},             // nothing in front of the sign
        {"[-5]", QLatin1Char('3'), 2, "3|", false},
        // filter
        {"1|", QLatin1Char('a'), 2, "1|", true},
        {"1|", QChar(0x0D), 2, "1|", true},
        {"1|", QChar(0x1B), 2, "1|", true},
        {"1|", QChar(0x01), 2, "1|", true},
        {"1|", QLatin1Char(' '), 2, "1|", true},
        {"|", QLatin1Char('4'), 0, "4|", false},
    };
    for (const auto& c : cases) {
        NumEditKeyRules rules;
        rules.decimals = c.decimals;
        const auto out = rules.type(parse(c.before), c.key);
        // The key is printed as its code because some of the keys are control characters that
        // would not show in a message.
        EXPECT_EQ(mark(out.state), QString::fromUtf8(c.after)) << c.before << " key " << int(c.key.unicode());
        EXPECT_EQ(out.beep, c.beep) << c.before << " key " << int(c.key.unicode());
    }
}

// press() also tells which key goes on to the edit itself. A null key means that the edit gets
// nothing.
TEST(NumEditKeyRules, ClipboardKeysPassThroughToTheEdit)
{
    NumEditKeyRules rules;
    const auto paste = rules.press(parse("12,5|0"), NumEditKeyRules::CtrlV);
    EXPECT_EQ(paste.passed, NumEditKeyRules::CtrlV);
    // The zero behind the caret is dropped before the paste reaches the edit, since both decimals
    // are taken.
    EXPECT_EQ(mark(paste.state), QStringLiteral("12,5|")); // makes room like a typed digit
    EXPECT_EQ(rules.press(parse("12|"), NumEditKeyRules::CtrlC).passed, NumEditKeyRules::CtrlC);
    // Nothing may stand in front of the sign, so a paste there is held back just like a typed
    // digit.
    EXPECT_TRUE(rules.press(parse("|-5"), NumEditKeyRules::CtrlV).passed.isNull());
}

TEST(NumEditKeyRules, ValueOfText)
{
    // Half-typed texts count too. The stop in "1.234,56" is skipped, only the first comma of
    // "1,2,3" separates, giving 1.23, and a minus behind the digits, as in "7-", has no effect.
    struct Case { const char* text; double value; } cases[] = {
        {"", 0}, {"-", 0}, {"-0", 0}, {"1.234,56", 1234.56}, {"12,", 12}, {",5", 0.5},
        {"-12,5", -12.5}, {"1,2,3", 1.23}, {"x7y", 7}, {"7-", 7}, {"--5", -5}, {"-,25", -0.25},
    };
    for (const auto& c : cases) {
        const double v = NumEditKeyRules::valueOf(QString::fromUtf8(c.text), QLatin1Char(','));
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        // Needed besides the comparison above because -0.0 equals 0.0; only the sign bit tells
        // them apart.
        EXPECT_FALSE(v == 0.0 && std::signbit(v)) << c.text << " reads as negative zero";
    }
}
