/*
 * Checks how text is measured, wrapped and shrunk to fit, and how a font file is read. The tests
 * share the one TextMetrics instance and compare its widths and line heights, in millimetres, with
 * values worked out from Arial's own units of 1/2048 em. Wrapping is tested with limits that are
 * themselves measured widths, so the expected breaks follow from the same metrics. Damaged files
 * are made by cutting the real face short in a temporary folder.
 */
#include "platform/report/TextMetrics.h"

#include "platform/core/Exception.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "QtPrinters.h"

using namespace valto::report;

TEST(TextMetricsTest, ArialMapsToLiberationWithArialWidths)
{
    TextMetrics& tm = TextMetrics::instance();
    const FontSpec f = FontSpec::arial(10);
    // Arial's advance of 'W' is 1933/2048 em; Liberation Sans is metric-compatible.
    EXPECT_NEAR(tm.width(f, "W"), 10 * 25.4 / 72 * 1933.0 / 2048, 1e-6);
    EXPECT_NEAR(tm.width(f, "WW"), 2 * tm.width(f, "W"), 1e-9);
    EXPECT_GT(tm.width(f.withBold(), "Total"), tm.width(f, "Total"));
    EXPECT_TRUE(tm.face(f.withBold().withItalic())->fileName().endsWith("LiberationSans-BoldItalic.ttf"));
    // Line height is ascent plus descent, 1854 + 434 = 2288 units: at 8 pt, 8 * 25.4 / 72 * 2288 /
    // 2048 gives about 3.15 mm.
    EXPECT_NEAR(tm.lineHeight(FontSpec::arial(8)), 8 * 25.4 / 72 * (1854 + 434) / 2048.0, 1e-6);
}

TEST(TextMetricsTest, WrapsAtWordsAndCutsOnlyOverlongWords)
{
    TextMetrics& tm = TextMetrics::instance();
    const FontSpec f = FontSpec::arial(10);
    // The wider of the two expected lines is the limit, so both fit exactly and a third word fits
    // on neither.
    const double w = std::max(tm.width(f, "alpha beta"), tm.width(f, "gamma delta"));
    EXPECT_EQ(tm.wrap(f, "alpha beta gamma delta", w), (QStringList{"alpha beta", "gamma delta"}));
    // The slack of 0.5 leaves room for the widest single word but not for a second one beside it.
    EXPECT_EQ(tm.wrap(f, "alpha beta gamma", tm.width(f, "gamma") + 0.5), (QStringList{"alpha", "beta", "gamma"}));
    // A carriage return with its line feed counts as one break, and the blank line between two
    // breaks is kept as an empty entry.
    EXPECT_EQ(tm.wrap(f, "one\ntwo\r\n\nthree", 100), (QStringList{"one", "two", "", "three"}));
    // Empty text still yields one empty line rather than an empty list.
    EXPECT_EQ(tm.wrap(f, "", 100), QStringList{""});
    const QStringList cut = tm.wrap(f, "abcdefghijklmnopqrstuvwxyz", tm.width(f, "abcdefghij"));
    EXPECT_EQ(cut.join(""), "abcdefghijklmnopqrstuvwxyz");
    ASSERT_EQ(cut.size(), 3);
    for (const QString& line : cut)
        EXPECT_LE(tm.width(f, line), tm.width(f, "abcdefghij") + 1e-6) << line.toStdString();
    // Leading spaces stay with the word they indent: the cut falls inside the word, not between
    // the spaces and its first letter.
    const QStringList indented = tm.wrap(f, "  abcdefghijklmnopqrstuvwxyz", tm.width(f, "abcdefghij"));
    EXPECT_EQ(indented.join(""), "  abcdefghijklmnopqrstuvwxyz");
    EXPECT_TRUE(indented.first().startsWith("  a"));
    for (const QString& line : indented)
        EXPECT_LE(tm.width(f, line), tm.width(f, "abcdefghij") + 1e-6) << line.toStdString();
}

// A face cut short anywhere is refused with the one damaged-font error, never read past its end.
TEST(TextMetricsTest, TruncatedFontFileIsRefused)
{
    const auto& tm = valto::report::TextMetrics::instance();
    QFile source(tm.face(valto::report::FontSpec::arial(8))->fileName());
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray whole = source.readAll();
    QTemporaryDir dir;
    // The cuts land after 3 bytes, after 200 and halfway through, so reading stops at different
    // depths of the file.
    for (const qsizetype length : {qsizetype(3), qsizetype(200), whole.size() / 2}) {
        SCOPED_TRACE(length);
        const QString path = dir.filePath(QStringLiteral("cut.ttf"));
        QFile cut(path);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cut.write(whole.left(length));
        cut.close();
        try {
            valto::report::FontFace::load(path);
            ADD_FAILURE() << "a cut font loaded";
        } catch (const valto::Exception& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("truncated")) || e.message().contains(QStringLiteral("outside the file")))
                << e.message().toStdString();
        }
    }
}

TEST(TextMetricsTest, FittingSizeIsTheLargestStepThatFitsWithinItsBounds)
{
    // Sizes move in steps of 0.25 and are rounded down. For the third case 8 * 9.76 / 11.30 is
    // about 6.91, which becomes 6.75; for the fourth 8 * 9 / 12 is exactly 6 and must stay 6.
    const struct {
        double size, width, maxWidth, minSize, expected;
        const char* what;
    } cases[] = {
        {8, 9.73, 9.76, 5, 8, "fits: the designed size"},
        {8, 9.76, 9.76, 5, 8, "exactly as wide as allowed"},
        {8, 11.30, 9.76, 5, 6.75, "six digits and a side: 6.91 rounds down to a step"},
        {8, 12.0, 9.0, 5, 6.0, "an exact step is not lost to rounding"},
        {8, 30.0, 9.76, 5, 5, "never below the floor"},
        {4, 30.0, 9.76, 5, 4, "a designed size under the floor is never enlarged"},
        {8, 0, 9.76, 5, 8, "empty text"},
        {8, 11.30, 0, 5, 5, "no room at all"},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(fittingSize(c.size, c.width, c.maxWidth, c.minSize), c.expected) << c.what;

    // The size found really fits, and the next step up would not.
    TextMetrics& tm = TextMetrics::instance();
    const FontSpec italic8 = FontSpec::arial(8).withItalic();
    const QString wide = QStringLiteral("114923B");
    // The width is measured at size 8, the same size passed as the first argument, because the
    // fitting scales from that pair.
    const double size = fittingSize(8, tm.width(italic8, wide), 9.76, 5);
    FontSpec shrunk = italic8;
    shrunk.size = size;
    EXPECT_LE(tm.width(shrunk, wide), 9.76);
    shrunk.size = size + 0.25;
    EXPECT_GT(tm.width(shrunk, wide), 9.76);
}
