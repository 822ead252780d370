#include "platform/ui/SpeedButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace valto::ui {

namespace {

constexpr int kSize = 32;
constexpr QRgb kNavy = 0x000080;

QPolygonF triangle(double x, double dir)
{
    // An arrow head pointing right (dir 1) or left (dir -1), centred vertically.
    return QPolygonF({QPointF(x, 6), QPointF(x + dir * 12, 16), QPointF(x, 26)});
}

// A thick arrow leaving a sheet or door to the right, its tip at x.
void arrowOut(QPainter& p, const QColor& colour, double tip)
{
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 16), QPointF(tip, 16));
    p.drawLine(QPointF(tip - 5, 11), QPointF(tip, 16));
    p.drawLine(QPointF(tip - 5, 21), QPointF(tip, 16));
}

void drawGlyph(QPainter& p, Glyph glyph, bool enabled)
{
    const QColor ink = enabled ? QColor::fromRgb(kNavy) : QColor(160, 160, 160);
    const QColor accent = enabled ? QColor(0, 128, 0) : QColor(190, 190, 190);
    const QColor warm = enabled ? QColor(178, 34, 34) : QColor(190, 190, 190);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (glyph) {
    case Glyph::Exit:
        p.setBrush(QColor(230, 230, 230));
        p.drawRect(QRectF(6, 4, 14, 24));
        arrowOut(p, warm, 28);
        break;
    case Glyph::Print:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 3, 14, 10));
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
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(16, 18), QPointF(29, 8)}));
        break;
    case Glyph::Setup:
        p.setBrush(QColor(200, 200, 200));
        p.drawEllipse(QPointF(16, 16), 10, 10);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 16), 4, 4);
        break;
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
        p.drawLine(QPointF(19, 19), QPointF(28, 28));
        break;
    case Glyph::FirstPage:
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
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
    }
}

// Drawn at each size rather than scaled, so small glyphs stay sharp.
QPixmap render(Glyph glyph, bool enabled, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.scale(double(size) / kSize, double(size) / kSize);
    drawGlyph(p, glyph, enabled);
    return pm;
}

} // namespace

QIcon standardGlyph(Glyph glyph)
{
    // Two states, like the form library's glyphs: normal and greyed.
    QIcon icon;
    for (const int size : {16, 19, 24, 26, 32}) {
        icon.addPixmap(render(glyph, true, size), QIcon::Normal);
        icon.addPixmap(render(glyph, false, size), QIcon::Disabled);
    }
    return icon;
}

SpeedButton::SpeedButton(QWidget* parent)
    : QToolButton(parent)
{
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setFocusPolicy(Qt::NoFocus);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::ButtonText, QColor::fromRgb(kNavy));
    pal.setColor(QPalette::WindowText, QColor::fromRgb(kNavy));
    setPalette(pal);
}

SpeedButton::~SpeedButton() = default;

void SpeedButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    const bool hot = isEnabled() && underMouse();
    const bool down = isDown() || isChecked();
    if (down || hot) {
        const QColor light = Qt::white;
        const QColor dark(0x80, 0x80, 0x80);
        p.setPen(down ? dark : light);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(down ? light : dark);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
    const int shift = down ? 1 : 0;
    const QFontMetrics fm(font());
    const QColor textColor = isEnabled() ? palette().color(QPalette::ButtonText) : QColor(0xa0, 0xa0, 0xa0);
    p.setFont(font());
    p.setPen(textColor);
    if (icon().isNull()) {
        p.drawText(r.translated(shift, shift), Qt::AlignCenter | Qt::TextShowMnemonic, text());
        return;
    }
    const QSize glyph = iconSize();
    const bool captioned = !text().isEmpty();
    const int total = glyph.height() + (captioned ? fm.height() : 0);
    const int top = qMax(0, (r.height() - total) / 2);
    const QPixmap pm = icon().pixmap(glyph, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    p.drawPixmap(QRect(QPoint((r.width() - glyph.width()) / 2 + shift, top + shift), glyph), pm);
    if (captioned)
        p.drawText(QRect(0, top + glyph.height(), r.width(), fm.height()).translated(shift, shift),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic, text());
}

SpeedButton* createSpeedButton(QWidget* parent, const QString& objectName, const QString& caption,
                               const QString& hint, Glyph glyph, QSize size)
{
    auto* b = new SpeedButton(parent);
    b->setObjectName(objectName);
    b->setFixedSize(size);
    b->setToolTip(hint);
    b->setIcon(standardGlyph(glyph));
    if (caption.isEmpty()) {
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        const int side = qMin(size.width(), size.height()) - 6;
        b->setIconSize(QSize(side, side));
    } else {
        b->setText(caption);
        const int side = qMax(12, size.height() - 24);
        b->setIconSize(QSize(side, side));
    }
    return b;
}

} // namespace valto::ui
