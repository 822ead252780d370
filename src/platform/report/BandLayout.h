#pragma once

// The generator's band layout: what a band prints, resolved to items relative to its top-left
// corner, before any page is chosen. Internal to the engine.

#include "platform/report/Element.h"
#include "platform/report/Page.h"

#include <QColor>
#include <QHash>
#include <QRectF>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace valto::report {

class Band;
class Group;
class Pipeline;
class Report;
class TextMetrics;

inline constexpr double kLayoutEps = 1e-6;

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
    double penMm = 0; // Rect outline / Line weight
    const SystemVariable* lazy = nullptr; // text resolved when placed (page number)
    const DataText* data = nullptr;       // the data element a Text item prints, if any
    bool parentHeight = false;
};

using Items = std::vector<Item>;
using PlacedItems = std::vector<std::pair<QPointF, const Item*>>;

// Content of a band that continues over pages: rows of equal height.
class Flow {
public:
    virtual ~Flow() = default;
    double top = 0; // in the band
    double left = 0;
    virtual int rowCount() const = 0;
    virtual double rowHeight() const = 0;
    virtual double headerHeight() const { return 0; }
    virtual double footerHeight() const { return 0; }
    virtual void emitHeader(double, double, PlacedItems&) const {}
    virtual void emitRow(int row, double x, double y, PlacedItems& out) const = 0;
    virtual void emitFooter(double, double, PlacedItems&) const {}

    int cursor = 0;
    bool footerDone = false;
    bool empty() const { return rowCount() == 0; }
    bool done() const { return cursor >= rowCount() && (footerDone || empty()); }
    // Height of everything not yet printed, header included (it repeats on each portion).
    double remainingHeight() const;
};

class MemoFlow : public Flow {
public:
    Items lines;
    double lineHeight = 0;
    int rowCount() const override { return static_cast<int>(lines.size()); }
    double rowHeight() const override { return lineHeight; }
    void emitRow(int row, double x, double y, PlacedItems& out) const override;
};

class ColumnFlow : public Flow {
public:
    std::vector<double> columns;
    Items header;
    double headerH = 0;
    Items footer;
    double footerH = 0;
    // The cells' items one after the other, cell i ending at cellEnd[i]: one allocation for
    // a list of hundreds of cells rather than one for each.
    Items cellItems;
    std::vector<std::uint32_t> cellEnd;
    double cellH = 0;
    // Where cellItems' storage goes back to for the next flow (non-owning: the layouter's,
    // which outlives the layouts it makes): a list's items take ~100 KB, and a block that
    // size given back to the system costs page faults when taken again.
    Items* spare = nullptr;

    ~ColumnFlow() override;

    int rowCount() const override;
    double rowHeight() const override { return cellH; }
    double headerHeight() const override { return cellEnd.empty() ? 0 : headerH; }
    double footerHeight() const override { return cellEnd.empty() ? 0 : footerH; }
    void emitHeader(double x, double y, PlacedItems& out) const override;
    void emitRow(int row, double x, double y, PlacedItems& out) const override;
    void emitFooter(double x, double y, PlacedItems& out) const override;
};

struct BandLayout {
    Items fixed;
    double height = 0;      // designed height
    double fixedBottom = 0; // lowest fixed item
    bool canGrow = false;
    std::vector<std::unique_ptr<Flow>> flows;
    bool firstDone = false;

    bool splittable() const { return !flows.empty(); }
    bool flowsDone() const;
    double needed() const;
};

// Where a data text or memo reads its field: its own pipeline, else its report's.
Pipeline* pipelineOf(const DataText& e);
Pipeline* pipelineOf(const Memo& e);
// Where a group reads its break value: its own pipeline, else its report's.
Pipeline* pipelineOf(const Group& g);

// Field values as a band must print them. Footers, the summary and page footers belong to the
// rows already passed, while the master already stands on the next row (or at its end): they
// read a snapshot of the previous row.
class FieldValues {
public:
    explicit FieldValues(Report& report) : m_report(report) {}

    QVariant value(Pipeline* p, const QString& field, const Band& band) const;
    // The fields the main report's bands print, looked up once.
    void collectFields();
    // Remembers the current row's values before the master moves on.
    void takeSnapshot();
    // Headers reprinted on a page that a group footer spilled onto: the master already stands
    // on the next group's row, but the page belongs to the group the footer closes.
    bool reprintingForClosedRow = false;

private:
    struct FieldRef {
        Pipeline* pipeline;
        QString field;
        QString key; // into the snapshot, made once: the snapshot is taken on every row
    };
    static QString key(const Pipeline* p, const QString& field);
    void addField(Pipeline* p, const QString& field);
    bool masterEof() const;

    Report& m_report;
    std::vector<FieldRef> m_fields;
    QHash<QString, QVariant> m_snapshot;
    bool m_haveSnapshot = false;
};

// Turns bands into layouts. Child reports of sub-reports run here in full (their events
// included), as their rows become the rows of a column flow. Outlives the layouts it makes.
class BandLayouter {
public:
    BandLayouter(Report& report, Resources& resources, const FieldValues& values);

    std::unique_ptr<BandLayout> prepare(Band& band);
    // The fixed items of a band; stretching content goes to `layout` as flows, or is cut to
    // its box when there is no layout to take it.
    Items bandItems(Band& band, BandLayout* layout);
    void bandItems(Band& band, BandLayout* layout, Items& out);

private:
    void addElement(const Element& e, const Band& band, Items& out, BandLayout* layout);
    Item textItem(const TextElement& e, const QString& text) const;
    void addLabel(const Label& e, Items& out) const;
    void addDataText(const DataText& e, const Band& band, Items& out) const;
    void addSystemVariable(const SystemVariable& e, Items& out) const;
    void addImage(const Image& e, Items& out) const;
    void addShape(const Shape& e, Items& out) const;
    void addLine(const Line& e, Items& out) const;
    void addMemo(const Memo& e, const Band& band, Items& out, BandLayout* layout) const;
    void addSubReport(const SubReport& e, BandLayout* layout);
    // Runs a band's before-print, evaluates its content; the caller raises after-print.
    Items runSimpleBand(Band& band);
    std::unique_ptr<Flow> subReportFlow(const SubReport& sr);

    // A font's index in the resources and its line height, found once per font: every data
    // text of a long list asks for the same few.
    struct FontUse {
        FontSpec spec;
        int index = -1;           // -1: not asked yet
        double lineHeight = -1;   // -1: not asked yet
    };
    FontUse& fontUse(const FontSpec& f) const;
    int fontIndex(const FontSpec& f) const;

    Report& m_report;
    Resources& m_resources;
    const FieldValues& m_values;
    TextMetrics& m_metrics;
    mutable std::vector<FontUse> m_fontUses;
    Items m_spareCells; // see ColumnFlow::spare
};

} // namespace valto::report
