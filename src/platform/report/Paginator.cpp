/*
 * Fills pages from the top down, with m_y as the next free height and m_bottom as the limit above
 * the footer. openPage starts a page with its headers, printBand puts a job's band on it, and
 * finishPage adds the footer and passes the page on to the index, the sink and the document. A job
 * keeps its layout and row cursors, so a band that does not fit goes on where it stopped. When
 * printBand returns false it has closed the page, and another must be opened before the same job
 * is tried again. It can also close the page and return true, after a band too tall for a fresh
 * page.
 */
#include "platform/report/Paginator.h"

#include "platform/core/Exception.h"
#include "platform/core/ScopeGuard.h"
#include "platform/report/Band.h"
#include "platform/report/Format.h"
#include "platform/report/Report.h"

#include <algorithm>
#include <cmath>

namespace valto::report {

// The clock is read once here, so the print date and time agree on every page however long the run
// takes.
Paginator::Paginator(Report& report, const Generator::Options& options, Document& document, BandLayouter& layouter,
                     FieldValues& values)
    : m_report(report)
    , m_options(options)
    , m_document(document)
    , m_layouter(layouter)
    , m_values(values)
    , m_printTime(options.clock ? options.clock() : QDateTime::currentDateTime())
{
}

double Paginator::left() const { return m_report.page().margins.left(); }

// Resolved when an item is placed, not when its band is laid out: a band prepared on page 3 but
// moved on prints 4.
QString Paginator::systemText(const SystemVariable& v) const
{
    const FormatSettings& st = m_report.formats();
    switch (v.variable()) {
    case SystemVar::PageNumber:
        return v.displayFormat().isEmpty() ? QString::number(m_pageNo) : st.formatNumber(m_pageNo, v.displayFormat());
    case SystemVar::PrintDate:
        return st.formatDateTime(m_printTime, v.displayFormat().isEmpty() ? st.shortDateFormat : v.displayFormat());
    case SystemVar::PrintTime:
        return st.formatDateTime(m_printTime, v.displayFormat().isEmpty() ? st.shortTimeFormat : v.displayFormat());
    case SystemVar::PrintDateTime:
        return st.formatDateTime(m_printTime, v.displayFormat().isEmpty()
                                                  ? st.shortDateFormat + QLatin1Char(' ') + st.shortTimeFormat
                                                  : v.displayFormat());
    }
    return {};
}

void Paginator::place(const Item& it, double x, double top, double bandHeight, double clipBottom)
{
    QRectF b = it.box.translated(x, top);
    // Such a rectangle follows the height the band really got, which is known only at this point.
    if (it.kind == Item::Rect && it.parentHeight)
        b.setBottom(top + bandHeight);
    if (b.top() >= clipBottom - kLayoutEps)
        return;
    // Shapes and pictures are cut at the clip, but a text is printed whole or not at all. With the
    // clip at 270 mm, a text ending at 270.04 prints and one ending at 270.06 does not.
    switch (it.kind) {
    case Item::Text:
        if (b.bottom() > clipBottom + 0.05)
            return; // a half line is not printed
        if (it.lazy)
            m_page->text(b, systemText(*it.lazy), it.font, it.align);
        else
            m_page->text(b, it.text, it.font, it.align); // no copy of the text on the way
        break;
    case Item::Rect:
        if (b.bottom() > clipBottom)
            b.setBottom(clipBottom);
        m_page->rect(b, it.shape, it.fill, it.pen, it.penMm);
        break;
    case Item::Line:
        m_page->line(b.topLeft(), QPointF(b.right(), std::min(b.bottom(), clipBottom)), it.penMm, it.pen.rgba());
        break;
    case Item::Picture:
        if (b.bottom() > clipBottom)
            b.setBottom(clipBottom);
        m_page->image(b, it.image);
        break;
    }
}

void Paginator::openPage(const std::vector<bool>& active, bool closingGroup)
{
    ++m_pageNo;
    const QSizeF size = m_report.page().pageSize();
    m_page = std::make_unique<PageBuilder>(m_pageNo, size);
    m_y = m_report.page().margins.top();
    const Band& footer = m_report.pageFooter();
    // On paper 297 mm high with a 10 mm margin and a 12 mm footer, bodies end at 275 mm. The
    // footer's space is reserved now although it prints last.
    m_bottom = size.height() - m_report.page().margins.bottom() - (footer.isVisible() ? footer.height() : 0);
    if (m_bottom - m_y < 1.0)
        throw Exception(QStringLiteral("The page leaves no room between its margins and page bands"));
    m_pageHasBody = false;
    // The sink is started with the first page, so it has the report and resources before addPage
    // is called.
    if (!m_sinkStarted && m_options.sink) {
        m_options.sink->beginDocument(m_report, m_document.resources());
        m_sinkStarted = true;
    }
    printPageTopBand(m_report.pageHeader());
    m_values.reprintingForClosedRow = closingGroup;
    // The guard clears the flag even if a header throws, so later bands do not print with it set.
    const ScopeGuard reset([this] { m_values.reprintingForClosedRow = false; });
    // `active` is indexed by group, outermost first, so reprinted headers stack in their usual
    // order.
    for (size_t g = 0; g < active.size(); ++g) {
        const Group& group = m_report.group(static_cast<int>(g));
        if (active[g] && group.reprintHeader() && group.header().isVisible())
            printPageTopBand(m_report.group(static_cast<int>(g)).header());
    }
    // Headers do not count as body. Otherwise printBand would take the page for used and keep
    // moving a band that is too tall for any page.
    m_pageHasBody = false;
}

// Page header and reprinted group headers: printed whole, clipped if the page is too short.
void Paginator::printPageTopBand(Band& band)
{
    if (!band.isVisible())
        return;
    band.fireBeforePrint();
    auto layout = m_layouter.prepare(band);
    // Taking no more than the room left keeps m_y from passing m_bottom.
    const double h = std::min(layout->needed(), m_bottom - m_y);
    emitLayout(*layout, h, m_bottom);
    m_y += h;
    band.fireAfterPrint();
}

void Paginator::finishPage()
{
    Band& footer = m_report.pageFooter();
    if (footer.isVisible()) {
        footer.fireBeforePrint();
        const Items items = m_layouter.bandItems(footer, nullptr);
        const double paperHeight = m_report.page().pageSize().height();
        // The footer is measured up from the paper's edge and not from m_y, so it stands at the
        // same height on a page that is half full.
        const double top = paperHeight - m_report.page().margins.bottom() - footer.height();
        for (const Item& it : items)
            place(it, left(), top, footer.height(), paperHeight);
        footer.fireAfterPrint();
    }
    // After this the builder is spent. m_page is reset with it, so nothing can be placed until
    // openPage makes a new one.
    std::shared_ptr<const Page> done = m_page->finish();
    m_page.reset();
    ++m_finished;
    if (m_options.indexText)
        m_document.textIndex().add(done);
    if (m_options.sink)
        m_options.sink->addPage(*done, m_document.resources());
    // This comes last because it moves the pointer away, and the sink still reads the page before
    // it.
    if (m_options.keepPages)
        m_document.append(std::move(done));
}

// Prints as much of a band as `avail` allows and returns the height used; moving m_y is left to
// the caller. Each flow goes on from its own cursor, so calling again on the next page prints the
// following rows under a repeated header. `force` is for a fresh page, where waiting for more room
// would not help.
double Paginator::emitLayout(BandLayout& layout, double avail, double clip, bool force)
{
    // Flow items wait here until the fixed ones are placed, so a flow's rectangles paint over the
    // band's own.
    PlacedItems out;
    double used = 0;
    const bool first = !layout.firstDone;
    for (auto& f : layout.flows) {
        if (f->done())
            continue;
        // The designed offset counts only where the band starts; on later pages a flow begins at
        // the top of the free area.
        const double fy = first ? f->top : 0;
        const double room = avail - fy - f->headerHeight();
        const int remaining = f->rowCount() - f->cursor;
        // With 20.5 mm of room and rows of 6 mm, three rows fit; negative room gives none. Rows
        // without height would divide by zero, so all of them are taken at once.
        int rows = f->rowHeight() <= kLayoutEps
            ? remaining
            : static_cast<int>(std::clamp(std::floor((room + kLayoutEps) / f->rowHeight()), 0.0, double(remaining)));
        // One row is printed even if it is too tall, so the cursor moves on and the job comes to
        // an end.
        if (force && rows == 0 && f->cursor < f->rowCount())
            rows = 1;
        // Leaving before the header keeps it from standing alone at the foot of a page while its
        // rows are on the next.
        if (rows == 0 && f->cursor < f->rowCount())
            continue;
        double cy = m_y + fy;
        f->emitHeader(left() + f->left, cy, out);
        cy += f->headerHeight();
        for (int i = 0; i < rows; ++i) {
            f->emitRow(f->cursor++, left() + f->left, cy, out);
            cy += f->rowHeight();
        }
        // On a fresh page with no rows left, a footer taller than the page prints clipped:
        // moving it on would only repeat this page forever.
        const bool footerFits = (cy - m_y) + f->footerHeight() <= avail + kLayoutEps;
        if (f->cursor >= f->rowCount() && !f->footerDone && (footerFits || (force && rows == 0))) {
            f->emitFooter(left() + f->left, cy, out);
            cy += f->footerHeight();
            f->footerDone = true;
        }
        used = std::max(used, cy - m_y);
    }
    double bandHeight = used;
    if (first) {
        // A band 10 mm high whose lowest fixed item ends at 14 mm becomes 14 mm if it can grow and
        // stays at 10 if not. Longer flows stretch it further, up to `avail`.
        const double designed = layout.canGrow ? std::max(layout.height, layout.fixedBottom) : layout.height;
        bandHeight = std::min(std::max(used, designed), avail);
        for (const Item& it : layout.fixed)
            place(it, left(), m_y, bandHeight, std::min(clip, m_y + avail));
        // Set only after the fixed items are placed; later calls use it to leave them out.
        layout.firstDone = true;
    }
    for (const auto& [pt, it] : out)
        place(*it, pt.x(), pt.y(), 0, clip);
    return bandHeight;
}

bool Paginator::printBand(Job& job)
{
    Band& band = *job.band;
    // A job that comes back after a page break skips this block, so BeforePrint fires once per
    // band and the prepared rows are kept.
    if (!job.started) {
        job.started = true;
        if (!band.isVisible())
            return true;
        band.fireBeforePrint();
        // The handler may have hidden the band, so visibility is tested again before any layout is
        // made.
        if (!band.isVisible())
            return true;
        job.layout = m_layouter.prepare(band);
    }
    if (!job.layout)
        return true;
    BandLayout& layout = *job.layout;
    const double avail = m_bottom - m_y;
    if (layout.needed() <= avail + kLayoutEps) {
        // Must come before emitLayout, which sets firstDone, and before m_y moves, as the start is
        // recorded at the band's top.
        noteGroupStart(job);
        m_y += emitLayout(layout, avail, m_bottom, false);
        // flows shorter than the band height are complete; use the full need
        if (layout.flowsDone()) {
            m_pageHasBody = true;
            band.fireAfterPrint();
            return true;
        }
    }
    if (m_pageHasBody) {
        // Move to the next page unless a stretching band can start here with some rows.
        if (!layout.splittable() || layout.firstDone || !fitsFirstRows(layout, avail)) {
            finishPage();
            return false;
        }
        // The band starts here and goes on overleaf, so this page is the one noted for its group.
        noteGroupStart(job);
        emitLayout(layout, avail, m_bottom, false);
        finishPage();
        return finishIfDone(band, layout);
    }
    // Fresh page and still too tall: split what stretches, clip the rest. Always progresses.
    noteGroupStart(job);
    // m_y is not advanced, because the page is closed right after.
    emitLayout(layout, avail, m_bottom, true);
    finishPage();
    // A band that cannot be split is finished once it has been clipped; what did not fit is not
    // carried over.
    if (!layout.splittable()) {
        band.fireAfterPrint();
        return true;
    }
    return finishIfDone(band, layout);
}

void Paginator::noteGroupStart(const Job& job)
{
    // A header that runs on to another page has firstDone set by then, so each printed value is
    // noted once.
    if (job.group < 0 || job.band->kind() != BandKind::GroupHeader || job.layout->firstDone)
        return;
    std::vector<const Item*> texts;
    // Lazy texts such as page numbers have no fixed wording yet, so they stay out of titles.
    for (const Item& it : job.layout->fixed)
        if (it.kind == Item::Text && !it.lazy && !it.text.trimmed().isEmpty())
            texts.push_back(&it);
    // Sorts by row and then from left to right; texts at the same place keep their layout order.
    std::stable_sort(texts.begin(), texts.end(), [](const Item* a, const Item* b) {
        return a->box.top() < b->box.top() || (a->box.top() == b->box.top() && a->box.left() < b->box.left());
    });
    const Group& group = m_report.group(job.group);
    QStringList heading;
    for (const Item* it : texts)
        heading << it->text.simplified();
    // A header of several rows (a plant's name above the line) is titled by the row that
    // prints the group's own value: the other rows are alike from one node to the next.
    const auto own = std::find_if(texts.begin(), texts.end(), [&](const Item* it) {
        return it->data && it->data->field().compare(group.breakField(), Qt::CaseInsensitive) == 0;
    });
    if (own != texts.end()) {
        const double rowTop = (*own)->box.top();
        texts.erase(std::remove_if(texts.begin(), texts.end(),
                                   [&](const Item* it) { return std::abs(it->box.top() - rowTop) > 0.5; }),
                    texts.end());
    }
    QStringList title;
    for (const Item* it : texts)
        title << it->text.simplified();
    // Page numbers start at 1 but starts hold a page index, hence the minus one.
    m_document.addGroupStart(GroupStart{job.group, group.outline(), m_pageNo - 1, m_y, title.join(QLatin1Char(' ')),
                                        heading.join(QLatin1Char(' '))});
}

bool Paginator::finishIfDone(Band& band, BandLayout& layout)
{
    // While rows or footers remain the job stays open, and AfterPrint waits for the page that
    // completes the band.
    if (!layout.flowsDone())
        return false;
    band.fireAfterPrint();
    return true;
}

bool Paginator::fitsFirstRows(const BandLayout& layout, double avail) const
{
    if (layout.fixedBottom > avail + kLayoutEps)
        return false;
    // Each unfinished flow needs its header and one row: a top of 8, a header of 6 and a row of 5
    // ask for 19 mm. If one flow falls short, the whole band moves on.
    for (const auto& f : layout.flows)
        if (!f->done() && f->top + f->headerHeight() + f->rowHeight() > avail + kLayoutEps)
            return false;
    return true;
}

} // namespace valto::report
