#include "framework/C_Global_Form5.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace valto::framework {

namespace {

constexpr int kGlyphSize = 12;

void registerFontSubstitutes()
{
    static const bool once = [] {
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        return true;
    }();
    (void)once;
}

void paintWhite(QWidget* w)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
}

QPixmap drawGlyph(ToolGlyph glyph, const QColor& ink, qreal dpr)
{
    QPixmap pm(QSize(kGlyphSize, kGlyphSize) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(ink, 1.3);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    switch (glyph) {
    case ToolGlyph::Exit: // a door with an arrow leaving it
        p.drawRect(QRectF(1.5, 1.5, 5.5, 9));
        p.drawLine(QPointF(5, 6), QPointF(11, 6));
        p.drawLine(QPointF(9, 4), QPointF(11, 6));
        p.drawLine(QPointF(9, 8), QPointF(11, 6));
        break;
    case ToolGlyph::Search: // a magnifier
        p.drawEllipse(QRectF(1.5, 1.5, 6.5, 6.5));
        pen.setWidthF(2);
        p.setPen(pen);
        p.drawLine(QPointF(7.2, 7.2), QPointF(10.8, 10.8));
        break;
    case ToolGlyph::Details: // a sheet with lines
        p.drawRect(QRectF(2, 1, 8, 10));
        p.drawLine(QPointF(4, 4), QPointF(8, 4));
        p.drawLine(QPointF(4, 6), QPointF(8, 6));
        p.drawLine(QPointF(4, 8), QPointF(7, 8));
        break;
    case ToolGlyph::Print: // a printer
        p.drawRect(QRectF(3, 1, 6, 3.5));
        p.drawRoundedRect(QRectF(1, 4.5, 10, 4.5), 1, 1);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 7, 6, 4));
        break;
    case ToolGlyph::Chart: // three bars
        p.setBrush(ink);
        p.drawRect(QRectF(1.5, 6, 2, 5));
        p.drawRect(QRectF(5, 3, 2, 8));
        p.drawRect(QRectF(8.5, 1, 2, 10));
        break;
    }
    return pm;
}

} // namespace

QFont windowFont()
{
    registerFontSubstitutes();
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(8);
    return f;
}

QIcon toolGlyph(ToolGlyph glyph)
{
    // The two states of the suite's glyphs: the drawing in colour and a grey one for disabled.
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QIcon icon;
    icon.addPixmap(drawGlyph(glyph, QColor(0x1f, 0x4e, 0x9a), dpr), QIcon::Normal);
    icon.addPixmap(drawGlyph(glyph, QColor(0xa0, 0xa0, 0xa0), dpr), QIcon::Disabled);
    return icon;
}

TSpeedButton::TSpeedButton(QWidget* parent)
    : valto::ui::SpeedButton(parent)
{
    QFont f = windowFont();
    f.setBold(true);
    setFont(f);
    setIconSize(QSize(kGlyphSize, kGlyphSize));
}

TSpeedButton::~TSpeedButton() = default;

TF_Global_Form5::TF_Global_Form5(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("F_Global_Form5"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setFont(windowFont());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setFixedSize(398, 210); // single border: not resizable

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel_ToolBar = new QWidget(this);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->setFixedHeight(37);
    paintWhite(Panel_ToolBar);
    auto* bar = new QVBoxLayout(Panel_ToolBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);

    Panel_TopToolBar = new QWidget(Panel_ToolBar);
    Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setFixedHeight(5);
    paintWhite(Panel_TopToolBar);
    bar->addWidget(Panel_TopToolBar);

    ToolBar1 = new QWidget(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(29);
    paintWhite(ToolBar1);
    m_toolLayout = new QHBoxLayout(ToolBar1);
    m_toolLayout->setContentsMargins(0, 0, 0, 0);
    m_toolLayout->setSpacing(0);
    m_toolLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Panel_Separator_1 = new QWidget(ToolBar1);
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedSize(1, 26);
    paintWhite(Panel_Separator_1);
    m_toolLayout->addWidget(Panel_Separator_1);
    m_toolLayout->addStretch(1);
    bar->addWidget(ToolBar1);

    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    Bevel_Panel->setFixedHeight(3);
    bar->addWidget(Bevel_Panel);

    outer->addWidget(Panel_ToolBar);

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("ClientArea"));
    m_clientLayout = new QVBoxLayout(m_client);
    m_clientLayout->setContentsMargins(0, 0, 0, 0);
    m_clientLayout->setSpacing(0);
    outer->addWidget(m_client, 1);
}

TF_Global_Form5::~TF_Global_Form5() = default;

TSpeedButton* TF_Global_Form5::addToolButton(const QString& objectName, const QString& caption,
                                             const QString& hint, const QIcon& glyph, QSize size)
{
    auto* button = new TSpeedButton(ToolBar1);
    button->setObjectName(objectName);
    button->setText(caption);
    button->setToolTip(hint);
    button->setIcon(glyph);
    button->setFixedSize(size);
    m_toolLayout->insertWidget(m_toolLayout->count() - 1, button); // before the closing stretch
    return button;
}

QWidget* TF_Global_Form5::addToolDivider(const QString& objectName, int width)
{
    auto* divider = new QWidget(ToolBar1);
    divider->setObjectName(objectName);
    divider->setFixedSize(width, 26);
    m_toolLayout->insertWidget(m_toolLayout->count() - 1, divider);
    return divider;
}

void TF_Global_Form5::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_centred || event->spontaneous())
        return;
    m_centred = true;
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

} // namespace valto::framework
