#pragma once

#include "platform/report/Font.h"
#include "platform/report/Geometry.h"
#include "platform/report/Outline.h"
#include "platform/report/TextIndex.h"

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace valto::report {

// Compact display-list items, coordinates in hundredths of a millimetre from the paper's
// top-left corner. A page of the shipping list holds ~900 texts, so the item size matters.
struct TextRun {
    std::uint16_t x, y, w, h;  // box; the text's top is the box's top
    std::uint32_t offset;      // into the page's UTF-8 text pool
    std::uint16_t length;      // bytes
    std::uint8_t font;         // index into the document's font table
    Align align;
};
static_assert(sizeof(TextRun) == 16);

struct LineItem {
    std::uint16_t x1, y1, x2, y2;
    std::uint16_t weight; // hundredths of a millimetre
    QRgb color;
};

struct RectItem {
    std::uint16_t x, y, w, h;
    std::uint16_t penWidth; // hundredths of a millimetre
    std::uint8_t shape;     // ShapeType
    std::uint8_t flags;     // kFill | kOutline
    QRgb fill;
    QRgb outline;
    static constexpr std::uint8_t kFill = 1, kOutline = 2;
};

struct ImageItem {
    std::uint16_t x, y, w, h;
    std::uint32_t image; // index into the document's image table
};

// One generated page: an immutable display list. Painting order: rectangles, images, lines,
// texts (a text is never hidden under a filled bar).
class Page {
public:
    int number() const { return m_number; }
    QSizeF sizeMm() const { return m_size; }

    const std::vector<TextRun>& runs() const { return m_runs; }
    const std::vector<LineItem>& lines() const { return m_lines; }
    const std::vector<RectItem>& rects() const { return m_rects; }
    const std::vector<ImageItem>& images() const { return m_images; }

    QString text(const TextRun& r) const { return QString::fromUtf8(m_pool.constData() + r.offset, r.length); }
    const char* utf8(const TextRun& r) const { return m_pool.constData() + r.offset; }

    // Convenience for tests and searches: every text in painting order.
    QStringList texts() const;
    // Box of a run in millimetres.
    static QRectF rectMm(const TextRun& r) { return {fromUnits(r.x), fromUnits(r.y), fromUnits(r.w), fromUnits(r.h)}; }
    // First run whose text equals `text`, or null.
    const TextRun* findText(const QString& text) const;

    // Approximate heap bytes held (for the cache's accounting).
    std::size_t memoryUsage() const;

private:
    friend class PageBuilder;
    int m_number = 0;
    QSizeF m_size;
    std::vector<TextRun> m_runs;
    std::vector<LineItem> m_lines;
    std::vector<RectItem> m_rects;
    std::vector<ImageItem> m_images;
    QByteArray m_pool;
};

// Fonts and images referred to by the pages of one production, append-only.
class Resources {
public:
    int fontIndex(const FontSpec& f);
    const FontSpec& font(int index) const { return m_fonts.at(static_cast<size_t>(index)); }
    int fontCount() const { return static_cast<int>(m_fonts.size()); }
    // Images are shared by cache key: the same picture on every page is stored once.
    int imageIndex(const QImage& img);
    const QImage& image(int index) const { return m_images.at(static_cast<size_t>(index)); }
    int imageCount() const { return static_cast<int>(m_images.size()); }

private:
    std::vector<FontSpec> m_fonts;
    std::vector<QImage> m_images;
    std::vector<qint64> m_imageKeys;
};

// Builds a page; the generator's only way to write one.
class PageBuilder {
public:
    PageBuilder(int number, QSizeF sizeMm);
    void text(const QRectF& boxMm, const QString& text, int font, Align align);
    void line(QPointF fromMm, QPointF toMm, double weightMm, QRgb color);
    void rect(const QRectF& boxMm, std::uint8_t shape, const QColor& fill, const QColor& outline, double penMm);
    void image(const QRectF& boxMm, int image);
    std::shared_ptr<const Page> finish();
    bool isEmpty() const;

private:
    std::unique_ptr<Page> m_page;
};

// The pages produced so far, with the resources they refer to. Shared between the generator
// that appends and the viewer that reads.
class Document {
public:
    Resources& resources() { return m_resources; }
    const Resources& resources() const { return m_resources; }
    int pageCount() const { return static_cast<int>(m_pages.size()); }
    std::shared_ptr<const Page> page(int index) const { return m_pages.at(static_cast<size_t>(index)); }
    void append(std::shared_ptr<const Page> p) { m_pages.push_back(std::move(p)); }
    bool isComplete() const { return m_complete; }
    void setComplete(bool on) { m_complete = on; }
    std::size_t memoryUsage() const;

    // What the pages made so far say, for finding text; empty unless the generator was asked
    // to index (Generator::Options::indexText).
    TextIndex& textIndex() { return m_textIndex; }
    const TextIndex& textIndex() const { return m_textIndex; }
    // Every group value's first header, in page order: the outline and the headings over a point.
    const std::vector<GroupStart>& groupStarts() const { return m_groupStarts; }
    void addGroupStart(GroupStart s) { m_groupStarts.push_back(std::move(s)); }
    std::vector<OutlineNode> outline() const { return buildOutline(m_groupStarts); }

private:
    Resources m_resources;
    TextIndex m_textIndex;
    std::vector<GroupStart> m_groupStarts;
    std::vector<std::shared_ptr<const Page>> m_pages;
    bool m_complete = false;
};

} // namespace valto::report
