#pragma once

#include "platform/report/Page.h"

#include <QHash>
#include <QPointF>
#include <QRawFont>
#include <memory>

class QPainter;

namespace valto::report {

class FontFace;

// Replays a page's display list onto any QPainter (screen, printer, PDF writer). Texts are
// drawn as glyph runs placed by the engine's own metrics, so every device shows the same
// line breaks and alignments. Keep one painter object per device: it caches fonts.
class PagePainter {
public:
    PagePainter();
    ~PagePainter();

    // The page's top-left corner lands on `origin` (device pixels), `pixelsPerMm` apart.
    void paint(QPainter& painter, const Page& page, const Resources& resources, double pixelsPerMm,
               QPointF origin = {});

private:
    struct FontEntry {
        std::shared_ptr<const FontFace> face;
        QRawFont raw;
    };
    FontEntry& font(const Resources& res, int index, double pixelSize);

    QHash<quint64, FontEntry> m_fonts;
    QHash<QString, QRawFont> m_baseFonts; // per face file
};

} // namespace valto::report
