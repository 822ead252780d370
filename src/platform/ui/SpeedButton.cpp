#include "platform/ui/SpeedButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

namespace valto::ui {

namespace {

constexpr int kSize = 32;

QPolygonF triangle(double x, double dir)
{
    // An arrow head pointing right (dir 1) or left (dir -1), centred vertically.
    return QPolygonF({QPointF(x, 6), QPointF(x + dir * 12, 16), QPointF(x, 26)});
}

void drawGlyph(QPainter& p, Glyph glyph, bool enabled)
{
    const QColor ink = enabled ? QColor(0, 0, 128) : QColor(160, 160, 160);
    const QColor accent = enabled ? QColor(0, 128, 0) : QColor(190, 190, 190);
    const QColor warm = enabled ? QColor(178, 34, 34) : QColor(190, 190, 190);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (glyph) {
    case Glyph::Exit:
        p.setBrush(QColor(230, 230, 230));
        p.drawRect(QRectF(6, 4, 14, 24));
        p.setPen(QPen(warm, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14, 16), QPointF(28, 16));
        p.drawLine(QPointF(23, 11), QPointF(28, 16));
        p.drawLine(QPointF(23, 21), QPointF(28, 16));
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
        p.setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14, 16), QPointF(29, 16));
        p.drawLine(QPointF(24, 11), QPointF(29, 16));
        p.drawLine(QPointF(24, 21), QPointF(29, 16));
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

QToolButton* createSpeedButton(QWidget* parent, const QString& objectName, const QString& caption,
                               const QString& hint, Glyph glyph, QSize size)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(size);
    b->setToolTip(hint);
    b->setIcon(standardGlyph(glyph));
    if (caption.isEmpty()) {
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setIconSize(QSize(qMin(size.width(), size.height()) - 6, qMin(size.width(), size.height()) - 6));
    } else {
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(qMax(12, size.height() - 24), qMax(12, size.height() - 24)));
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        QPalette pal = b->palette();
        pal.setColor(QPalette::ButtonText, QColor(0, 0, 128));
        pal.setColor(QPalette::WindowText, QColor(0, 0, 128));
        b->setPalette(pal);
    }
    return b;
}

} // namespace valto::ui
