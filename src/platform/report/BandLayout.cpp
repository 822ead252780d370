/*
 * Turns a report band into positioned items and works out how much height they need.
 * BandLayouter::prepare() walks the visible elements: fixed ones become items, while stretching
 * memos and sub-reports become flows, whose rows are emitted one by one from a cursor. FieldValues
 * supplies the data, live from the pipeline or from a snapshot, so collectFields() has to run
 * before takeSnapshot(). Emitted items are pointers into their flow, so the layout must outlive
 * whatever was emitted from it.
 */
#include "platform/report/BandLayout.h"

#include "platform/core/Exception.h"
#include "platform/report/Band.h"
#include "platform/report/Format.h"
#include "platform/report/Group.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "platform/report/TextMetrics.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace valto::report {

// ---- flows ----------------------------------------------------------------------------------

double Flow::remainingHeight() const
{
    if (done())
        return 0;
    // Header and footer count in full even when rows are already out. With a header of 5, a footer
    // of 3 and 10 rows of 4 mm, a cursor at 6 gives 5 + 16 + 3 = 24.
    return headerHeight() + (rowCount() - cursor) * rowHeight() + footerHeight();
}

void MemoFlow::emitRow(int row, double x, double y, PlacedItems& out) const
{
    // Hands out the address of the stored line, so `lines` must not change while the placed items
    // are in use.
    out.emplace_back(QPointF(x, y), &lines[static_cast<size_t>(row)]);
}

ColumnFlow::~ColumnFlow()
{
    // Gives the cell buffer back to the layouter for the next sub-report, but keeps the larger of
    // the two. `spare` points to a member of the layouter, which therefore has to outlive the
    // flow.
    if (spare && cellItems.capacity() > spare->capacity()) {
        cellItems.clear();
        *spare = std::move(cellItems);
    }
}

int ColumnFlow::rowCount() const
{
    const int n = static_cast<int>(columns.size());
    // Rounds up, so a last row that is only partly filled still counts: 7 cells in 3 columns give
    // (7 + 2) / 3 = 3 rows. `columns` must not be empty, or this divides by zero; subReportFlow()
    // puts in a single column at 0 when none is given.
    return (static_cast<int>(cellEnd.size()) + n - 1) / n;
}

void ColumnFlow::emitHeader(double x, double y, PlacedItems& out) const
{
    // The header is repeated above each column, whereas emitFooter() places the footer once for
    // the whole list.
    for (double c : columns)
        for (const Item& it : header)
            out.emplace_back(QPointF(x + c, y), &it);
}

void ColumnFlow::emitRow(int row, double x, double y, PlacedItems& out) const
{
    const size_t n = columns.size();
    for (size_t c = 0; c < n; ++c) {
        const size_t idx = static_cast<size_t>(row) * n + c;
        if (idx >= cellEnd.size())
            break;
        // cellEnd holds, for each cell, the index just past its last item, and a cell starts where
        // the one before it ends. With ends 3, 5, 9 and two columns, row 1 starts at cell 2, which
        // owns items 5 to 8; cell 3 does not exist, so the row stops there.
        for (size_t i = idx ? cellEnd[idx - 1] : 0; i < cellEnd[idx]; ++i)
            out.emplace_back(QPointF(x + columns[c], y), &cellItems[i]);
    }
}

void ColumnFlow::emitFooter(double x, double y, PlacedItems& out) const
{
    for (const Item& it : footer)
        out.emplace_back(QPointF(x, y), &it);
}

bool BandLayout::flowsDone() const
{
    // True for a band without flows.
    return std::all_of(flows.begin(), flows.end(), [](const auto& f) { return f->done(); });
}

double BandLayout::needed() const
{
    // Once the first part is out, the fixed items and the designed height no longer count, and the
    // flows are measured without their top offset. The tallest remainder decides, as flows lie
    // side by side.
    if (firstDone) {
        double h = 0;
        for (const auto& f : flows)
            h = std::max(h, f->remainingHeight());
        return h;
    }
    double h = height;
    if (canGrow)
        h = std::max(h, fixedBottom);
    // Flows enlarge the band even when canGrow is off; that flag concerns the fixed items alone. A
    // band of 10 mm with a flow at top 8 that still needs 24 asks for 32.
    for (const auto& f : flows)
        h = std::max(h, f->top + f->remainingHeight());
    return h;
}

// ---- field values ---------------------------------------------------------------------------

Pipeline* pipelineOf(const DataText& e) { return e.pipeline() ? e.pipeline() : e.band()->report().pipeline(); }
Pipeline* pipelineOf(const Memo& e) { return e.pipeline() ? e.pipeline() : e.band()->report().pipeline(); }
Pipeline* pipelineOf(const Group& g) { return g.pipeline() ? g.pipeline() : g.header().report().pipeline(); }

QString FieldValues::key(const Pipeline* p, const QString& field)
{
    // The pipeline's address keeps equal field names of two pipelines apart, and the upper case
    // lets "Total" and "TOTAL" share one entry.
    return QString::number(reinterpret_cast<quintptr>(p), 16) + QLatin1Char(':') + field.toUpper();
}

bool FieldValues::masterEof() const { return m_report.pipeline() && m_report.pipeline()->eof(); }

QVariant FieldValues::value(Pipeline* p, const QString& field, const Band& band) const
{
    if (!p)
        return {};
    // These bands print when the pipeline may already stand on the next row or at its end, so a
    // live read would show the wrong row. reprintingForClosedRow asks for the same treatment in
    // the other bands.
    const bool afterRows = band.kind() == BandKind::GroupFooter || band.kind() == BandKind::Summary
        || band.kind() == BandKind::PageFooter || masterEof() || reprintingForClosedRow;
    // The snapshot belongs to this report's own bands; a band of a sub-report reads its pipeline
    // live. A field that was not collected also falls through to the live value.
    if (afterRows && m_haveSnapshot && &band.report() == &m_report) {
        auto it = m_snapshot.constFind(key(p, field));
        if (it != m_snapshot.constEnd())
            return *it;
    }
    return p->value(field);
}

void FieldValues::collectFields()
{
    // Hidden elements are collected too, so one that an event handler shows later still finds its
    // value in the snapshot.
    for (Band* b : m_report.bands()) {
        for (const auto& e : b->elements()) {
            if (e->kind() == ElementKind::DataText) {
                const auto& d = static_cast<const DataText&>(*e);
                addField(pipelineOf(d), d.field());
            } else if (e->kind() == ElementKind::Memo && !static_cast<const Memo&>(*e).field().isEmpty()) {
                const auto& m = static_cast<const Memo&>(*e);
                addField(pipelineOf(m), m.field());
            }
        }
    }
}

void FieldValues::addField(Pipeline* p, const QString& field)
{
    if (p)
        m_fields.push_back({p, field, key(p, field)});
}

void FieldValues::takeSnapshot()
{
    // Has to run while the pipelines still stand on the row to be remembered. Each call overwrites
    // the previous values, and a field used by several elements ends up in one entry.
    for (const FieldRef& f : m_fields)
        m_snapshot.insert(f.key, f.pipeline->value(f.field));
    m_haveSnapshot = true;
}

// ---- band layout ----------------------------------------------------------------------------

BandLayouter::BandLayouter(Report& report, Resources& resources, const FieldValues& values)
    : m_report(report), m_resources(resources), m_values(values), m_metrics(TextMetrics::instance())
{
}

// Raises no events and takes the elements as they are at this moment, so whatever a before-print
// handler changes counts only if it ran earlier.
std::unique_ptr<BandLayout> BandLayouter::prepare(Band& band)
{
    auto layout = std::make_unique<BandLayout>();
    layout->height = band.height();
    layout->canGrow = band.canGrow();
    layout->fixed = bandItems(band, layout.get());
    for (const Item& it : layout->fixed)
        if (!it.parentHeight)
            layout->fixedBottom = std::max(layout->fixedBottom, it.box.bottom());
    return layout;
}

Items BandLayouter::bandItems(Band& band, BandLayout* layout)
{
    Items out;
    bandItems(band, layout, out);
    return out;
}

// Appends to `out` without clearing it, which lets subReportFlow() gather the cells of all rows in
// one buffer.
void BandLayouter::bandItems(Band& band, BandLayout* layout, Items& out)
{
    for (const auto& e : band.elements())
        if (e->isVisible())
            addElement(*e, band, out, layout);
}

void BandLayouter::addElement(const Element& e, const Band& band, Items& out, BandLayout* layout)
{
    switch (e.kind()) {
    case ElementKind::Label: addLabel(static_cast<const Label&>(e), out); break;
    case ElementKind::DataText: addDataText(static_cast<const DataText&>(e), band, out); break;
    case ElementKind::SystemVariable: addSystemVariable(static_cast<const SystemVariable&>(e), out); break;
    case ElementKind::Image: addImage(static_cast<const Image&>(e), out); break;
    case ElementKind::Shape: addShape(static_cast<const Shape&>(e), out); break;
    case ElementKind::Line: addLine(static_cast<const Line&>(e), out); break;
    case ElementKind::Memo: addMemo(static_cast<const Memo&>(e), band, out, layout); break;
    case ElementKind::SubReport: addSubReport(static_cast<const SubReport&>(e), layout); break;
    }
}

BandLayouter::FontUse& BandLayouter::fontUse(const FontSpec& f) const
{
    // Exact equality: a spelling that differs only in case gets an entry of its own, and the
    // resources still resolve it to the same index.
    for (FontUse& u : m_fontUses)
        if (u.spec.size == f.size && u.spec.bold == f.bold && u.spec.italic == f.italic && u.spec.color == f.color
            && u.spec.family == f.family)
            return u;
    // The returned reference holds only until the next call, since the table may be emptied or may
    // grow.
    if (m_fontUses.size() >= 64)
        m_fontUses.clear(); // a report that sizes its texts one by one
    return m_fontUses.emplace_back(FontUse{f});
}

int BandLayouter::fontIndex(const FontSpec& f) const
{
    FontUse& u = fontUse(f);
    // A negative index means the resources have not been asked yet; later calls for the same font
    // reuse the answer.
    if (u.index < 0)
        u.index = m_resources.fontIndex(f);
    return u.index;
}

Item BandLayouter::textItem(const TextElement& e, const QString& text) const
{
    Item it;
    it.kind = Item::Text;
    it.align = e.alignment();
    QRectF b = e.box().toRectF();
    FontUse& own = fontUse(e.font()); // looked up once for both questions
    // A box without a height gets the line height of the designed font, even if the text is shrunk
    // below.
    if (b.height() <= 0) {
        if (own.lineHeight < 0)
            own.lineHeight = m_metrics.lineHeight(e.font());
        b.setHeight(own.lineHeight);
    }
    std::optional<FontSpec> shrunk; // the element's own font otherwise, not copied
    if (e.shrinkWidth() > 0) {
        shrunk = e.font();
        const double natural = m_metrics.width(*shrunk, text);
        shrunk->size = fittingSize(shrunk->size, natural, e.shrinkWidth(), e.shrinkMinSize());
        // On the baseline of the designed size, so a shrunk entry stands in line with the others.
        b.translate(0, m_metrics.ascent(e.font()) - m_metrics.ascent(*shrunk));
        it.font = fontIndex(*shrunk); // `own` may be gone: the table can be renewed
    } else {
        if (own.index < 0)
            own.index = m_resources.fontIndex(e.font());
        it.font = own.index;
    }
    const FontSpec& font = shrunk ? *shrunk : e.font();
    if (e.autoSize()) {
        // Measures with the font in use, shrunk or not, and keeps the edge the text is aligned to.
        // For a box from 20 to 60 and a text 15 wide, right alignment gives 45 to 60 and centring
        // 32.5 to 47.5.
        const double w = m_metrics.width(font, text);
        if (e.alignment() == Align::Right)
            b.setLeft(b.right() - w);
        else if (e.alignment() == Align::Center)
            b = QRectF(b.center().x() - w / 2, b.top(), w, b.height());
        else
            b.setWidth(w);
    }
    it.box = b;
    it.text = text;
    return it;
}

void BandLayouter::addLabel(const Label& e, Items& out) const { out.push_back(textItem(e, e.caption())); }

void BandLayouter::addDataText(const DataText& e, const Band& band, Items& out) const
{
    Pipeline* p = pipelineOf(e);
    // The value is read during layout, so the pipeline must stand on the band's row now. Without a
    // pipeline the value is empty and the type Auto.
    const QVariant v = m_values.value(p, e.field(), band);
    Item it = textItem(e, formatValue(v, p ? p->fieldType(e.field()) : FieldType::Auto, e.displayFormat(),
                                      m_report.formats()));
    it.data = &e;
    out.push_back(std::move(it));
}

void BandLayouter::addSystemVariable(const SystemVariable& e, Items& out) const
{
    Item it = textItem(e, QString());
    // The text stays empty here, and the item carries the element so that it can be supplied
    // later.
    it.lazy = &e;
    out.push_back(std::move(it));
}

void BandLayouter::addImage(const Image& e, Items& out) const
{
    if (e.picture().isNull())
        return;
    Item it;
    it.kind = Item::Picture;
    it.image = m_resources.imageIndex(e.picture());
    QRectF b = e.box().toRectF();
    if (!e.stretch()) {
        // natural size at 96 dpi, clipped to the box by the painter
        const QSizeF natural(e.picture().width() * 25.4 / 96.0, e.picture().height() * 25.4 / 96.0);
        // A picture 192 pixels wide measures 50.8 mm and is cut to 40 in a box of that width; a
        // smaller one keeps its size at the top left.
        b.setSize(natural.boundedTo(b.size()));
    } else if (e.keepAspectRatio()) {
        QSizeF s = e.picture().size().toSizeF();
        // A 200 x 100 picture in a 50 x 50 box becomes 50 x 25 and stays at the box's top left
        // corner.
        s.scale(b.size(), Qt::KeepAspectRatio);
        b.setSize(s);
    }
    it.box = b;
    out.push_back(std::move(it));
}

void BandLayouter::addShape(const Shape& e, Items& out) const
{
    Item it;
    it.kind = Item::Rect;
    it.shape = static_cast<std::uint8_t>(e.shapeType());
    it.box = e.box().toRectF();
    it.fill = e.fillColor();
    it.pen = e.outlineColor();
    it.penMm = e.outlineWidth() * kMmPerPoint;
    it.parentHeight = e.parentHeight();
    out.push_back(std::move(it));
}

void BandLayouter::addLine(const Line& e, Items& out) const
{
    Item it;
    it.kind = Item::Line;
    it.pen = e.color();
    it.penMm = e.weight() * kMmPerPoint;
    const Box& b = e.box();
    // the stroke stays inside the box: its centre line is half a weight in from the edge
    const double half = it.penMm / 2;
    switch (e.position()) {
    case LinePosition::Top: it.box = QRectF(QPointF(b.left, b.top + half), QPointF(b.right(), b.top + half)); break;
    case LinePosition::Bottom: it.box = QRectF(QPointF(b.left, b.bottom() - half), QPointF(b.right(), b.bottom() - half)); break;
    case LinePosition::Left: it.box = QRectF(QPointF(b.left + half, b.top), QPointF(b.left + half, b.bottom())); break;
    case LinePosition::Right: it.box = QRectF(QPointF(b.right() - half, b.top), QPointF(b.right() - half, b.bottom())); break;
    }
    out.push_back(std::move(it));
}

void BandLayouter::addMemo(const Memo& e, const Band& band, Items& out, BandLayout* layout) const
{
    QString text = e.text();
    // A bound field takes precedence over the memo's own text and follows the same snapshot rules
    // as a data text.
    if (!e.field().isEmpty()) {
        Pipeline* p = pipelineOf(e);
        text = formatValue(m_values.value(p, e.field(), band), p ? p->fieldType(e.field()) : FieldType::Auto, {},
                           m_report.formats());
    }
    const QStringList lines = m_metrics.wrap(e.font(), text, e.box().width);
    const double lineHeight = m_metrics.lineHeight(e.font());
    const int font = m_resources.fontIndex(e.font());
    auto lineItem = [&](const QString& s, double top) {
        Item it;
        it.kind = Item::Text;
        it.font = font;
        it.align = e.alignment();
        it.box = QRectF(e.box().left, top, e.box().width, lineHeight);
        it.text = s;
        return it;
    };
    // A stretching memo needs a layout to hold its flow. In a sub-report's bands there is none, so
    // it is printed there like a fixed memo, cut to its box.
    if (e.stretch() && layout) {
        auto flow = std::make_unique<MemoFlow>();
        flow->top = e.box().top;
        // The line items already contain the box's left edge, so the flow adds no offset of its
        // own.
        flow->left = 0;
        flow->lineHeight = lineHeight;
        for (const QString& s : lines)
            flow->lines.push_back(lineItem(s, 0));
        layout->flows.push_back(std::move(flow));
        return;
    }
    const double limit = e.box().height > 0 ? e.box().height : lineHeight * lines.size();
    // Prints whole lines only: a 10 mm box with 4 mm lines takes two, as the third would end at
    // 12. A box without a height takes all lines, and the tolerance saves a last line that fits
    // exactly but for rounding.
    for (int i = 0; i < lines.size() && (i + 1) * lineHeight <= limit + kLayoutEps; ++i)
        out.push_back(lineItem(lines.at(i), e.box().top + i * lineHeight));
}

void BandLayouter::addSubReport(const SubReport& e, BandLayout* layout)
{
    // Sub-report bands are laid out without a layout, so a sub-report nested inside another one
    // prints nothing and its events are not raised.
    if (layout)
        layout->flows.push_back(subReportFlow(e));
}

Items BandLayouter::runSimpleBand(Band& band)
{
    // The handler runs first so that its changes reach the items. Raising the after-print event is
    // left to the caller.
    band.fireBeforePrint();
    return bandItems(band, nullptr);
}

// Runs the whole child report at once and keeps the result as a grid of cells, so the child's
// pipeline is read to its end before any row is placed on a page.
std::unique_ptr<Flow> BandLayouter::subReportFlow(const SubReport& sr)
{
    auto flow = std::make_unique<ColumnFlow>();
    Report& child = const_cast<SubReport&>(sr).report();
    flow->top = sr.box().top;
    flow->left = sr.box().left;
    flow->columns = sr.columnPositions().empty() ? std::vector<double>{0} : sr.columnPositions();
    child.fireBeforePrint();
    Pipeline* p = child.pipeline();
    flow->cellH = child.detail().height();
    // Borrows the layouter's spare buffer to save allocations; the flow's destructor returns it. A
    // second sub-report alive at the same time simply starts with an empty one.
    flow->cellItems = std::move(m_spareCells);
    flow->cellItems.clear();
    flow->spare = &m_spareCells;
    if (p && child.detail().isVisible()) {
        p->first();
        while (!p->eof()) {
            // The items are built between the two events, so a handler can change the elements for
            // each row without touching the rows already collected.
            child.detail().fireBeforePrint();
            bandItems(child.detail(), nullptr, flow->cellItems);
            child.detail().fireAfterPrint();
            // Cell ends are stored in 32 bits, so the size is checked before the cast could cut
            // it.
            if (flow->cellItems.size() > std::numeric_limits<std::uint32_t>::max())
                throw Exception(QStringLiteral("A sub-report holds too many items to lay out"));
            // A row that yields no items repeats the previous end and so keeps its place as an
            // empty cell.
            flow->cellEnd.push_back(static_cast<std::uint32_t>(flow->cellItems.size()));
            p->next();
        }
    }
    // Header and footer run after the rows, so their handlers see totals gathered over the whole
    // list, while their fields read the pipeline as the loop left it.
    if (child.columnHeader().isVisible()) {
        flow->header = runSimpleBand(child.columnHeader());
        flow->headerH = child.columnHeader().height();
        child.columnHeader().fireAfterPrint();
    }
    if (child.columnFooter().isVisible()) {
        flow->footer = runSimpleBand(child.columnFooter());
        flow->footerH = child.columnFooter().height();
        child.columnFooter().fireAfterPrint();
    }
    // Cells without a height would take no room on the page, however many there are. An empty list
    // passes, since it has no rows to place.
    if (flow->cellH <= kLayoutEps && !flow->cellEnd.empty())
        throw Exception(QStringLiteral("The detail band of a sub-report needs a height"));
    child.fireAfterPrint();
    return flow;
}

} // namespace valto::report
