/*
 * Supplies the shared window font, the toolbar glyphs, the white background and the centring of
 * windows. A glyph request passes from standardGlyph() to render(), which sets up a scaled painter
 * for one size and state, then to drawGlyph(), which picks the colours and hands over to one of
 * four group functions. Those functions work in 32-unit coordinates and inherit the painter's pen,
 * so what they set holds for the strokes after it. The pixmaps need a running QGuiApplication.
 */
#include "platform/ui/Style.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace valto::ui {

namespace {

// Glyphs are drawn on a 32-unit square and scaled to the size asked for.
constexpr int kDrawingSize = 32;

// Qt keeps font substitutes for the whole process, so the static initialiser enters them on the
// first call and later calls do nothing.
void registerFontSubstitutes()
{
    static const bool once = [] {
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        return true;
    }();
    (void)once;
}

// x is the upright base and the tip lies 12 units away: triangle(24, -1) has its base at 24 and
// its tip at 12.
QPolygonF triangle(double x, double dir)
{
    // An arrow head pointing right (dir 1) or left (dir -1), centred vertically.
    return QPolygonF({QPointF(x, 6), QPointF(x + dir * 12, 16), QPointF(x, 26)});
}

// A thick arrow leaving a sheet or door to the right, its tip at x.
void arrowOut(QPainter& p, const QColor& colour, double tip)
{
    // Replaces the painter's pen and starts at x 14, inside the sheet or door, so callers draw the
    // arrow last.
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 16), QPointF(tip, 16));
    p.drawLine(QPointF(tip - 5, 11), QPointF(tip, 16));
    p.drawLine(QPointF(tip - 5, 21), QPointF(tip, 16));
}

// The colours of a glyph, greyed when it is disabled.
struct Inks {
    // Kept beside the colours for glyphs with fills of their own, such as the folder, which must
    // choose their grey themselves.
    bool enabled;
    QColor ink;
    QColor accent;
    QColor warm;
};

// The window commands: leave, print, preview, export, send, set up.
void drawCommandGlyph(QPainter& p, Glyph glyph, const Inks& inks)
{
    const QColor& accent = inks.accent;
    const QColor& warm = inks.warm;
    switch (glyph) {
    case Glyph::Exit:
        // This fill is the same in both states; only the outline and the arrow turn grey.
        p.setBrush(QColor(230, 230, 230));
        p.drawRect(QRectF(6, 4, 14, 24));
        arrowOut(p, warm, 28);
        break;
    case Glyph::Print:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 3, 14, 10));
        // The order makes the overlap: the body covers the foot of the upper sheet (y 12 to 13),
        // and the lower sheet then covers the foot of the body (y 19 to 23).
        p.setBrush(QColor(200, 200, 200));
        p.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 19, 14, 10));
        p.setPen(QPen(accent, 2));
        p.drawPoint(QPointF(25, 16));
        break;
    case Glyph::Preview:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5, 3, 17, 24));
        // Without a fill the lens lets the sheet behind it show through.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(19, 17), 6, 6);
        p.drawLine(QPointF(23, 21), QPointF(29, 28));
        break;
    case Glyph::Export:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 4, 16, 24));
        arrowOut(p, accent, 29);
        break;
    case Glyph::Send:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 8, 26, 17));
        // The flap starts and ends on the envelope's upper corners and dips to y 18; a polyline is
        // not filled, so the body stays whole.
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(16, 18), QPointF(29, 8)}));
        break;
    case Glyph::Setup:
        p.setBrush(QColor(200, 200, 200));
        p.drawEllipse(QPointF(16, 16), 10, 10);
        // The hole is painted white over the disc, not cut out, so it stays white on any
        // background.
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 16), 4, 4);
        break;
    default:
        break;
    }
}

// The dialog answers and the search.
void drawAnswerGlyph(QPainter& p, Glyph glyph, const Inks& inks)
{
    const QColor& ink = inks.ink;
    const QColor& accent = inks.accent;
    const QColor& warm = inks.warm;
    switch (glyph) {
    case Glyph::Ok:
        p.setPen(QPen(accent, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(6, 17), QPointF(13, 24), QPointF(26, 8)}));
        break;
    case Glyph::Cancel:
        p.setPen(QPen(warm, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(24, 24));
        p.drawLine(QPointF(24, 8), QPointF(8, 24));
        break;
    case Glyph::Search:
        p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(QPointF(13, 13), 8, 8);
        // The handle begins just outside the lens: radius 8 around 13 reaches about 18.7 on the
        // diagonal.
        p.drawLine(QPointF(19, 19), QPointF(28, 28));
        break;
    default:
        break;
    }
}

// What a window shows: details, a chart, a folder.
void drawContentGlyph(QPainter& p, Glyph glyph, const Inks& inks)
{
    const bool enabled = inks.enabled;
    const QColor& ink = inks.ink;
    switch (glyph) {
    case Glyph::Details: // a sheet with lines
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6, 3, 20, 26));
        p.drawLine(QPointF(11, 10), QPointF(21, 10));
        p.drawLine(QPointF(11, 16), QPointF(21, 16));
        p.drawLine(QPointF(11, 22), QPointF(18, 22));
        break;
    case Glyph::Chart: // three bars
        // No outline, so the bars keep their exact width of 6; all three stand on y 29 (17 + 12,
        // 10 + 19, 3 + 26).
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRect(QRectF(4, 17, 6, 12));
        p.drawRect(QRectF(13, 10, 6, 19));
        p.drawRect(QRectF(22, 3, 6, 26));
        break;
    case Glyph::Folder: // a closed folder
        p.setPen(QPen(enabled ? QColor(0x80, 0x60, 0x00) : ink, 2));
        p.setBrush(enabled ? QColor(0xF0, 0xC8, 0x50) : QColor(220, 220, 220));
        p.drawPolygon(QPolygonF({QPointF(3, 7), QPointF(13, 7), QPointF(16, 10), QPointF(29, 10),
                                 QPointF(29, 27), QPointF(3, 27)}));
        // The lighter front goes over the back from y 13 down, leaving the tab and a strip of the
        // back visible.
        p.setBrush(enabled ? QColor(0xF8, 0xDC, 0x78) : QColor(235, 235, 235));
        p.drawRect(QRectF(3, 13, 26, 14));
        break;
    default:
        break;
    }
}

// The preview's page steps.
void drawPageGlyph(QPainter& p, Glyph glyph, const Inks& inks)
{
    const QColor& ink = inks.ink;
    switch (glyph) {
    case Glyph::FirstPage:
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // Bar from 7 to 10 and arrow tip at 12 leave a gap of 2; LastPage mirrors these figures
        // around x 16.
        p.drawRect(QRectF(7, 6, 3, 20));
        p.drawPolygon(triangle(24, -1));
        break;
    case Glyph::PriorPage:
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(triangle(22, -1));
        break;
    case Glyph::NextPage:
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(triangle(10, 1));
        break;
    case Glyph::LastPage:
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(triangle(8, 1));
        p.drawRect(QRectF(22, 6, 3, 20));
        break;
    default:
        break;
    }
}

void drawGlyph(QPainter& p, Glyph glyph, bool enabled)
{
    const Inks inks{enabled, enabled ? QColor::fromRgb(kNavy) : QColor::fromRgb(kDisabledGrey),
                    enabled ? QColor(0, 128, 0) : QColor(190, 190, 190),
                    enabled ? QColor(178, 34, 34) : QColor(190, 190, 190)};
    p.setRenderHint(QPainter::Antialiasing);
    // The starting pen for every glyph. No brush is set here, so shapes stay hollow until a group
    // function fills them.
    p.setPen(QPen(inks.ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // There is no default: a new Glyph value needs a case here and in its group function, or its
    // icon comes out blank.
    switch (glyph) {
    case Glyph::Exit:
    case Glyph::Print:
    case Glyph::Preview:
    case Glyph::Export:
    case Glyph::Send:
    case Glyph::Setup:
        drawCommandGlyph(p, glyph, inks);
        break;
    case Glyph::Ok:
    case Glyph::Cancel:
    case Glyph::Search:
        drawAnswerGlyph(p, glyph, inks);
        break;
    case Glyph::Details:
    case Glyph::Chart:
    case Glyph::Folder:
        drawContentGlyph(p, glyph, inks);
        break;
    case Glyph::FirstPage:
    case Glyph::PriorPage:
    case Glyph::NextPage:
    case Glyph::LastPage:
        drawPageGlyph(p, glyph, inks);
        break;
    }
}

// Drawn at each size rather than scaled, so small glyphs stay sharp.
QPixmap render(Glyph glyph, bool enabled, int size)
{
    QPixmap pm(size, size);
    // A new QPixmap has undefined content, so it is cleared before painting.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Scales pen widths as well as shapes: at size 16 the factor is 0.5 and the 2-unit outline
    // becomes one pixel.
    p.scale(double(size) / kDrawingSize, double(size) / kDrawingSize);
    drawGlyph(p, glyph, enabled);
    return pm;
}

} // namespace

QFont windowFont()
{
    // Has to come before the font is used, so that a system without the named family finds the
    // substitute.
    registerFontSubstitutes();
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(8);
    return f;
}

QIcon standardGlyph(Glyph glyph)
{
    QIcon icon;
    // Gives twelve pixmaps, six sizes in two states. QIcon serves a size in between by scaling one
    // of them, which is softer than a drawn size, so a new toolbar size belongs in this list.
    for (const int size : {12, 16, 19, 24, 26, 32}) {
        icon.addPixmap(render(glyph, true, size), QIcon::Normal);
        icon.addPixmap(render(glyph, false, size), QIcon::Disabled);
    }
    return icon;
}

void paintWhite(QWidget& widget)
{
    // Without this a child widget leaves its background to its parent, and the palette change
    // below would not show.
    widget.setAutoFillBackground(true);
    QPalette p = widget.palette();
    p.setColor(QPalette::Window, Qt::white);
    widget.setPalette(p);
}

void centreOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    // With no screen at all the window stays where it is.
    if (!screen)
        return;
    // The frame includes the title bar and borders, and move() places a top-level window by its
    // frame, so the two agree. An 800 by 600 frame in a free area of 1920 by 1040 at the origin
    // lands at 560, 220.
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

} // namespace valto::ui
