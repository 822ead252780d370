/*
 * Paints and runs a flat toolbar button without leaning on the widget style. The accelerator is
 * turned into an immediate click in event(), and paintEvent() lays out the frame, glyph and
 * caption from the button's current state. createSpeedButton() chooses the icon size that this
 * layout relies on, so the two have to change together.
 */
#include "platform/ui/SpeedButton.h"

#include <QPainter>
#include <QShortcutEvent>

namespace valto::ui {

SpeedButton::SpeedButton(QWidget* parent)
    : QToolButton(parent)
{
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A click leaves the focus in the field being edited.
    setFocusPolicy(Qt::NoFocus);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    QPalette pal = palette();
    // paintEvent() reads this role for the enabled caption; a disabled one takes kDisabledGrey
    // instead.
    pal.setColor(QPalette::ButtonText, QColor::fromRgb(kNavy));
    pal.setColor(QPalette::WindowText, QColor::fromRgb(kNavy));
    setPalette(pal);
}

SpeedButton::~SpeedButton() = default;

bool SpeedButton::event(QEvent* event)
{
    // Qt's own handling animates the click and runs it from a timer a tenth of a second
    // later, so the keyboard would not take the mouse's path: the handler runs now, with the
    // focus and the fields as the user left them.
    if (event->type() == QEvent::Shortcut) {
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        // An accelerator shared by several widgets arrives as ambiguous and is left to Qt, which
        // does not click in that case.
        if (shortcut->key() == this->shortcut() && !shortcut->isAmbiguous()) {
            // A disabled button still consumes its accelerator, but nothing is clicked.
            if (isEnabled())
                click();
            return true;
        }
    }
    return QToolButton::event(event);
}

void SpeedButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    const bool hot = isEnabled() && underMouse();
    const bool down = isDown() || isChecked();
    if (down || hot) {
        const QColor light = Qt::white;
        const QColor dark(0x80, 0x80, 0x80);
        // Light above and left with dark below and right looks raised; swapping the two pens makes
        // the same frame look sunken.
        p.setPen(down ? dark : light);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(down ? light : dark);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
    // Glyph and caption move one pixel right and down together while pressed or checked.
    const int shift = down ? 1 : 0;
    const QFontMetrics fm(font());
    const QColor textColor = isEnabled() ? palette().color(QPalette::ButtonText) : QColor::fromRgb(kDisabledGrey);
    p.setFont(font());
    p.setPen(textColor);
    if (icon().isNull()) {
        p.drawText(r.translated(shift, shift), Qt::AlignCenter | Qt::TextShowMnemonic, text());
        return;
    }
    const QSize glyph = iconSize();
    const bool captioned = !text().isEmpty();
    const int total = glyph.height() + (captioned ? fm.height() : 0);
    // Centres glyph and caption as one block. If they are taller than the button, the top stays at
    // 0: height 26 with a 12-pixel glyph and a 16-pixel text line would otherwise give -1.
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
        // Leaves three pixels around the glyph for the frame: a 26 by 26 button gets a 20-pixel
        // glyph.
        const int side = qMin(size.width(), size.height()) - 6;
        b->setIconSize(QSize(side, side));
    } else {
        b->setText(caption);
        // Reserves 24 pixels of height for the caption, but never goes below a 12-pixel glyph:
        // height 40 gives 16, height 26 gives 12.
        const int side = qMax(12, size.height() - 24);
        b->setIconSize(QSize(side, side));
    }
    return b;
}

} // namespace valto::ui
