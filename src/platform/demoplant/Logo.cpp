#include "platform/demoplant/Logo.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace valto::demoplant {

QByteArray drawLogo(const QString& initials, const QColor& color, const char* format)
{
    QImage image(160, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(2, 2, 156, 60), 10, 10);

        // A side of beef seen from the side: rounded body, narrow shank.
        QPainterPath carcass;
        carcass.moveTo(14, 18);
        carcass.cubicTo(30, 8, 50, 10, 58, 22);
        carcass.cubicTo(62, 32, 58, 44, 46, 50);
        carcass.lineTo(22, 52);
        carcass.cubicTo(12, 44, 10, 28, 14, 18);
        p.setBrush(Qt::white);
        p.drawPath(carcass);
        p.setPen(QPen(color.darker(130), 2));
        p.drawLine(QPointF(22, 22), QPointF(48, 44));
        p.drawLine(QPointF(34, 16), QPointF(34, 50));

        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            // Kept off the badge's edge: a longer name ("VALTO") gets a smaller type rather than
            // run to the edge of the picture, where every report header seemed to cut it.
            const QRectF box(64, 8, 84, 48);
            QFont font(QStringLiteral("Liberation Sans"));
            font.setBold(true);
            int size = 30;
            for (; size > 10; --size) {
                font.setPixelSize(size);
                if (QFontMetricsF(font).tightBoundingRect(initials).width() <= box.width())
                    break;
            }
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(box, Qt::AlignCenter, initials);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace valto::demoplant
