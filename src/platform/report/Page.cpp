/*
 * Collects drawing calls in millimetres into a compact page that is read-only once finished. Items
 * hold 16-bit coordinates, and texts lie back to back in one UTF-8 pool that each run addresses by
 * offset and length. Fonts and images are kept once in tables shared by the pages, so items store
 * only an index, and those tables must outlive the pages that refer to them. finish() hands the
 * page over and ends the builder's use.
 */
#include "platform/report/Page.h"

#include "platform/core/Exception.h"

namespace valto::report {

QStringList Page::texts() const
{
    QStringList out;
    out.reserve(static_cast<int>(m_runs.size()));
    for (const TextRun& r : m_runs)
        out << text(r);
    return out;
}

const TextRun* Page::findText(const QString& t) const
{
    // The text is encoded once and compared as bytes, so no string has to be built for each run.
    const QByteArray u = t.toUtf8();
    for (const TextRun& r : m_runs) {
        if (r.length == u.size() && memcmp(m_pool.constData() + r.offset, u.constData(), r.length) == 0)
            return &r;
    }
    return nullptr;
}

// Counts capacity rather than size, as that is what the vectors hold. Shared fonts and images are
// left out, because they do not belong to one page.
std::size_t Page::memoryUsage() const
{
    return sizeof(Page) + m_runs.capacity() * sizeof(TextRun) + m_lines.capacity() * sizeof(LineItem)
        + m_rects.capacity() * sizeof(RectItem) + m_images.capacity() * sizeof(ImageItem)
        + static_cast<std::size_t>(m_pool.capacity());
}

int Resources::fontIndex(const FontSpec& f)
{
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i] == f)
            return static_cast<int>(i);
    }
    // A run keeps its font index in one byte, so the table must stay within that range: the last
    // index given out is 254.
    if (m_fonts.size() >= 255)
        throw Exception(QStringLiteral("Too many different fonts in one report (255 at most)"));
    m_fonts.push_back(f);
    return static_cast<int>(m_fonts.size() - 1);
}

int Resources::imageIndex(const QImage& img)
{
    // Copies of one QImage share a cache key, while the same picture loaded twice has two keys and
    // is stored twice. The key list runs parallel to the images, so both must be appended
    // together.
    const qint64 key = img.cacheKey();
    for (size_t i = 0; i < m_imageKeys.size(); ++i) {
        if (m_imageKeys[i] == key)
            return static_cast<int>(i);
    }
    m_images.push_back(img);
    m_imageKeys.push_back(key);
    return static_cast<int>(m_images.size() - 1);
}

PageBuilder::PageBuilder(int number, QSizeF sizeMm) : m_page(std::make_unique<Page>())
{
    // Checked before anything is drawn, because coordinates are kept in 16 bits: at a hundredth of
    // a millimetre, the largest value is 655.35 mm.
    if (sizeMm.width() > kMaxPageMm || sizeMm.height() > kMaxPageMm)
        throw EInvalidArgument(QStringLiteral("Paper of %1 x %2 mm is larger than the report engine supports")
                                   .arg(sizeMm.width())
                                   .arg(sizeMm.height()));
    m_page->m_number = number;
    m_page->m_size = sizeMm;
}

void PageBuilder::text(const QRectF& b, const QString& text, int font, Align align)
{
    if (text.isEmpty())
        return;
    QByteArray& pool = m_page->m_pool;
    const qsizetype start = pool.size();
    // Most texts are ASCII: their UTF-8 goes into the pool as it is read, with no copy between.
    const QChar* chars = text.constData();
    // The run's length field has 16 bits, so at most 65535 bytes of a text are stored.
    const qsizetype n = std::min<qsizetype>(text.size(), 65535);
    pool.resize(start + n);
    char* out = pool.data() + start;
    qsizetype i = 0;
    while (i < n && chars[i].unicode() < 0x80) {
        out[i] = static_cast<char>(chars[i].unicode());
        ++i;
    }
    // Reached by a non-ASCII character or a text over the limit. The bytes written so far are
    // dropped and the whole text is encoded again: "Größe" writes two bytes, goes back to `start`,
    // then appends seven.
    if (i < text.size()) {
        pool.resize(start);
        const QByteArray u = text.toUtf8();
        pool.append(u.constData(), std::min<qsizetype>(u.size(), 65535));
    }
    TextRun r{};
    r.x = toUnits(b.x());
    r.y = toUnits(b.y());
    r.w = toUnits(b.width());
    r.h = toUnits(b.height());
    r.offset = static_cast<std::uint32_t>(start);
    r.length = static_cast<std::uint16_t>(pool.size() - start);
    r.font = static_cast<std::uint8_t>(font);
    r.align = align;
    m_page->m_runs.push_back(r);
}

void PageBuilder::line(QPointF a, QPointF b, double weightMm, QRgb color)
{
    m_page->m_lines.push_back({toUnits(a.x()), toUnits(a.y()), toUnits(b.x()), toUnits(b.y()), toUnits(weightMm), color});
}

void PageBuilder::rect(const QRectF& b, std::uint8_t shape, const QColor& fill, const QColor& outline, double penMm)
{
    RectItem r{};
    r.x = toUnits(b.x());
    r.y = toUnits(b.y());
    r.w = toUnits(b.width());
    r.h = toUnits(b.height());
    r.penWidth = toUnits(penMm);
    r.shape = shape;
    // An invalid colour still gives an rgba value, so the flags alone tell the painter whether to
    // fill or outline.
    r.flags = static_cast<std::uint8_t>((fill.isValid() ? RectItem::kFill : 0) | (outline.isValid() ? RectItem::kOutline : 0));
    r.fill = fill.rgba();
    r.outline = outline.rgba();
    m_page->m_rects.push_back(r);
}

void PageBuilder::image(const QRectF& b, int image)
{
    m_page->m_images.push_back({toUnits(b.x()), toUnits(b.y()), toUnits(b.width()), toUnits(b.height()),
                                static_cast<std::uint32_t>(image)});
}

bool PageBuilder::isEmpty() const
{
    return m_page->m_runs.empty() && m_page->m_lines.empty() && m_page->m_rects.empty() && m_page->m_images.empty();
}

std::shared_ptr<const Page> PageBuilder::finish()
{
    Page& p = *m_page;
    p.m_runs.shrink_to_fit();
    p.m_lines.shrink_to_fit();
    p.m_rects.shrink_to_fit();
    p.m_images.shrink_to_fit();
    p.m_pool.squeeze();
    // The builder has no page after this, so none of its other methods may be called.
    return std::shared_ptr<const Page>(m_page.release());
}

std::size_t Document::memoryUsage() const
{
    std::size_t total = sizeof(Document) + m_pages.capacity() * sizeof(m_pages[0]);
    for (const auto& p : m_pages)
        total += p->memoryUsage();
    return total;
}

} // namespace valto::report
