/*
 * Builds the report layout over an in-memory master row and a list of twenty sequences, generates
 * the document under a fixed clock, and measures the text that lands on the first page. The runs
 * are filtered down to sequences, grouped by baseline and walked from left to right, so the gap,
 * font style and font size can be checked for each one. Widths are measured from the glyphs
 * because a run's box does not show where right-aligned text begins.
 */
#include "reports/shipping_mapping/ReportLayout.h"

#include "platform/report/Generator.h"
#include "platform/report/Page.h"
#include "platform/report/PdfDevice.h"
#include "platform/report/Pipeline.h"
#include "platform/report/TextMetrics.h"

#include <QDate>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace valto;
using namespace valto::shipping_mapping;

namespace {

// One master row and a list mixing the plant's usual sequences with six-digit ones.
struct WideSequences {
    report::MemoryPipeline master{{"DESCRICAO_LINHA", "SIF", "DATA_MOVIMENTACAO", "DATA_ABATE", "ALMOXARIFADO",
                                   "TOTAL_ALMOXARIFADO", "DESCRICAO", "RESULTADO_CLASSIFICACAO", "CODIGO_SIF",
                                   "TOTAL_GERAL", "NOME_USUARIO"},
                                  {{"1 - ABATE", "SIF 1234", QDate(2024, 3, 5), QDate(2024, 3, 4), QVariant(), 0,
                                    "TRASEIRO", "EX", "1234", 20, "OPERADOR"}}};
    report::MemoryPipeline detail{{"SEQUENCIA"}, {}};
    // Built from the two pipelines above, so it has to stay declared after them: members are
    // initialised in declaration order and destroyed in reverse.
    ReportLayout layout{master, detail};

    WideSequences()
    {
        // Fourteen of these have six or seven digits; the other six, from "2B" to "99999B", have
        // five at most. Changing the mix changes the line count and the shrunk count expected in
        // the test.
        for (const char* s : {"11662A", "114923B", "120459A", "120459B", "9999A", "99999B", "7A", "123456A",
                              "114924A", "114924B", "12345A", "114925A", "114925B", "114926A", "114926B", "1000000A",
                              "114927A", "114927B", "2B", "114928A"})
            detail.addRow({QString::fromLatin1(s)});
    }

    std::shared_ptr<report::Document> produce()
    {
        report::Generator::Options o;
        o.clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(8, 30)); };
        report::Generator g(layout.ppRelatorio, o);
        g.run();
        EXPECT_FALSE(g.hasFailed());
        return g.document();
    }
};

// Where the glyphs of a run stand (mm), whatever its box: right-aligned text ends at the box's
// right edge and reaches as far left as it is wide.
std::pair<double, double> inkOf(const report::Page& page, const report::Document& doc, const report::TextRun& run)
{
    // With a box ending at 50 mm and text 11 mm wide, the result is {39, 50}; the box's left edge
    // plays no part.
    const QRectF box = report::Page::rectMm(run);
    const double width = report::TextMetrics::instance().width(doc.resources().font(run.font), page.text(run));
    return {box.right() - width, box.right()};
}

} // namespace

TEST(ShippingMappingLayout, WideSequencesShrinkToKeepAGapAndTheOthersKeepItalic8)
{
    WideSequences f;
    const auto doc = f.produce();
    ASSERT_GE(doc->pageCount(), 1);
    const report::Page& page = *doc->page(0);

    const report::TextMetrics& tm = report::TextMetrics::instance();
    std::map<long, std::vector<const report::TextRun*>> lines; // the list's lines by their baseline (0.1 mm)
    for (const report::TextRun& run : page.runs()) {
        const QString text = page.text(run);
        bool isNumber = false;
        // A sequence is digits plus a final A or B: "11662A" leaves "11662", which parses. "1234"
        // also parses once its last digit is cut, so the letter check is what keeps it out.
        text.left(text.size() - 1).toInt(&isNumber);
        if (isNumber && (text.endsWith(u'A') || text.endsWith(u'B'))) {
            const double baseline = report::Page::rectMm(run).top() + tm.ascent(doc->resources().font(run.font));
            lines[std::lround(baseline * 10)].push_back(&run);
        }
    }
    ASSERT_EQ(lines.size(), 2u) << "20 entries: one line of 17 and one of 3";

    const report::FontSpec italic8 = report::FontSpec::arial(8).withItalic();
    int shrunk = 0;
    for (auto& [top, runs] : lines) {
        std::sort(runs.begin(), runs.end(), [](auto* a, auto* b) { return a->x < b->x; });
        // Far enough left that the first run of each line passes the gap check without a
        // neighbour.
        double lastRight = -1e9;
        for (const report::TextRun* run : runs) {
            const QString text = page.text(*run);
            const report::FontSpec& font = doc->resources().font(run->font);
            const auto [left, right] = inkOf(page, *doc, *run);
            EXPECT_GE(left - lastRight, kSequenceGap - 1e-6) << text.toStdString() << " reaches its neighbour";
            lastRight = right;
            EXPECT_TRUE(font.italic && !font.bold) << text.toStdString();
            // The width at full size decides which rule applies: text that fits must stay at
            // exactly 8 points, and wider text must be smaller but not below the minimum.
            if (tm.width(italic8, text) <= kSequenceMaxWidth) {
                EXPECT_EQ(font.size, 8) << text.toStdString();
            } else {
                ++shrunk;
                EXPECT_LT(font.size, 8) << text.toStdString();
                EXPECT_GE(font.size, kSequenceMinPoints) << text.toStdString();
            }
        }
    }
    EXPECT_EQ(shrunk, 14) << "every six- and seven-digit sequence";

    if (const QByteArray out = qgetenv("VALTO_SCREENSHOT_DIR"); !out.isEmpty())
        report::PdfDevice::print(f.layout.ppRelatorio, QString::fromLocal8Bit(out) + QStringLiteral("/wide-sequences.pdf"),
                                 [] { return QDateTime(QDate(2024, 3, 5), QTime(8, 30)); });

    // A shrunk entry stands on the same baseline as its neighbours.
    const report::TextRun* narrow = page.findText(QStringLiteral("11662A"));
    const report::TextRun* wide = page.findText(QStringLiteral("114923B"));
    // Both pointers are dereferenced below, so a missing sequence has to stop the test here.
    ASSERT_TRUE(narrow && wide);
    const double baseline = report::Page::rectMm(*narrow).top() + tm.ascent(doc->resources().font(narrow->font));
    EXPECT_NEAR(report::Page::rectMm(*wide).top() + tm.ascent(doc->resources().font(wide->font)), baseline, 0.02);
}
