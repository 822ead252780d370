/*
 * Runs one small report of two lines and three pages, then checks searching its text, stepping
 * through the hits, and its outline, also as PDF bookmarks. The four fixture rows go through the
 * generator, and the search and outline types then read the text index and group starts of its
 * document. Three tests query the document while the generator is still between pages, because
 * search, cursor and outline feed must all cope with a document that grows. The two tests of
 * reading order skip the generator and build pages straight from texts in boxes.
 */
#include "platform/report/FindCursor.h"
#include "platform/report/Generator.h"
#include "platform/report/PdfDevice.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <random>

#include "QtPrinters.h"

using namespace valto::report;

namespace {

// Two lines of a small plant; each shipping day starts a page, classifications follow on.
// The side 1234A stands on page 1 and on page 3.
struct Plant {
    // Rows 1 and 2 share page 1, row 3 changes the day and row 4 changes only the line. The day
    // 02/03/2024 therefore stands on pages 2 and 3, under a different line each time.
    MemoryPipeline rows{{"LINE", "DAY", "CLASS", "WAREHOUSE", "SEQ"},
                        {
                            {"Linha 1", "01/03/2024", "A", "Câmara Fria 2", "1234A"},
                            {"Linha 1", "01/03/2024", "B", "Câmara Fria 2", "1234B"},
                            {"Linha 1", "02/03/2024", "A", "Depósito", "77A"},
                            {"Linha 2", "02/03/2024", "A", "Depósito", "1234A"},
                        }};
    // Declared after rows, so it is built later and destroyed earlier than the pipeline whose
    // address it is given. A copied Plant would hand on a report tied to the rows of the first.
    Report report;

    Plant()
    {
        report.page().paperSize = {100, 100};
        report.page().margins = {10, 10, 10, 10};
        report.setPipeline(&rows);
        // Groups nest in the order they are added: LINE is the outer level, DAY lies inside it and
        // CLASS inside that. The outline and the headings expected below depend on this order.
        Group& line = report.addGroup("LINE").setNewPage(true).setReprintHeader(true).setOutline(true);
        // Above the line, a plant heading alike for every line: it must not title the nodes.
        line.header().setHeight(9).label("SIF 2979 Campo Grande", {0, 0, 60, 0}, FontSpec::arial(8));
        line.header().label("Linha de Produção:", {0, 4, 30, 0}, FontSpec::arial(8));
        line.header().data("LINE", {31, 4, 40, 0}, FontSpec::arial(8));
        Group& day = report.addGroup("DAY").setNewPage(true).setReprintHeader(true).setOutline(true);
        day.header().setHeight(5).label("Data de Expedição:", {0, 0, 30, 0}, FontSpec::arial(8), Align::Right);
        day.header().data("DAY", {32, 0, 20, 0}, FontSpec::arial(8));
        Group& cls = report.addGroup("CLASS"); // a classification: no page, no outline level
        cls.header().setHeight(5).data("CLASS", {0, 0, 20, 0}, FontSpec::arial(8));
        report.detail().setHeight(5).data("WAREHOUSE", {0, 0, 40, 0}, FontSpec::arial(8));
        report.detail().data("SEQ", {45, 0, 10, 0}, FontSpec::arial(8), Align::Right);
    }

    Generator::Options options() const
    {
        Generator::Options o;
        // The search tests query the document's text index, so the text is indexed as pages are
        // made. The clock is fixed to keep the output alike on every run.
        o.indexText = true;
        o.clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(8, 30)); };
        return o;
    }
};

// One entry per hit, not per page: two hits on page 0 give {0, 0}. Comparing the lists therefore
// checks the number and the order of the hits as well as their pages.
std::vector<int> pagesOf(const std::vector<TextHit>& hits)
{
    std::vector<int> pages;
    for (const TextHit& h : hits)
        pages.push_back(h.page);
    return pages;
}

// A page of texts at the given boxes (millimetres), printed in the order given.
struct PrintedText {
    double x, y, w, h;
    const char* text;
};

std::shared_ptr<const Page> pageOf(const std::vector<PrintedText>& texts)
{
    // Each page is built with the same first argument, 1, even when several go into one index. The
    // tests address them by the order in which they were added, counted from 0.
    PageBuilder b(1, {100, 100});
    for (const PrintedText& t : texts)
        b.text({t.x, t.y, t.w, t.h}, QString::fromUtf8(t.text), 0, Align::Left);
    return b.finish();
}

// The boxes of each hit on one page.
std::vector<std::vector<QRectF>> boxesOn(const TextIndex& index, int page, const char* text)
{
    std::vector<std::vector<QRectF>> boxes;
    // The page range is half open, so page to page + 1 searches just that page. The outer list has
    // an entry per hit, the inner one a box for each run the hit touches.
    for (const TextHit& h : index.find(QString::fromUtf8(text), page, page + 1))
        boxes.push_back(h.boxes);
    return boxes;
}

} // namespace

TEST(FindAndOutlineTest, SearchFindsTheSideOnItsPagesAsPeopleTypeIt)
{
    Plant plant;
    Generator gen(plant.report, plant.options());
    gen.run();
    const TextIndex& index = gen.document()->textIndex();
    ASSERT_EQ(index.pageCount(), 3);
    // The last number is how many runs the first hit covers, not how many hits there are. "1234"
    // is found in 1234A and 1234B on page 0 and in 1234A on page 2, hence {0, 0, 2} with one box
    // each. An empty needle matches nothing rather than everything.
    struct Case {
        const char* typed;
        std::vector<int> pages;
        size_t boxesOfFirst;
    } cases[] = {
        {"1234A", {0, 2}, 1},
        {"1234a", {0, 2}, 1},
        {"1234", {0, 0, 2}, 1},
        {"camara fria", {0, 0}, 1},           // part of a warehouse, without accents
        {"  CÂMARA   FRIA 2 ", {0, 0}, 1},    // blanks as they come
        {"fria 2 1234b", {0}, 2},             // over two runs of one line
        {"expedicao: 02/03/2024", {1, 2}, 2}, // a caption and its value
        {"20/03/2024", {}, 0},
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::vector<TextHit> hits = index.find(QString::fromUtf8(c.typed));
        EXPECT_EQ(pagesOf(hits), c.pages);
        // Two cases expect no hits, and front() on an empty vector is undefined.
        if (!hits.empty()) {
            EXPECT_EQ(hits.front().boxes.size(), c.boxesOfFirst);
        }
    }
    // The hit's box is the run of the side on the page.
    const std::vector<TextHit> hits = index.find("1234B");
    ASSERT_EQ(hits.size(), 1u);
    const TextRun* run = gen.document()->page(0)->findText("1234B");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(hits[0].boxes.at(0), Page::rectMm(*run));
}

TEST(FindAndOutlineTest, SearchStartedEarlyFindsHitsOnPagesMadeLater)
{
    Plant plant;
    Generator gen(plant.report, plant.options());
    ASSERT_TRUE(gen.nextPage());
    // The search begins when only page 0 exists. update() returns the number of hits added since
    // the last call, while hits() keeps them all: 1, then 0, then 1 more once the third page is
    // made.
    TextSearch search(gen.document()->textIndex(), "1234a");
    EXPECT_EQ(search.update(), 1);
    EXPECT_EQ(search.update(), 0); // nothing new, nothing counted twice
    gen.run();
    EXPECT_EQ(search.update(), 1);
    EXPECT_EQ(pagesOf(search.hits()), (std::vector<int>{0, 2}));
}

TEST(FindAndOutlineTest, LinesReadLeftToRightWhateverOrderTheirTextsWerePrintedIn)
{
    // A footer whose page number stands a little higher than the rest of its line, and a total
    // printed before its caption; then the same printed backwards, and with a heading printed
    // last over everything.
    const std::vector<PrintedText> page = {
        {10, 20.3, 14, 4, "Emissão:"}, {25, 20.3, 20, 4, "05/03/2024"}, {50, 20, 10, 4, "Página:"}, {61, 20, 5, 4, "3"},
        {52, 30, 10, 4, "765"},        {10, 30, 40, 4, "Total por Classificação:"},                   {10, 40, 10, 4, "fim"},
    };
    const std::vector<PrintedText> backwards(page.rbegin(), page.rend());
    std::vector<PrintedText> headingLast = page;
    // At 5 mm this heading stands above everything printed before it, so the order of printing is
    // no longer the order of reading.
    headingLast.push_back({10, 5, 30, 4, "Mapeamento"});
    TextIndex index;
    index.add(pageOf(page));
    index.add(pageOf(backwards));
    index.add(pageOf(headingLast));
    const QRectF emission(10, 20.3, 14, 4), date(25, 20.3, 20, 4), pageCaption(50, 20, 10, 4), number(61, 20, 5, 4);
    const QRectF total(52, 30, 10, 4), caption(10, 30, 40, 4);
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        using Boxes = std::vector<std::vector<QRectF>>;
        EXPECT_EQ(boxesOn(index, p, "emissao: 05/03/2024 pagina: 3"), (Boxes{{emission, date, pageCaption, number}}));
        // The needle starts in the middle of the date's run, and the hit still gets the whole box
        // of that run.
        EXPECT_EQ(boxesOn(index, p, "2024 PÁGINA"), (Boxes{{date, pageCaption}}));
        EXPECT_EQ(boxesOn(index, p, "classificacao: 765"), (Boxes{{caption, total}}));
        EXPECT_EQ(boxesOn(index, p, "3 total"), Boxes{}) << "two lines do not read as one";
        EXPECT_EQ(boxesOn(index, p, "765 fim"), Boxes{});
        // 765 is printed just before its caption on two of the pages. A match here would mean that
        // the index follows the order of printing instead of the position on the line.
        EXPECT_EQ(boxesOn(index, p, "765 total"), Boxes{});
    }
}

// Pages of short texts in lines, mostly as bands print them (top-down, left to right), at times
// a line backwards, lines overlapping, texts swapped or all shuffled: each page searched as it
// is and once more with a text printed last above everything, which makes the index sort the
// page into reading order the long way. Both must find the same hits in the same boxes.
TEST(FindAndOutlineTest, PagesPrintedInReadingOrderReadAsPagesSortedIntoIt)
{
    // A fixed seed, so that a round reported by SCOPED_TRACE comes up again on the next run.
    std::mt19937 random(23);
    // True about once in the given number of calls: chance(4) for a quarter of them.
    const auto chance = [&](int in) { return random() % in == 0; };
    const char* words[] = {"a", "b", "ab", "b a", "c", "Á"};
    const char* needles[] = {"a b", "ab", "b a b", "a c", "c a", "ba", "b c a", "abab", "a a", "c c"};
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        std::vector<PrintedText> texts;
        double y = 10;
        const int lines = 1 + int(random() % 6);
        for (int l = 0; l < lines; ++l) {
            std::vector<PrintedText> line;
            double x = 5;
            const int count = 1 + int(random() % 6);
            for (int k = 0; k < count; ++k) {
                // Widths run from 1 to 5 mm, heights from 3 to 4 mm, and a third of the texts may
                // sit up to 0.7 mm lower. A line thus ends at most 4.7 mm below its y, and the
                // usual step of 5 mm keeps it clear of the next one.
                const double w = 1 + random() % 5;
                const double jitter = chance(3) ? 0.1 * (random() % 8) : 0;
                const double h = 3 + 0.5 * (random() % 3);
                line.push_back({x, y + jitter, w, h, words[random() % std::size(words)]});
                // next: touching (one word), apart, or at the same left
                x += chance(8) ? 0 : w + (chance(3) ? 0.1 : 1 + random() % 3);
            }
            if (chance(4))
                std::reverse(line.begin(), line.end());
            texts.insert(texts.end(), line.begin(), line.end());
            y += chance(6) ? 1 + random() % 3 : 5; // at times overlapping the line before
        }
        if (chance(10))
            std::shuffle(texts.begin(), texts.end(), random);
        // Both picks may fall on the same text, which then stays where it is.
        if (chance(10) && texts.size() > 1)
            std::swap(texts[random() % texts.size()], texts[random() % texts.size()]);
        std::vector<PrintedText> sorted = texts;
        // No needle contains "#", so the extra text adds no hit of its own. It is 0.02 mm high at
        // the top of the page, while the other lines begin at 10 mm, so it cannot share a line
        // with them.
        sorted.push_back({1, 0, 1, 0.02, "#"});
        TextIndex index;
        index.add(pageOf(texts));
        index.add(pageOf(sorted));
        for (const char* needle : needles) {
            SCOPED_TRACE(needle);
            // Neither side is a fixed expectation: this only shows that both ways of ordering
            // agree. The test above pins down what the right order is.
            EXPECT_EQ(boxesOn(index, 0, needle), boxesOn(index, 1, needle));
        }
    }
}

TEST(FindAndOutlineTest, OutlineFollowsTheOutlineGroupsAndHeadingsNameEveryGroup)
{
    Plant plant;
    Generator gen(plant.report, plant.options());
    gen.run();
    const auto outline = gen.document()->outline();
    ASSERT_EQ(outline.size(), 2u);
    // The plant heading is the same for both lines and is left out of the title, while the caption
    // and value that tell the lines apart remain. Pages in the outline count from 0.
    EXPECT_EQ(outline[0].title, "Linha de Produção: Linha 1");
    EXPECT_EQ(outline[0].page, 0);
    ASSERT_EQ(outline[0].children.size(), 2u);
    EXPECT_EQ(outline[0].children[0].title, "Data de Expedição: 01/03/2024");
    EXPECT_EQ(outline[0].children[1].page, 1);
    EXPECT_TRUE(outline[0].children[0].children.empty()); // classifications stay out
    EXPECT_EQ(outline[1].page, 2);
    // The day has the same value as the one before it, but the new line opens it again, so it gets
    // its own node under Linha 2.
    ASSERT_EQ(outline[1].children.size(), 1u);
    EXPECT_EQ(outline[1].children[0].page, 2);

    // Headings over each hit, classification included.
    GroupTrail trail(gen.document()->groupStarts(), 3);
    QList<QStringList> headings;
    // The first two hits are both on page 0, so the page alone cannot tell classification A from
    // B. The top of the hit's box settles which group starts lie above it. Unlike the outline
    // titles, these headings keep the plant heading.
    for (const TextHit& h : gen.document()->textIndex().find("1234"))
        headings << trail.at(h.page, h.boxes.front().top());
    EXPECT_EQ(headings,
              (QList<QStringList>{{"SIF 2979 Campo Grande Linha de Produção: Linha 1", "Data de Expedição: 01/03/2024", "A"},
                                  {"SIF 2979 Campo Grande Linha de Produção: Linha 1", "Data de Expedição: 01/03/2024", "B"},
                                  {"SIF 2979 Campo Grande Linha de Produção: Linha 2", "Data de Expedição: 02/03/2024", "A"}}));
}

TEST(FindAndOutlineTest, PdfBookmarksReadBackPointAtTheGroupPages)
{
    Plant plant;
    plant.report.preview().outline = true;
    QTemporaryDir dir;
    const QString file = dir.filePath("plant.pdf");
    ASSERT_EQ(PdfDevice::print(plant.report, file), 3);
    // Needs the qpdf program on the path. If it cannot be started, waitForFinished returns false
    // and the test fails there. Reading the file with a separate tool shows that the bookmarks
    // hold outside this library.
    QProcess qpdf;
    qpdf.start("qpdf", {"--json", "--json-key=outlines", file});
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    ASSERT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardError().toStdString();
    const QJsonArray top = QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object().value("outlines").toArray();
    // title, page counted from 1, children
    auto read = [](const QJsonObject& o) {
        return std::make_pair(o.value("title").toString(), o.value("destpageposfrom1").toInt());
    };
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(read(top[0].toObject()), std::make_pair(QString("Linha de Produção: Linha 1"), 1));
    // Page 3 here is page 2 of the outline above, because qpdf counts pages from 1.
    EXPECT_EQ(read(top[1].toObject()), std::make_pair(QString("Linha de Produção: Linha 2"), 3));
    const QJsonArray days = top[0].toObject().value("kids").toArray();
    ASSERT_EQ(days.size(), 2);
    EXPECT_EQ(read(days[0].toObject()), std::make_pair(QString("Data de Expedição: 01/03/2024"), 1));
    EXPECT_EQ(read(days[1].toObject()), std::make_pair(QString("Data de Expedição: 02/03/2024"), 2));
    EXPECT_TRUE(days[0].toObject().value("kids").toArray().isEmpty());

    // Off: no outline in the file.
    plant.report.preview().outline = false;
    // Overwrites the same file, so the bookmarks of the first print must be gone. The process
    // object can be started again because its first run has finished.
    ASSERT_EQ(PdfDevice::print(plant.report, file), 3);
    qpdf.start("qpdf", {"--json", "--json-key=outlines", file});
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    EXPECT_TRUE(QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object().value("outlines").toArray().isEmpty());
}

TEST(FindAndOutlineTest, FindCursorWalksHitsThatKeepComingAndWrapsAround)
{
    Plant plant;
    Generator gen(plant.report, plant.options());
    ASSERT_TRUE(gen.nextPage());
    FindCursor cursor;
    // An empty count means that no search is active, while "0 de 0" means a search without hits so
    // far. clear() at the end goes back to the first state.
    EXPECT_EQ(cursor.countText(), "");
    cursor.start(gen.document(), "1234a", 0);
    EXPECT_EQ(cursor.countText(), "1 de 1");
    FindCursor waiting; // nothing on the pages made so far
    waiting.start(gen.document(), "77a", 0);
    EXPECT_EQ(waiting.countText(), "0 de 0");
    EXPECT_FALSE(waiting.next());

    ASSERT_TRUE(gen.nextPage());
    // update() returns true only when the current hit changes. The waiting cursor had none and
    // takes the new one; the other cursor below already stands on a hit, so it returns false and
    // just its total grows.
    EXPECT_TRUE(waiting.update()) << "the first hit to come becomes current";
    ASSERT_NE(waiting.hit(), nullptr);
    EXPECT_EQ(waiting.hit()->page, 1);
    EXPECT_EQ(waiting.countText(), "1 de 1");

    gen.run();
    EXPECT_FALSE(cursor.update()) << "a later hit joins the count without moving the reader";
    EXPECT_EQ(cursor.countText(), "1 de 2");
    ASSERT_TRUE(cursor.next());
    EXPECT_EQ(cursor.hit()->page, 2);
    EXPECT_EQ(cursor.countText(), "2 de 2");
    // From the last hit next() goes round to the first, and prior() goes back from there to the
    // last.
    ASSERT_TRUE(cursor.next());
    EXPECT_EQ(cursor.countText(), "1 de 2");
    ASSERT_TRUE(cursor.prior());
    EXPECT_EQ(cursor.countText(), "2 de 2");

    // The third argument is the page to start from. Both hits lie on page 0, before page 1, so the
    // cursor takes the first of them. For "1234A" there is a hit after page 1, and the one on page
    // 2 wins over the one on page 0.
    cursor.start(gen.document(), "CAMARA FRIA", 1); // hits only before the page shown: wraps
    EXPECT_EQ(cursor.countText(), "1 de 2");
    cursor.start(gen.document(), "1234A", 1);
    EXPECT_EQ(cursor.hit()->page, 2);
    cursor.start(gen.document(), "20/03/2024", 0);
    EXPECT_EQ(cursor.countText(), "0 de 0");
    EXPECT_EQ(cursor.hit(), nullptr);
    EXPECT_FALSE(cursor.prior());
    cursor.clear();
    EXPECT_EQ(cursor.countText(), "");
}

TEST(FindAndOutlineTest, OutlineFeedGrowsPageByPageIntoTheFinishedTree)
{
    Plant plant;
    Generator gen(plant.report, plant.options());
    OutlineFeed feed;
    // Nodes are numbered by their place in this list across all calls of take(), and a node's
    // parent is such a number, or -1 at the top. Keeping them in the order received is what makes
    // those numbers valid.
    std::vector<std::pair<int, OutlineFeed::Node>> handed; // pages made then, node
    while (gen.nextPage())
        for (const OutlineFeed::Node& n : feed.take(gen.document()->groupStarts(), gen.pageCount()))
            handed.emplace_back(gen.pageCount(), n);
    // the tree the parent numbers make
    std::function<std::vector<OutlineNode>(int)> childrenOf = [&](int parent) {
        std::vector<OutlineNode> level;
        for (size_t i = 0; i < handed.size(); ++i) {
            const OutlineFeed::Node& n = handed[i].second;
            EXPECT_LT(n.parent, int(i)) << "a parent comes before its children";
            if (n.parent == parent)
                level.push_back(OutlineNode{n.title, n.page, n.top, childrenOf(int(i))});
        }
        return level;
    };
    const std::vector<OutlineNode> roots = childrenOf(-1);
    for (const auto& [made, node] : handed)
        EXPECT_LT(node.page, made) << node.title.toStdString() << ": handed out before its page was made";
    // Everything has been handed out by now, so asking again with the same group starts must not
    // repeat a node.
    EXPECT_TRUE(feed.take(gen.document()->groupStarts(), gen.pageCount()).empty());

    // Writes a tree as nested text, title@page[children], so that a mismatch prints readably. The
    // tops of the nodes are not compared.
    std::function<QStringList(const std::vector<OutlineNode>&)> show = [&](const std::vector<OutlineNode>& level) {
        QStringList out;
        for (const OutlineNode& o : level)
            out << QString("%1@%2[%3]").arg(o.title).arg(o.page).arg(show(o.children).join(", "));
        return out;
    };
    EXPECT_EQ(show(roots), show(gen.document()->outline()));
    // Two lines, two days under the first and one under the second. Classifications add none.
    EXPECT_EQ(handed.size(), 5u);
}
