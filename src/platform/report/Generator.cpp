#include "platform/report/Generator.h"

#include "platform/core/Exception.h"
#include "platform/report/Format.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "platform/report/TextMetrics.h"

#include <QHash>
#include <cmath>
#include <deque>

namespace valto::report {

namespace {

constexpr double kEps = 1e-6;

// One drawable thing of a band, relative to the band's top-left corner, text already resolved.
struct Item {
    enum Kind : std::uint8_t { Text, Rect, Line, Picture } kind = Text;
    std::uint8_t shape = 0;
    Align align = Align::Left;
    int font = 0;      // Text
    int image = 0;     // Picture
    QRectF box;        // Line: from topLeft to bottomRight
    QString text;
    QColor fill, pen;
    double pen_mm = 0; // Rect outline / Line weight
    const SystemVariable* lazy = nullptr; // text resolved when placed (page number)
    bool parentHeight = false;
};

using Items = std::vector<Item>;

QRectF shifted(const QRectF& r, double dx, double dy) { return r.translated(dx, dy); }

// Content of a band that continues over pages: rows of equal height.
class Flow {
public:
    virtual ~Flow() = default;
    double top = 0;  // in the band
    double left = 0;
    virtual int rowCount() const = 0;
    virtual double rowHeight() const = 0;
    virtual double headerHeight() const { return 0; }
    virtual double footerHeight() const { return 0; }
    virtual void emitHeader(double x, double y, std::vector<std::pair<QPointF, const Item*>>& out) const { Q_UNUSED(x); Q_UNUSED(y); Q_UNUSED(out); }
    virtual void emitRow(int row, double x, double y, std::vector<std::pair<QPointF, const Item*>>& out) const = 0;
    virtual void emitFooter(double x, double y, std::vector<std::pair<QPointF, const Item*>>& out) const { Q_UNUSED(x); Q_UNUSED(y); Q_UNUSED(out); }

    int cursor = 0;
    bool footerDone = false;
    bool empty() const { return rowCount() == 0; }
    bool done() const { return cursor >= rowCount() && (footerDone || empty()); }
    // Height of everything not yet printed, header included (it repeats on each portion).
    double remainingHeight() const
    {
        if (done())
            return 0;
        return headerHeight() + (rowCount() - cursor) * rowHeight() + footerHeight();
    }
};

class MemoFlow : public Flow {
public:
    Items lines;
    double lineH = 0;
    int rowCount() const override { return static_cast<int>(lines.size()); }
    double rowHeight() const override { return lineH; }
    void emitRow(int row, double x, double y, std::vector<std::pair<QPointF, const Item*>>& out) const override
    {
        out.emplace_back(QPointF(x, y), &lines[static_cast<size_t>(row)]);
    }
};

class ColumnFlow : public Flow {
public:
    std::vector<double> columns;
    Items header;
    double headerH = 0;
    Items footer;
    double footerH = 0;
    std::vector<Items> cells;
    double cellH = 0;

    int rowCount() const override
    {
        const int n = static_cast<int>(columns.size());
        return (static_cast<int>(cells.size()) + n - 1) / n;
    }
    double rowHeight() const override { return cellH; }
    double headerHeight() const override { return cells.empty() ? 0 : headerH; }
    double footerHeight() const override { return cells.empty() ? 0 : footerH; }
    void emitHeader(double x, double y, std::vector<std::pair<QPointF, const Item*>>& out) const override
    {
        for (double c : columns)
            for (const Item& it : header)
                out.emplace_back(QPointF(x + c, y), &it);
    }
    void emitRow(int row, double x, double y, std::vector<std::pair<QPointF, const Item*>>& out) const override
    {
        const size_t n = columns.size();
        for (size_t c = 0; c < n; ++c) {
            const size_t idx = static_cast<size_t>(row) * n + c;
            if (idx >= cells.size())
                break;
            for (const Item& it : cells[idx])
                out.emplace_back(QPointF(x + columns[c], y), &it);
        }
    }
    void emitFooter(double x, double y, std::vector<std::pair<QPointF, const Item*>>& out) const override
    {
        for (const Item& it : footer)
            out.emplace_back(QPointF(x, y), &it);
    }
};

struct BandLayout {
    Items fixed;
    double height = 0;      // designed height
    double fixedBottom = 0; // lowest fixed item
    bool canGrow = false;
    std::vector<std::unique_ptr<Flow>> flows;
    bool firstDone = false;

    bool splittable() const { return !flows.empty(); }
    bool flowsDone() const
    {
        for (const auto& f : flows)
            if (!f->done())
                return false;
        return true;
    }
    double needed() const
    {
        if (firstDone) {
            double h = 0;
            for (const auto& f : flows)
                h = std::max(h, f->remainingHeight());
            return h;
        }
        double h = height;
        if (canGrow)
            h = std::max(h, fixedBottom);
        for (const auto& f : flows)
            h = std::max(h, f->top + f->remainingHeight());
        return h;
    }
};

struct Job {
    enum Kind { PrintBand, NewPage } kind = PrintBand;
    Band* band = nullptr;
    int group = -1; // group of a header/footer
    bool started = false;
    std::unique_ptr<BandLayout> layout;
};

// Where a data text or memo reads its field: its own pipeline, else its report's.
template <class E>
Pipeline* pipelineOf(const E& e)
{
    return e.pipeline() ? e.pipeline() : e.band()->report().pipeline();
}

// Where a group reads its break value: its own pipeline, else its report's.
Pipeline* pipelineOf(const Group& g)
{
    return g.pipeline() ? g.pipeline() : g.header().report().pipeline();
}

struct FieldRef {
    Pipeline* pipeline;
    QString field;
    QString key; // into the snapshot, made once: the snapshot is taken on every row
};

} // namespace

class Generator::Impl {
public:
    Impl(Report& report, Options opt) : r(report), o(std::move(opt)), tm(TextMetrics::instance())
    {
        doc = std::make_shared<Document>();
        printTime = o.clock ? o.clock() : QDateTime::currentDateTime();
        const int n = static_cast<int>(r.groups().size());
        active.assign(static_cast<size_t>(n), false);
        values.assign(static_cast<size_t>(n), QVariant());
    }

    Report& r;
    Options o;
    TextMetrics& tm;
    std::shared_ptr<Document> doc;
    QDateTime printTime;

    enum class Phase { NotStarted, Rows, Finishing, Done, Failed } phase = Phase::NotStarted;
    std::deque<Job> jobs;
    std::vector<bool> active;
    std::vector<QVariant> values;
    std::vector<FieldRef> snapFields;
    QHash<QString, QVariant> snapshot; // key: pipeline address + field
    bool haveSnapshot = false;
    // Headers reprinted on a page that a group footer spilled onto: the master already stands
    // on the next group's row, but the page belongs to the group the footer closes.
    bool reprintingForClosedRow = false;

    std::unique_ptr<PageBuilder> page;
    int pageNo = 0;
    int finished = 0;
    double y = 0;
    double bottom = 0;
    bool pageHasBody = false;
    bool sinkStarted = false;

    // ---- values ---------------------------------------------------------------------------
    static QString key(const Pipeline* p, const QString& field)
    {
        return QString::number(reinterpret_cast<quintptr>(p), 16) + QLatin1Char(':') + field.toUpper();
    }

    bool masterEof() const { return r.pipeline() && r.pipeline()->eof(); }

    QVariant fieldValue(Pipeline* p, const QString& field, const Band& band) const
    {
        if (!p)
            return {};
        const bool afterRows = band.kind() == BandKind::GroupFooter || band.kind() == BandKind::Summary
            || band.kind() == BandKind::PageFooter || masterEof() || reprintingForClosedRow;
        if (afterRows && haveSnapshot && &band.report() == &r) {
            auto it = snapshot.constFind(key(p, field));
            if (it != snapshot.constEnd())
                return *it;
        }
        return p->value(field);
    }

    void collectSnapshotFields()
    {
        for (Band* b : r.bands()) {
            for (const auto& e : b->elements()) {
                if (e->kind() == ElementKind::DataText)
                    addSnapshotField(static_cast<const DataText&>(*e));
                else if (e->kind() == ElementKind::Memo && !static_cast<const Memo&>(*e).field().isEmpty())
                    addSnapshotField(static_cast<const Memo&>(*e));
            }
        }
    }

    template <class E>
    void addSnapshotField(const E& e)
    {
        if (Pipeline* p = pipelineOf(e))
            snapFields.push_back({p, e.field(), key(p, e.field())});
    }

    void takeSnapshot()
    {
        for (const FieldRef& f : snapFields)
            snapshot.insert(f.key, f.pipeline->value(f.field));
        haveSnapshot = true;
    }

    QString sysText(const SystemVariable& v) const
    {
        const FormatSettings& st = r.formats();
        switch (v.variable()) {
        case SystemVar::PageNumber:
            return v.displayFormat().isEmpty() ? QString::number(pageNo) : st.formatNumber(pageNo, v.displayFormat());
        case SystemVar::PrintDate:
            return st.formatDateTime(printTime, v.displayFormat().isEmpty() ? st.shortDateFormat : v.displayFormat());
        case SystemVar::PrintTime:
            return st.formatDateTime(printTime, v.displayFormat().isEmpty() ? st.shortTimeFormat : v.displayFormat());
        case SystemVar::PrintDateTime:
            return st.formatDateTime(printTime, v.displayFormat().isEmpty()
                                                    ? st.shortDateFormat + QLatin1Char(' ') + st.shortTimeFormat
                                                    : v.displayFormat());
        }
        return {};
    }

    // ---- band layout ----------------------------------------------------------------------
    Item textItem(const TextElement& e, const QString& text)
    {
        Item it;
        it.kind = Item::Text;
        it.font = doc->resources().fontIndex(e.font());
        it.align = e.alignment();
        QRectF b = e.box().toRectF();
        if (b.height() <= 0)
            b.setHeight(tm.lineHeight(e.font()));
        if (e.autoSize()) {
            const double w = tm.width(e.font(), text);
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

    void addElement(const Element& e, const Band& band, Items& out, BandLayout* layout)
    {
        switch (e.kind()) {
        case ElementKind::Label:
            out.push_back(textItem(static_cast<const Label&>(e), static_cast<const Label&>(e).caption()));
            break;
        case ElementKind::DataText: {
            const auto& d = static_cast<const DataText&>(e);
            Pipeline* p = pipelineOf(d);
            const QVariant v = fieldValue(p, d.field(), band);
            out.push_back(textItem(d, formatValue(v, p ? p->fieldType(d.field()) : FieldType::Auto, d.displayFormat(), r.formats())));
            break;
        }
        case ElementKind::SystemVariable: {
            const auto& s = static_cast<const SystemVariable&>(e);
            Item it = textItem(s, QString());
            it.lazy = &s;
            out.push_back(std::move(it));
            break;
        }
        case ElementKind::Image: {
            const auto& img = static_cast<const Image&>(e);
            if (img.picture().isNull())
                break;
            Item it;
            it.kind = Item::Picture;
            it.image = doc->resources().imageIndex(img.picture());
            QRectF b = img.box().toRectF();
            if (!img.stretch()) {
                // natural size at 96 dpi, clipped to the box by the painter
                const QSizeF natural(img.picture().width() * 25.4 / 96.0, img.picture().height() * 25.4 / 96.0);
                b.setSize(natural.boundedTo(b.size()));
            } else if (img.keepAspectRatio()) {
                QSizeF s = img.picture().size().toSizeF();
                s.scale(b.size(), Qt::KeepAspectRatio);
                b.setSize(s);
            }
            it.box = b;
            out.push_back(std::move(it));
            break;
        }
        case ElementKind::Shape: {
            const auto& s = static_cast<const Shape&>(e);
            Item it;
            it.kind = Item::Rect;
            it.shape = static_cast<std::uint8_t>(s.shapeType());
            it.box = s.box().toRectF();
            it.fill = s.fillColor();
            it.pen = s.outlineColor();
            it.pen_mm = s.outlineWidth() * kMmPerPoint;
            it.parentHeight = s.parentHeight();
            out.push_back(std::move(it));
            break;
        }
        case ElementKind::Line: {
            const auto& l = static_cast<const Line&>(e);
            Item it;
            it.kind = Item::Line;
            it.pen = l.color();
            it.pen_mm = l.weight() * kMmPerPoint;
            const Box& b = l.box();
            const double half = it.pen_mm / 2;
            switch (l.position()) {
            case LinePosition::Top: it.box = QRectF(QPointF(b.left, b.top + half), QPointF(b.right(), b.top + half)); break;
            case LinePosition::Bottom: it.box = QRectF(QPointF(b.left, b.bottom() - half), QPointF(b.right(), b.bottom() - half)); break;
            case LinePosition::Left: it.box = QRectF(QPointF(b.left + half, b.top), QPointF(b.left + half, b.bottom())); break;
            case LinePosition::Right: it.box = QRectF(QPointF(b.right() - half, b.top), QPointF(b.right() - half, b.bottom())); break;
            }
            out.push_back(std::move(it));
            break;
        }
        case ElementKind::Memo: {
            const auto& m = static_cast<const Memo&>(e);
            QString text = m.text();
            if (!m.field().isEmpty()) {
                Pipeline* p = pipelineOf(m);
                text = formatValue(fieldValue(p, m.field(), band), p ? p->fieldType(m.field()) : FieldType::Auto, {}, r.formats());
            }
            const QStringList lines = tm.wrap(m.font(), text, m.box().width);
            const double lh = tm.lineHeight(m.font());
            const int font = doc->resources().fontIndex(m.font());
            auto lineItem = [&](const QString& s, double top) {
                Item it;
                it.kind = Item::Text;
                it.font = font;
                it.align = m.alignment();
                it.box = QRectF(m.box().left, top, m.box().width, lh);
                it.text = s;
                return it;
            };
            if (m.stretch() && layout) {
                auto flow = std::make_unique<MemoFlow>();
                flow->top = m.box().top;
                flow->left = 0;
                flow->lineH = lh;
                for (const QString& s : lines)
                    flow->lines.push_back(lineItem(s, 0));
                layout->flows.push_back(std::move(flow));
            } else {
                const double limit = m.box().height > 0 ? m.box().height : lh * lines.size();
                for (int i = 0; i < lines.size() && (i + 1) * lh <= limit + kEps; ++i)
                    out.push_back(lineItem(lines.at(i), m.box().top + i * lh));
            }
            break;
        }
        case ElementKind::SubReport:
            if (layout)
                layout->flows.push_back(subReportFlow(static_cast<const SubReport&>(e)));
            break;
        }
    }

    Items bandItems(Band& band, BandLayout* layout)
    {
        Items out;
        for (const auto& e : band.elements())
            if (e->isVisible())
                addElement(*e, band, out, layout);
        return out;
    }

    // Runs a band's before-print, evaluates its content; the caller raises after-print.
    Items runSimpleBand(Band& b)
    {
        b.fireBeforePrint();
        return bandItems(b, nullptr);
    }

    std::unique_ptr<Flow> subReportFlow(const SubReport& sr)
    {
        auto flow = std::make_unique<ColumnFlow>();
        Report& child = const_cast<SubReport&>(sr).report();
        flow->top = sr.box().top;
        flow->left = sr.box().left;
        flow->columns = sr.columnPositions().empty() ? std::vector<double>{0} : sr.columnPositions();
        child.fireBeforePrint();
        Pipeline* p = child.pipeline();
        flow->cellH = child.detail().height();
        if (p && child.detail().isVisible()) {
            p->first();
            while (!p->eof()) {
                Items cell = runSimpleBand(child.detail());
                child.detail().fireAfterPrint();
                flow->cells.push_back(std::move(cell));
                p->next();
            }
        }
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
        if (flow->cellH <= kEps && !flow->cells.empty())
            throw Exception(QStringLiteral("The detail band of a sub-report needs a height"));
        child.fireAfterPrint();
        return flow;
    }

    std::unique_ptr<BandLayout> prepare(Band& b)
    {
        auto L = std::make_unique<BandLayout>();
        L->height = b.height();
        L->canGrow = b.canGrow();
        L->fixed = bandItems(b, L.get());
        for (const Item& it : L->fixed)
            if (!it.parentHeight)
                L->fixedBottom = std::max(L->fixedBottom, it.box.bottom());
        return L;
    }

    // ---- page output ----------------------------------------------------------------------
    void place(const Item& it, double x, double y0, double bandHeight, double clipBottom)
    {
        QRectF b = shifted(it.box, x, y0);
        if (it.kind == Item::Rect && it.parentHeight)
            b.setBottom(y0 + bandHeight);
        if (b.top() >= clipBottom - kEps)
            return;
        switch (it.kind) {
        case Item::Text:
            if (b.bottom() > clipBottom + 0.05)
                return; // a half line is not printed
            page->text(b, it.lazy ? sysText(*it.lazy) : it.text, it.font, it.align);
            break;
        case Item::Rect:
            if (b.bottom() > clipBottom)
                b.setBottom(clipBottom);
            page->rect(b, it.shape, it.fill, it.pen, it.pen_mm);
            break;
        case Item::Line:
            page->line(b.topLeft(), QPointF(b.right(), std::min(b.bottom(), clipBottom)), it.pen_mm, it.pen.rgba());
            break;
        case Item::Picture:
            if (b.bottom() > clipBottom)
                b.setBottom(clipBottom);
            page->image(b, it.image);
            break;
        }
    }

    double left() const { return r.page().margins.left(); }

    void openPage()
    {
        ++pageNo;
        const QSizeF size = r.page().pageSize();
        page = std::make_unique<PageBuilder>(pageNo, size);
        y = r.page().margins.top();
        const Band& footer = r.pageFooter();
        bottom = size.height() - r.page().margins.bottom() - (footer.isVisible() ? footer.height() : 0);
        if (bottom - y < 1.0)
            throw Exception(QStringLiteral("The page leaves no room between its margins and page bands"));
        pageHasBody = false;
        if (!sinkStarted && o.sink) {
            o.sink->beginDocument(r, doc->resources());
            sinkStarted = true;
        }
        printPageTopBand(r.pageHeader());
        reprintingForClosedRow = !jobs.empty() && jobs.front().kind == Job::PrintBand
            && jobs.front().band->kind() == BandKind::GroupFooter;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{reprintingForClosedRow};
        for (size_t g = 0; g < active.size(); ++g) {
            Band& h = r.group(static_cast<int>(g)).header();
            if (active[g] && r.group(static_cast<int>(g)).reprintHeader() && h.isVisible())
                printPageTopBand(h);
        }
        pageHasBody = false;
    }

    // Page header and reprinted group headers: printed whole, clipped if the page is too short.
    void printPageTopBand(Band& b)
    {
        if (!b.isVisible())
            return;
        b.fireBeforePrint();
        auto L = prepare(b);
        const double h = std::min(L->needed(), bottom - y);
        emitLayout(*L, h, bottom);
        y += h;
        b.fireAfterPrint();
    }

    void finishPage()
    {
        Band& f = r.pageFooter();
        if (f.isVisible()) {
            f.fireBeforePrint();
            const Items items = bandItems(f, nullptr);
            const double top = r.page().pageSize().height() - r.page().margins.bottom() - f.height();
            for (const Item& it : items)
                place(it, left(), top, f.height(), r.page().pageSize().height());
            f.fireAfterPrint();
        }
        std::shared_ptr<const Page> done = page->finish();
        page.reset();
        ++finished;
        if (o.sink)
            o.sink->addPage(*done, doc->resources());
        if (o.keepPages)
            doc->append(std::move(done));
    }

    // Emits the fixed items (first portion only) and as much of the flows as fits in `avail`.
    // Returns the height used. `force` prints at least one row of each unfinished flow.
    double emitLayout(BandLayout& L, double avail, double clip, bool force = false)
    {
        std::vector<std::pair<QPointF, const Item*>> out;
        double used = 0;
        const bool first = !L.firstDone;
        for (auto& f : L.flows) {
            if (f->done())
                continue;
            const double fy = first ? f->top : 0;
            double room = avail - fy - f->headerHeight();
            const int remaining = f->rowCount() - f->cursor;
            int rows = f->rowHeight() <= kEps
                ? remaining
                : static_cast<int>(std::clamp(std::floor((room + kEps) / f->rowHeight()), 0.0, double(remaining)));
            if (force && rows == 0 && f->cursor < f->rowCount())
                rows = 1;
            if (rows == 0 && f->cursor < f->rowCount())
                continue;
            double cy = y + fy;
            f->emitHeader(left() + f->left, cy, out);
            cy += f->headerHeight();
            for (int i = 0; i < rows; ++i) {
                f->emitRow(f->cursor++, left() + f->left, cy, out);
                cy += f->rowHeight();
            }
            // On a fresh page with no rows left, a footer taller than the page prints clipped:
            // moving it on would only repeat this page forever.
            const bool footerFits = (cy - y) + f->footerHeight() <= avail + kEps;
            if (f->cursor >= f->rowCount() && !f->footerDone && (footerFits || (force && rows == 0))) {
                f->emitFooter(left() + f->left, cy, out);
                cy += f->footerHeight();
                f->footerDone = true;
            }
            used = std::max(used, cy - y);
        }
        double bandHeight = used;
        if (first) {
            bandHeight = std::min(std::max(used, L.canGrow ? std::max(L.height, L.fixedBottom) : L.height), avail);
            for (const Item& it : L.fixed)
                place(it, left(), y, bandHeight, std::min(clip, y + avail));
            L.firstDone = true;
        }
        for (const auto& [pt, it] : out)
            place(*it, pt.x(), pt.y(), 0, clip);
        return bandHeight;
    }

    // Prints (part of) a band; true when the band is done, false when the page was finished
    // first and the band must continue on the next page.
    bool printBand(Job& j)
    {
        Band& b = *j.band;
        if (!j.started) {
            j.started = true;
            if (!b.isVisible())
                return true;
            b.fireBeforePrint();
            if (!b.isVisible())
                return true;
            j.layout = prepare(b);
        }
        if (!j.layout)
            return true;
        BandLayout& L = *j.layout;
        const double avail = bottom - y;
        const double need = L.needed();
        if (need <= avail + kEps) {
            y += emitLayout(L, avail, bottom, false);
            // flows shorter than the band height are complete; use the full need
            if (L.flowsDone()) {
                pageHasBody = true;
                b.fireAfterPrint();
                return true;
            }
        }
        if (pageHasBody) {
            // Move to the next page unless a stretching band can start here with some rows.
            if (!L.splittable() || L.firstDone || !fitsFirstRows(L, avail)) {
                finishPage();
                return false;
            }
            emitLayout(L, avail, bottom, false);
            finishPage();
            return finishIfDone(b, L);
        }
        // Fresh page and still too tall: split what stretches, clip the rest. Always progresses.
        emitLayout(L, avail, bottom, true);
        finishPage();
        if (!L.splittable()) {
            b.fireAfterPrint();
            return true;
        }
        return finishIfDone(b, L);
    }

    bool finishIfDone(Band& b, BandLayout& L)
    {
        if (!L.flowsDone())
            return false;
        b.fireAfterPrint();
        return true;
    }

    bool fitsFirstRows(const BandLayout& L, double avail) const
    {
        if (L.fixedBottom > avail + kEps)
            return false;
        for (const auto& f : L.flows)
            if (!f->done() && f->top + f->headerHeight() + f->rowHeight() > avail + kEps)
                return false;
        return true;
    }

    // ---- the pass over the rows -----------------------------------------------------------
    std::vector<QVariant> readGroupValues() const
    {
        std::vector<QVariant> v;
        for (const auto& g : r.groups()) {
            Pipeline* p = pipelineOf(*g);
            v.push_back(p ? p->value(g->breakField()) : QVariant());
        }
        return v;
    }

    static bool sameValue(const QVariant& a, const QVariant& b)
    {
        if (a.isNull() || b.isNull())
            return a.isNull() == b.isNull();
        return a == b || a.toString() == b.toString();
    }

    void enqueueBand(Band& b, int group = -1) { jobs.push_back(Job{Job::PrintBand, &b, group, false, nullptr}); }

    void enqueueFooters(int from)
    {
        for (int g = static_cast<int>(r.groups().size()) - 1; g >= from; --g)
            enqueueBand(r.group(g).footer(), g);
    }

    void enqueueHeaders(int from)
    {
        for (int g = from; g < static_cast<int>(r.groups().size()); ++g)
            enqueueBand(r.group(g).header(), g);
    }

    void refill()
    {
        Pipeline* p = r.pipeline();
        const int n = static_cast<int>(r.groups().size());
        switch (phase) {
        case Phase::NotStarted:
            r.fireBeforePrint();
            collectSnapshotFields();
            if (p)
                p->first();
            if (!p) {
                enqueueBand(r.detail()); // a report without data prints its detail once
                enqueueBand(r.summary());
                phase = Phase::Finishing;
            } else if (p->eof()) {
                enqueueBand(r.summary());
                phase = Phase::Finishing;
            } else {
                values = readGroupValues();
                enqueueHeaders(0);
                enqueueBand(r.detail());
                phase = Phase::Rows;
            }
            return;
        case Phase::Rows: {
            takeSnapshot();
            p->next();
            if (p->eof()) {
                enqueueFooters(0);
                enqueueBand(r.summary());
                phase = Phase::Finishing;
                return;
            }
            const std::vector<QVariant> now = readGroupValues();
            int k = n;
            for (int g = 0; g < n; ++g) {
                if (!sameValue(now[static_cast<size_t>(g)], values[static_cast<size_t>(g)])) {
                    k = g;
                    break;
                }
            }
            values = now;
            if (k < n) {
                enqueueFooters(k);
                bool newPage = false;
                for (int g = k; g < n; ++g)
                    newPage = newPage || r.group(g).newPage();
                if (newPage)
                    jobs.push_back(Job{Job::NewPage, nullptr, -1, false, nullptr});
                enqueueHeaders(k);
            }
            enqueueBand(r.detail());
            return;
        }
        case Phase::Finishing:
            if (!page && finished == 0)
                openPage(); // an empty report still gets its one page with header and footer
            if (page)
                finishPage();
            r.fireAfterPrint();
            if (o.sink && sinkStarted)
                o.sink->endDocument();
            doc->setComplete(true);
            phase = Phase::Done;
            return;
        case Phase::Done:
        case Phase::Failed:
            return;
        }
    }

    static bool printsNothing(const Band& b) { return !b.isVisible() || (b.height() <= 0 && b.elements().empty()); }

    void advance()
    {
        if (jobs.empty()) {
            refill();
            return;
        }
        Job& j = jobs.front();
        if (j.kind == Job::NewPage) {
            if (page && pageHasBody)
                finishPage();
            jobs.pop_front();
            return;
        }
        if (!page && printsNothing(*j.band)) {
            // a zero-height band after the last page must not open an empty one
            Band& b = *j.band;
            if (b.isVisible())
                b.fireBeforePrint();
            if (b.isVisible())
                b.fireAfterPrint();
            if (j.group >= 0)
                active[static_cast<size_t>(j.group)] = b.kind() == BandKind::GroupHeader;
            jobs.pop_front();
            return;
        }
        if (!page)
            openPage();
        if (printBand(j)) {
            if (j.group >= 0)
                active[static_cast<size_t>(j.group)] = j.band->kind() == BandKind::GroupHeader;
            jobs.pop_front();
        }
    }
};

Generator::Generator(Report& report) : Generator(report, Options{}) {}

Generator::Generator(Report& report, Options options) : d(std::make_unique<Impl>(report, std::move(options))) {}

Generator::~Generator() = default;

bool Generator::nextPage()
{
    using Phase = Impl::Phase;
    if (d->phase == Phase::Done || d->phase == Phase::Failed)
        return false;
    const int target = d->finished + 1;
    try {
        while (d->finished < target && d->phase != Phase::Done)
            d->advance();
    } catch (...) {
        d->phase = Phase::Failed;
        d->page.reset();
        d->jobs.clear();
        throw;
    }
    return d->finished >= target;
}

void Generator::run()
{
    while (nextPage()) {
    }
}

bool Generator::isFinished() const { return d->phase == Impl::Phase::Done || d->phase == Impl::Phase::Failed; }
bool Generator::hasFailed() const { return d->phase == Impl::Phase::Failed; }
int Generator::pageCount() const { return d->finished; }
std::shared_ptr<Document> Generator::document() const { return d->doc; }

} // namespace valto::report
