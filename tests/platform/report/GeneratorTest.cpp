/*
 * Produces small reports from rows held in memory and checks what lands on which page, in which
 * order and at what height. Most tests set up bands on a 100 mm page, run the generator to its end
 * through a shared helper, and compare the texts of the pages in the order they were printed.
 * Others call for one page at a time, to see the states between pages, failures and runs that must
 * not go on forever. A report is given the address of its pipeline, so in each test the rows have
 * to live as long as the report is produced.
 */
#include "platform/report/Generator.h"

#include "platform/core/Exception.h"
#include "platform/report/Report.h"
#include "platform/report/TextMetrics.h"

#include <gtest/gtest.h>

#include "QtPrinters.h"

using namespace valto::report;

namespace {

// A 100 x 100 mm page with 10 mm margins: 80 mm of body unless page bands take some.
void smallPage(Report& r)
{
    r.page().paperSize = {100, 100};
    r.page().margins = {10, 10, 10, 10};
}


// Runs the whole report and expects it to finish without failure. The document is shared, so it
// outlives the generator that goes out of scope here. The fixed clock lets tests compare the
// printed date.
std::shared_ptr<Document> generate(Report& r)
{
    Generator::Options o;
    o.clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(8, 30)); };
    Generator g(r, o);
    g.run();
    EXPECT_TRUE(g.isFinished());
    EXPECT_FALSE(g.hasFailed());
    return g.document();
}

QList<QStringList> pageTexts(const Document& d)
{
    QList<QStringList> out;
    for (int i = 0; i < d.pageCount(); ++i)
        out << d.page(i)->texts();
    return out;
}

// Rows 1 to n in a single column N. With n = 0 the pipeline has its column but no rows.
MemoryPipeline numbered(int n)
{
    MemoryPipeline p({"N"}, {});
    for (int i = 1; i <= n; ++i)
        p.addRow({i});
    return p;
}

} // namespace

TEST(GeneratorTest, BandsFillPagesExactlyAndMoveWhenTheyDoNotFit)
{
    struct Case {
        int rows;
        double detailHeight;
        int pages;
        // The row expected at the top of the last page; 0 skips that check, for the case without
        // rows.
        int firstOnLastPage;
    } cases[] = {
        {4, 20, 1, 1},   // 4 x 20 mm fill the 80 mm body exactly
        {5, 20, 2, 5},   // the fifth moves
        {3, 26.7, 2, 3}, // 80.1 mm do not fit
        {0, 20, 1, 0},   // no rows: one page all the same
    };
    for (const Case& c : cases) {
        Report r;
        smallPage(r);
        MemoryPipeline p = numbered(c.rows);
        r.setPipeline(&p);
        r.detail().setHeight(c.detailHeight).data("N", {0, 0, 10, 0});
        auto doc = generate(r);
        ASSERT_EQ(doc->pageCount(), c.pages) << c.rows << " rows of " << c.detailHeight;
        if (c.firstOnLastPage > 0) {
            const auto* run = doc->page(c.pages - 1)->findText(QString::number(c.firstOnLastPage));
            ASSERT_NE(run, nullptr);
            // The body starts at the top margin of 10 mm, so a row that moved on must not keep any
            // offset from the page before.
            EXPECT_NEAR(Page::rectMm(*run).top(), 10, 0.01);
        }
    }
}

TEST(GeneratorTest, PageBandsFrameEveryPageAndReserveTheirRoom)
{
    Report r;
    smallPage(r);
    MemoryPipeline p = numbered(7);
    r.setPipeline(&p);
    r.pageHeader().setHeight(10).label("HEAD", {0, 0, 40, 0});
    r.pageFooter().setHeight(10).systemVariable(SystemVar::PageNumber, {60, 2, 20, 0}, {}, Align::Right);
    r.pageFooter().systemVariable(SystemVar::PrintDateTime, {0, 2, 40, 0});
    r.detail().setHeight(20).data("N", {0, 0, 10, 0});
    r.summary().setHeight(5).label("END", {0, 0, 20, 0});
    auto doc = generate(r);
    // body 60 mm: three rows a page; the summary follows row 7 on page 3
    ASSERT_EQ(doc->pageCount(), 3);
    // Texts come in the order they are printed: header, rows, then footer. Within the footer the
    // order is that in which its fields were added, not their position from left to right.
    EXPECT_EQ(pageTexts(*doc)[0], (QStringList{"HEAD", "1", "2", "3", "1", "05/03/2024 08:30"}));
    EXPECT_EQ(pageTexts(*doc)[2], (QStringList{"HEAD", "7", "END", "3", "05/03/2024 08:30"}));
    // This page holds rows 4 to 6, so the only "2" on it is the page number.
    const TextRun* pageNo = doc->page(1)->findText("2");
    ASSERT_NE(pageNo, nullptr);
    EXPECT_NEAR(Page::rectMm(*pageNo).top(), 82, 0.01); // footer at 100 - 10 - 10, +2
    // The last run is the print date, which was given no alignment. It must not take over the
    // right alignment of the page number before it.
    EXPECT_EQ(doc->page(1)->runs().back().align, Align::Left);
}

TEST(GeneratorTest, BandTallerThanAPageIsClippedOncePerRowNeverLooped)
{
    Report r;
    smallPage(r);
    MemoryPipeline p = numbered(3);
    r.setPipeline(&p);
    r.detail().setHeight(200).data("N", {0, 0, 10, 0});
    r.detail().label("below the page", {0, 150, 40, 0});
    // The shape reaches from 70 to 110 mm in a body of 80 mm, so 10 mm of it remain. The label at
    // 150 mm lies wholly outside and is dropped.
    r.detail().shape({0, 70, 50, 40}, Qt::gray);
    auto doc = generate(r);
    ASSERT_EQ(doc->pageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(doc->page(i)->texts(), QStringList{QString::number(i + 1)});
        ASSERT_EQ(doc->page(i)->rects().size(), 1u);
        EXPECT_NEAR(fromUnits(doc->page(i)->rects()[0].h), 10, 0.01); // cut at the body's end
    }
}

namespace {

// Master rows of two nested groups: LINE (outer) and DAY (inner).
struct GroupFixture {
    Report r;
    MemoryPipeline p{{"LINE", "DAY", "N"}, {}};
    Group* line;
    Group* day;

    explicit GroupFixture(std::vector<QVariantList> data)
    {
        smallPage(r);
        p.setRows(std::move(data));
        r.setPipeline(&p);
        // The address is kept while a second group is added, so the report must not move its
        // groups when it gets another. Every band is 5 mm high, which makes 16 bands to a page.
        line = &r.addGroup("LINE");
        day = &r.addGroup("DAY");
        line->header().setHeight(5).data("LINE", {0, 0, 30, 0}).setDisplayFormat("");
        line->header().label("L:", {40, 0, 10, 0});
        line->footer().setHeight(5).label("end line", {0, 0, 30, 0});
        day->header().setHeight(5).data("DAY", {0, 0, 30, 0});
        day->footer().setHeight(5).label("end day", {0, 0, 30, 0});
        r.detail().setHeight(5).data("N", {0, 0, 10, 0});
    }
};

} // namespace

TEST(GeneratorTest, GroupsBreakOnValueAndWhenAnOuterGroupBreaks)
{
    // the day stays "d1" across the line change: the inner group breaks with the outer
    GroupFixture f({{"A", "d1", 1}, {"A", "d1", 2}, {"A", "d2", 3}, {"B", "d2", 4}});
    auto doc = generate(f.r);
    ASSERT_EQ(doc->pageCount(), 1);
    // Row 4 changes only LINE and keeps d2, yet the day closes and opens again. Footers run from
    // the inner group outwards, headers from the outer group inwards.
    EXPECT_EQ(doc->page(0)->texts(),
              (QStringList{"A", "L:", "d1", "1", "2", "end day", "d2", "3", "end day", "end line", "B", "L:", "d2",
                           "4", "end day", "end line"}));
}

// A server may return one column as an integer on one row and a float or text on another.
TEST(GeneratorTest, BreakValuesAreTheSameAsValuesOrAsTexts)
{
    struct Case {
        QVariant a, b;
        bool same;
    };
    // A number and its text count as the same value, but null equals only null: neither 0 nor an
    // empty text. Letter case matters.
    const Case cases[] = {
        {QVariant(qint64(45000)), QVariant(45000.0), true},
        {QVariant(QStringLiteral("7")), QVariant(7), true},
        {QVariant(), QVariant(), true},
        {QVariant(), QVariant(0), false},
        {QVariant(QStringLiteral("")), QVariant(), false},
        {QVariant(1), QVariant(2), false},
        {QVariant(QStringLiteral("A")), QVariant(QStringLiteral("a")), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sameBreakValue(c.a, c.b), c.same) << qPrintable(c.a.toString()) << " / " << qPrintable(c.b.toString());
        // Asked both ways round, because the result must not depend on which value came first.
        EXPECT_EQ(sameBreakValue(c.b, c.a), c.same) << qPrintable(c.b.toString()) << " / " << qPrintable(c.a.toString());
    }
}

TEST(GeneratorTest, NewPagePerGroupValueWithoutBlankPages)
{
    GroupFixture f({{"A", "d1", 1}, {"A", "d2", 2}, {"B", "d2", 3}});
    f.day->setNewPage(true); // an outer break makes one new page, not two
    f.line->setNewPage(true);
    auto doc = generate(f.r);
    const auto texts = pageTexts(*doc);
    // Row 3 changes the line, and both groups ask for a new page there. Three pages for three rows
    // show that the requests merge, and that the first group does not leave a blank page in front.
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0], (QStringList{"A", "L:", "d1", "1", "end day"}));
    EXPECT_EQ(texts[1], (QStringList{"d2", "2", "end day", "end line"}));
    EXPECT_EQ(texts[2], (QStringList{"B", "L:", "d2", "3", "end day", "end line"}));
}

TEST(GeneratorTest, GroupBreakOnTheLastRowClosesEveryGroup)
{
    // The last row opens a day of its own, so it has to be printed under a new header before the
    // end of the data closes the day, then the line, ahead of the summary.
    GroupFixture f({{"A", "d1", 1}, {"A", "d1", 2}, {"A", "d9", 3}});
    f.r.summary().setHeight(5).label("total", {0, 0, 20, 0});
    auto doc = generate(f.r);
    EXPECT_EQ(doc->page(0)->texts(),
              (QStringList{"A", "L:", "d1", "1", "2", "end day", "d9", "3", "end day", "end line", "total"}));
}

TEST(GeneratorTest, OnlyReprintingHeadersReturnOnContinuationPages)
{
    std::vector<QVariantList> data;
    for (int i = 1; i <= 20; ++i)
        data.push_back({"A", "d1", i});
    GroupFixture f(std::move(data));
    f.line->setReprintHeader(true); // the day header is not repeated
    auto doc = generate(f.r);
    // body 80 mm: page 1 holds 2 headers + 14 rows; page 2 the reprinted line header + 6 rows
    const auto texts = pageTexts(*doc);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0].mid(0, 4), (QStringList{"A", "L:", "d1", "1"}));
    EXPECT_EQ(texts[0].last(), "14");
    EXPECT_EQ(texts[1], (QStringList{"A", "L:", "15", "16", "17", "18", "19", "20", "end day", "end line"}));
    // The top margin of 10 mm plus the 5 mm of the one reprinted header.
    EXPECT_NEAR(Page::rectMm(*doc->page(1)->findText("15")).top(), 15, 0.01);
}

TEST(GeneratorTest, HiddenGroupBandsKeepTheGroupInForce)
{
    GroupFixture f({{"A", "d1", 1}, {"B", "d1", 2}});
    // Neither the header nor the footer of the line prints, but its value is still watched. The
    // day stays d1 in both rows, so its second header shows that the hidden outer group still
    // breaks the inner one.
    f.line->setBandsVisible(false);
    f.line->setNewPage(true);
    auto doc = generate(f.r);
    const auto texts = pageTexts(*doc);
    ASSERT_EQ(texts.size(), 2) << "the hidden group still starts a page";
    EXPECT_EQ(texts[0], (QStringList{"d1", "1", "end day"}));
    EXPECT_EQ(texts[1], (QStringList{"d1", "2", "end day"}));
}

TEST(GeneratorTest, FootersShowTheLastRowOfTheirGroup)
{
    GroupFixture f({{"A", "d1", 1}, {"A", "d1", 2}, {"B", "d2", 3}});
    f.line->footer().data("N", {40, 0, 10, 0});
    f.r.summary().setHeight(5).data("LINE", {0, 0, 20, 0});
    f.r.pageFooter().setHeight(5).data("DAY", {0, 0, 20, 0});
    auto doc = generate(f.r);
    const QStringList t = doc->page(0)->texts();
    // A group's end is known only once the next row has been read, when the pipeline already
    // stands on row 3. The footer must still show 2, the last row of its own group.
    EXPECT_EQ(t.mid(t.indexOf("end line"), 2), (QStringList{"end line", "2"}));
    EXPECT_EQ(t.mid(t.lastIndexOf("end line"), 2), (QStringList{"end line", "3"}));
    EXPECT_EQ(t.mid(t.size() - 2), (QStringList{"B", "d2"}));
}

TEST(GeneratorTest, HeadersReprintedAboveASpilledFooterNameTheGroupItCloses)
{
    // Page 1 is full with the two headers and 14 rows of A/d1; the day footer of d1 moves on
    // to page 2 while the master already stands on B/d2.
    std::vector<QVariantList> data;
    // Two headers and 14 rows of 5 mm fill the 80 mm exactly, leaving no room for a footer.
    for (int i = 1; i <= 14; ++i)
        data.push_back({"A", "d1", i});
    data.push_back({"B", "d2", 15});
    GroupFixture f(std::move(data));
    f.line->setReprintHeader(true);
    f.day->setReprintHeader(true);
    auto doc = generate(f.r);
    const auto texts = pageTexts(*doc);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0].last(), "14");
    // The reprinted headers still say A and d1 although the current row is B, and B's own headers
    // follow after the footers.
    EXPECT_EQ(texts[1], (QStringList{"A", "L:", "d1", "end day", "end line", "B", "L:", "d2", "15", "end day",
                                     "end line"}));
}

namespace {

// Left edges of 17 columns. The steps are 10.16 mm except the one from the second to the third,
// which is 12.7 mm, so code that assumes even spacing would be caught.
std::vector<double> shippingColumns()
{
    return {0, 10.16, 22.86, 33.02, 43.18, 53.34, 63.5, 73.66, 83.82, 93.98, 104.14, 114.3, 124.46, 134.62, 144.78,
            154.94, 165.1};
}

struct SubReportFixture {
    Report r;
    // A single master row gives one detail band, which holds the whole list.
    MemoryPipeline master{{"K"}, {{1}}};
    MemoryPipeline items{{"SEQUENCIA"}, {}};
    SubReport* list;

    explicit SubReportFixture(int itemCount)
    {
        r.page().margins = {12.7, 12.7, 12.7, 12.7};
        r.setPipeline(&master);
        // Two items share a number: item 0 is 100A, item 1 is 100B, item 39 is 119B.
        for (int i = 0; i < itemCount; ++i)
            items.addRow({QString("%1%2").arg(100 + i / 2).arg(i % 2 ? 'B' : 'A')});
        // The column header alone is 6.615 mm high, more than the band, so the band has to grow to
        // hold the list.
        r.detail().setHeight(5.027).setCanGrow(true);
        list = &r.detail().subReport({0, 0, 184.6, 5.027});
        list->setColumnPositions(shippingColumns());
        Report& child = list->report();
        child.setPipeline(&items);
        const FontSpec bi8 = FontSpec::arial(8).withBold().withItalic();
        child.columnHeader().setHeight(6.615).label("Seq.", {0, 1.323, 7.938, 0}, bi8, Align::Right);
        child.detail().setHeight(4.498).data("SEQUENCIA", {0, 0, 7.938, 0}, FontSpec::arial(8).withItalic(), Align::Right);
    }
};

} // namespace

TEST(GeneratorTest, SubReportFillsColumnsLeftToRightUnderAHeaderEach)
{
    SubReportFixture f(40);
    auto doc = generate(f.r);
    ASSERT_EQ(doc->pageCount(), 1);
    const Page& page = *doc->page(0);
    // Runs of one line share the same y, so this map gathers the lines from top to bottom, each
    // with its texts in the order printed.
    std::map<int, QStringList> byLine; // line top (0.01 mm) -> texts
    int headers = 0;
    for (const TextRun& run : page.runs()) {
        if (page.text(run) == "Seq.") {
            ++headers;
            EXPECT_NEAR(Page::rectMm(run).top(), 12.7 + 1.323, 0.01);
            continue;
        }
        byLine[run.y] << page.text(run);
    }
    // 40 items over 17 columns make lines of 17, 17 and 6. Each column has a header, so 17 in all.
    EXPECT_EQ(headers, 17);
    ASSERT_EQ(byLine.size(), 3u);
    auto it = byLine.begin();
    EXPECT_EQ(it->second.size(), 17);
    EXPECT_EQ(it->second.first(), "100A");
    EXPECT_EQ((++it)->second.size(), 17);
    EXPECT_EQ((++it)->second, (QStringList{"117A", "117B", "118A", "118B", "119A", "119B"}));
    // third column starts 12.7 mm after the second; right-aligned in 7.938 mm
    const TextRun* third = page.findText("101A");
    ASSERT_NE(third, nullptr);
    EXPECT_NEAR(Page::rectMm(*third).left(), 12.7 + 22.86, 0.01);
    EXPECT_EQ(third->align, Align::Right);
    // 108B is item 17, the first to wrap into the second line: below the margin, the header and
    // one row.
    EXPECT_NEAR(Page::rectMm(*page.findText("108B")).top(), 12.7 + 6.615 + 4.498, 0.01);
}

TEST(GeneratorTest, SubReportContinuesOnTheNextPageWithItsHeader)
{
    // 17 x 80 items = 80 lines of 4.498 mm: more than the ~271 mm body holds
    SubReportFixture f(17 * 80);
    f.r.summary().setHeight(5).label("after", {0, 0, 20, 0});
    auto doc = generate(f.r);
    ASSERT_EQ(doc->pageCount(), 2);
    int items = 0;
    for (int i = 0; i < 2; ++i) {
        const QStringList t = doc->page(i)->texts();
        EXPECT_EQ(t.count("Seq."), 17) << "page " << i + 1;
        // Takes off the 17 headers of each page and the summary's text on the second, so that just
        // items are counted.
        items += t.size() - 17 - (i == 1 ? 1 : 0);
    }
    EXPECT_EQ(items, 17 * 80);
    const double body = 297 - 2 * 12.7;
    // (271.6 - 6.615) / 4.498 is 58.9, so 58 lines go on the first page and the other 22 on the
    // second. The height of 297 mm holds because the fixture leaves the paper size at its default.
    const int linesOnFirst = static_cast<int>((body - 6.615) / 4.498);
    EXPECT_EQ(doc->page(0)->texts().size(), 17 + linesOnFirst * 17);
    EXPECT_EQ(doc->page(1)->texts().last(), "after");
}

TEST(GeneratorTest, SubReportFooterTallerThanAPageIsClippedNotMovedOnForever)
{
    SubReportFixture f(5);
    f.list->report().columnFooter().setHeight(300).label("total", {0, 1, 20, 0});
    Generator g(f.r);
    // At most ten pages, so a footer that is moved on forever fails the test instead of hanging
    // it.
    for (int i = 0; i < 10 && g.nextPage(); ++i) {
    }
    ASSERT_TRUE(g.isFinished());
    EXPECT_FALSE(g.hasFailed());
    ASSERT_EQ(g.pageCount(), 2);
    // The footer is moved on once, since it does not fit under the items. On the fresh page it
    // still does not fit, and there it is printed and cut.
    EXPECT_EQ(g.document()->page(0)->texts().count("total"), 0);
    EXPECT_EQ(g.document()->page(1)->texts().count("total"), 1);
}

TEST(GeneratorTest, EmptySubReportPrintsNothingButItsBand)
{
    SubReportFixture f(0);
    f.r.detail().label("x", {100, 0, 5, 0});
    auto doc = generate(f.r);
    // Without items there are no column headers either.
    EXPECT_EQ(doc->page(0)->texts(), QStringList{"x"});
}

TEST(GeneratorTest, MemoWrapsAtWordsAndStretchesAcrossPages)
{
    Report r;
    smallPage(r);
    QString text;
    for (int i = 0; i < 100; ++i)
        text += QString("word%1 ").arg(i);
    MemoryPipeline p({"KEY", "TEXT"}, {{"a", text.trimmed()}, {"b", "short"}});
    r.setPipeline(&p);
    r.detail().setHeight(3.704).setCanGrow(true).data("KEY", {0, 0, 10, 0});
    r.detail().memo({20, 0, 30, 3.704}, FontSpec::arial(8)).setField("TEXT");
    auto doc = generate(r);

    const double lh = TextMetrics::instance().lineHeight(FontSpec::arial(8));
    const QStringList wrapped = TextMetrics::instance().wrap(FontSpec::arial(8), text.trimmed(), 30);
    // The limit is worked out from the measured line height, so the test follows the font metrics
    // in use. The two checks after it make sure that the text really crosses exactly one page
    // break.
    const int perPage = static_cast<int>(80 / lh);
    ASSERT_GT(wrapped.size(), perPage) << "the fixture must overflow one page";
    ASSERT_LT(wrapped.size(), 2 * perPage) << "and fit on two";
    ASSERT_EQ(doc->pageCount(), 2);
    QStringList printed = doc->page(0)->texts();
    EXPECT_EQ(printed.takeFirst(), "a");
    EXPECT_EQ(printed.size(), perPage);
    QStringList second = doc->page(1)->texts();
    EXPECT_EQ(second.takeLast(), "short");
    EXPECT_EQ(second.takeLast(), "b");
    // Both parts joined must give the wrapped text again, so no line is lost or printed twice at
    // the page break.
    EXPECT_EQ(printed + second, wrapped);
    for (const QString& line : wrapped)
        EXPECT_LE(TextMetrics::instance().width(FontSpec::arial(8), line), 30 + 1e-6);
    // the next row follows right under the memo's last line
    EXPECT_NEAR(Page::rectMm(*doc->page(1)->findText("b")).top(), 10 + lh * second.size(), 0.02);
}

TEST(GeneratorTest, EventsSetContentBeforeItPrints)
{
    GroupFixture f({{"A", "d1", 1}, {"A", "d1", 2}, {"A", "d2", 3}});
    MemoryPipeline items({"SEQ", "TOTAL"}, {});
    SubReport& list = f.r.detail().setCanGrow(true).subReport({20, 0, 60, 5});
    list.setColumnPositions({0, 10, 20});
    list.report().setPipeline(&items);
    list.report().detail().setHeight(5).data("SEQ", {0, 0, 8, 0});
    Label& total = f.day->footer().label("?", {40, 0, 10, 0});
    Label& title = f.r.pageHeader().setHeight(5).label("design", {0, 0, 50, 0});

    int runs = 0;
    // Called once per production of the report and not per page or row, as the "run 2" at the end
    // shows. The caption "design" is never printed.
    f.r.onBeforePrint([&](Report&) { title.setCaption(QString("run %1").arg(++runs)); });
    // the inner header re-reads the detail rows for its day, as a window re-opens a query
    f.day->header().onBeforePrint([&](Band& sender) {
        EXPECT_EQ(&sender, &f.day->header());
        const QString day = f.p.value("DAY").toString();
        items.setRows(day == "d1" ? std::vector<QVariantList>{{"s1", 2}, {"s2", 2}} : std::vector<QVariantList>{{"s9", 1}});
    });
    // Runs after each detail, once its list has been read. The day footer prints later and so
    // shows the total left by the last detail: 2 for d1 and 1 for d2.
    f.r.detail().onAfterPrint([&](Band&) { total.setCaption(items.value("TOTAL").toString()); });

    auto doc = generate(f.r);
    EXPECT_EQ(doc->page(0)->texts(), (QStringList{"run 1", "A", "L:", "d1", "1", "s1", "s2", "2", "s1", "s2", "end day", "2",
                                                  "d2", "3", "s9", "end day", "1", "end line"}));
    auto again = generate(f.r);
    EXPECT_EQ(again->page(0)->texts().first(), "run 2");
}

TEST(GeneratorTest, PagesAreAvailableOneAtATime)
{
    Report r;
    smallPage(r);
    MemoryPipeline p = numbered(100);
    r.setPipeline(&p);
    r.detail().setHeight(20).data("N", {0, 0, 10, 0});
    Generator g(r);
    ASSERT_TRUE(g.nextPage());
    EXPECT_EQ(g.document()->pageCount(), 1);
    // Four rows of 20 mm fill the page. The bound leaves room for the fifth row, which has to be
    // read before it is known not to fit.
    EXPECT_LE(p.position(), 5) << "the first page must not wait for the whole pass";
    EXPECT_FALSE(g.document()->isComplete());
    int pages = 1;
    while (g.nextPage())
        ++pages;
    EXPECT_EQ(pages, 25);
    EXPECT_TRUE(g.document()->isComplete());
    // Asking for more after the end is allowed and simply returns false.
    EXPECT_FALSE(g.nextPage());
}

namespace {

class FailingPipeline : public MemoryPipeline {
public:
    using MemoryPipeline::MemoryPipeline;
    int failAt = -1;
    void next() override
    {
        // Moves on first and fails afterwards, so the rows before failAt have all been delivered.
        // The value -1 turns the failure off.
        MemoryPipeline::next();
        if (position() == failAt)
            throw valto::EDatabaseError("ORA-03113: end-of-file on communication channel");
    }
};

} // namespace

TEST(GeneratorTest, ErrorsOfPipelinesAndEventsLeaveTheGeneratorFailed)
{
    Report r;
    smallPage(r);
    FailingPipeline p({"N"}, {{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}});
    p.failAt = 6;
    r.setPipeline(&p);
    r.detail().setHeight(20).data("N", {0, 0, 10, 0});
    Generator g(r);
    // Rows 1 to 4 fill the first page, so it comes out whole. The error arises while the second is
    // being made.
    EXPECT_TRUE(g.nextPage());
    EXPECT_THROW(g.nextPage(), valto::EDatabaseError);
    EXPECT_TRUE(g.hasFailed());
    // After a failure the generator does not throw again but returns false, and the page already
    // finished stays in the document.
    EXPECT_FALSE(g.nextPage());
    EXPECT_EQ(g.pageCount(), 1);

    // an event handler's error leaves the same way, and the report can be produced again
    p.failAt = -1;
    r.detail().onBeforePrint([](Band&) { throw valto::Exception("handler failed"); });
    EXPECT_THROW(Generator(r).run(), valto::Exception);
    // An empty handler takes the failing one away. The same report then gives its nine rows on
    // three pages, so nothing of the failed runs is left in it.
    r.detail().onBeforePrint({});
    EXPECT_EQ(generate(r)->pageCount(), 3);
}

TEST(GeneratorTest, TextsShrinkToTheirWidthAndOthersOfTheSameFontKeepIts)
{
    Report r;
    smallPage(r);
    // Wide and narrow values in turn, and a label in the same font, so that a font found for
    // one text is never taken for another.
    MemoryPipeline p({"S"}, {{"1A"}, {"123456789012A"}, {"2B"}, {"987654321098B"}});
    r.setPipeline(&p);
    const FontSpec i8 = FontSpec::arial(8).withItalic();
    r.detail().setHeight(5).data("S", {0, 0, 10, 0}, i8, Align::Right).setShrinkToWidth(10, 2);
    r.detail().label("x", {20, 0, 10, 0}, i8);
    const auto doc = generate(r);
    ASSERT_EQ(doc->pageCount(), 1);
    const Page& page = *doc->page(0);
    // Four rows with a value and a label each.
    ASSERT_EQ(page.runs().size(), 8u);
    const Resources& res = doc->resources();
    for (size_t i = 0; i < page.runs().size(); ++i) {
        const TextRun& run = page.runs()[i];
        const QString text = page.text(run);
        // A run holds only a reference to its font, which is looked up in the document's
        // resources. A wrong match there would show as a narrow text in a reduced size or a wide
        // one in the full size.
        const FontSpec& font = res.font(run.font);
        // Wide values have 13 characters and narrow ones two. Only the wide ones may fall below 8
        // pt, and they must then fit in 10 mm.
        const bool wide = text.size() > 2 && text != "x";
        EXPECT_EQ(font.size < 8, wide) << text.toStdString() << " at " << font.size << " pt";
        EXPECT_TRUE(font.italic) << text.toStdString();
        if (wide) {
            EXPECT_LE(TextMetrics::instance().width(font, text), 10 + 1e-6) << text.toStdString();
        }
    }
}
