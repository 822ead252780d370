/*
 * Draws a stored page on a painter by scaling its units to device pixels and replaying rectangles,
 * images, lines and texts in that order. Glyph numbers and advances come from the engine's own
 * font face, not from Qt's text layout, so the raw font used for drawing must number its glyphs
 * the same way. Raw fonts are cached per face file and again per font and size, which makes
 * repeated painting at one scale cheap. The font cache is keyed by table index, so one painter
 * object must stay with one set of resources.
 */
#include "platform/report/PagePainter.h"

#include "platform/report/Element.h"
#include "platform/report/TextMetrics.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QVarLengthArray>

namespace valto::report {

PagePainter::PagePainter() = default;
PagePainter::~PagePainter() = default;

namespace {

// The raw font for drawing. Prefer the system's own copy of the face: print and PDF engines
// can embed only fonts they can trace back to a file. The font tables must be those the
// metrics came from, else glyph numbers would not match; otherwise draw from the file data.
QRawFont rawFontFor(const FontSpec& spec, const FontFace& face, double pixelSize)
{
    QFont qf(face.familyName());
    qf.setBold(spec.bold);
    qf.setItalic(spec.italic);
    qf.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    qf.setHintingPreference(QFont::PreferNoHinting);
    qf.setStyleStrategy(QFont::NoFontMerging);
    // Qt may answer with a substitute for the family asked for, so the result is compared with the
    // face before it is used.
    QRawFont raw = QRawFont::fromFont(qf);
    // The first eight bytes of "head" hold the table version and font revision. Equal "hmtx"
    // tables mean equal glyph metrics in the same order.
    if (!raw.isValid() || raw.fontTable("head").mid(0, 8) != face.table("head").mid(0, 8)
        || raw.fontTable("hmtx") != face.table("hmtx"))
        raw = QRawFont(face.data(), pixelSize, QFont::PreferNoHinting);
    return raw;
}

} // namespace

PagePainter::FontEntry& PagePainter::font(const Resources& res, int index, double pixelSize)
{
    // The table index sits above bit 40 and the size in thousandths of a pixel below it: font 2 at
    // 12.5 px gives 2 << 40 | 12500.
    const quint64 key = quint64(index) << 40 | quint64(std::llround(pixelSize * 1000));
    auto it = m_fonts.find(key);
    if (it != m_fonts.end())
        return *it;
    FontEntry e;
    e.face = TextMetrics::instance().face(res.font(index));
    auto base = m_baseFonts.find(e.face->fileName());
    if (base == m_baseFonts.end())
        base = m_baseFonts.insert(e.face->fileName(), rawFontFor(res.font(index), *e.face, pixelSize));
    e.raw = *base;
    // Only this entry's copy is resized; the base font keeps its size for the next scale.
    e.raw.setPixelSize(pixelSize);
    // The reference points into the hash and holds only until the next insertion, so use it before
    // asking for another font.
    return *m_fonts.insert(key, e);
}

void PagePainter::paint(QPainter& p, const Page& page, const Resources& res, double ppm, QPointF origin)
{
    // A stored 1050 is 10.5 mm, which is 42 px from the origin at 4 px per mm.
    auto X = [&](std::uint16_t u) { return origin.x() + u / kUnitsPerMm * ppm; };
    auto Y = [&](std::uint16_t u) { return origin.y() + u / kUnitsPerMm * ppm; };
    auto L = [&](std::uint16_t u) { return u / kUnitsPerMm * ppm; };

    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const RectItem& r : page.rects()) {
        const QRectF box(X(r.x), Y(r.y), L(r.w), L(r.h));
        p.setBrush(r.flags & RectItem::kFill ? QBrush(QColor::fromRgba(r.fill)) : QBrush(Qt::NoBrush));
        if (r.flags & RectItem::kOutline) {
            // Half a pixel is the least width, so hairlines do not fade away when zoomed out.
            QPen pen(QColor::fromRgba(r.outline), std::max(L(r.penWidth), 0.5));
            pen.setJoinStyle(Qt::MiterJoin);
            p.setPen(pen);
        } else {
            p.setPen(Qt::NoPen);
        }
        switch (static_cast<ShapeType>(r.shape)) {
        case ShapeType::Rectangle: p.drawRect(box); break;
        case ShapeType::RoundRect: p.drawRoundedRect(box, box.height() / 4, box.height() / 4); break;
        case ShapeType::Ellipse: p.drawEllipse(box); break;
        }
    }
    for (const ImageItem& im : page.images()) {
        const QRectF box(X(im.x), Y(im.y), L(im.w), L(im.h));
        p.drawImage(box, res.image(static_cast<int>(im.image)));
    }
    for (const LineItem& l : page.lines()) {
        QPen pen(QColor::fromRgba(l.color), std::max(L(l.weight), 0.5));
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawLine(QPointF(X(l.x1), Y(l.y1)), QPointF(X(l.x2), Y(l.y2)));
    }

    // Texts wholly above or below the clip are left out: a strip of a page costs its own texts.
    const QRectF clip = p.hasClipping() ? p.clipBoundingRect() : QRectF();
    QVarLengthArray<quint32, 64> glyphs;
    QVarLengthArray<QPointF, 64> positions;
    for (const TextRun& r : page.runs()) {
        const FontSpec& spec = res.font(r.font);
        // Points go to millimetres and then to pixels: 10 pt is about 3.53 mm, or 14.1 px at 4 px
        // per mm. Texts under half a pixel are skipped.
        const double pixelSize = spec.size * kMmPerPoint * ppm;
        if (pixelSize < 0.5)
            continue;
        // The margins of one size above and two below allow for glyphs that reach outside the
        // nominal line.
        if (!clip.isNull() && (Y(r.y) - pixelSize > clip.bottom() || Y(r.y) + 2 * pixelSize < clip.top()))
            continue;
        FontEntry& f = font(res, r.font, pixelSize);
        const FontFace& face = *f.face;
        const double scale = pixelSize / face.unitsPerEm();
        glyphs.clear();
        positions.clear();
        double x = 0;
        // UCS-4 turns a surrogate pair into one code point, so it gets one glyph and one advance.
        // After the loop `x` is the width of the text.
        for (const char32_t c : page.text(r).toUcs4()) {
            const std::uint16_t g = face.glyph(c);
            glyphs.append(g);
            positions.append(QPointF(x, 0));
            x += face.advance(g) * scale;
        }
        // Alignment needs the finished width, so glyphs are first placed from zero and shifted
        // later. In a box 40 px wide at 100, a text of 30 px starts at 110 when right-aligned and
        // at 105 when centred.
        double left = X(r.x);
        if (r.align == Align::Right)
            left = X(r.x) + L(r.w) - x;
        else if (r.align == Align::Center)
            left = X(r.x) + (L(r.w) - x) / 2;
        // The box gives the top of the text but glyphs are placed on the baseline, which lies one
        // ascent lower.
        const double baseline = Y(r.y) + face.ascent() * scale;
        for (QPointF& pt : positions)
            pt += QPointF(left, baseline);
        QGlyphRun run;
        run.setRawFont(f.raw);
        run.setGlyphIndexes(QList<quint32>(glyphs.begin(), glyphs.end()));
        run.setPositions(QList<QPointF>(positions.begin(), positions.end()));
        p.setPen(spec.color);
        p.drawGlyphRun(QPointF(0, 0), run);
    }
    p.restore();
}

} // namespace valto::report
