/*
 * Builds the frame shared by ordinary windows: a white toolbar strip stacked over a client area
 * that takes the remaining height. The button row ends in a stretch, and later buttons and
 * dividers are inserted before it, so they stand left to right in the order of the calls. The
 * first show centres the window, and firstKeyPress() lets a derived window's event filter pick out
 * the key presses meant for it.
 */
#include "framework/C_Global_Form5.h"

#include "platform/ui/Language.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShowEvent>
#include <QVBoxLayout>

namespace valto::framework {

namespace {

constexpr int kGlyphSize = 12;

} // namespace

TSpeedButton::TSpeedButton(QWidget* parent)
    : valto::ui::SpeedButton(parent)
{
    QFont f = valto::ui::windowFont();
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
    setFont(valto::ui::windowFont());
    valto::ui::followSessionLocale(*this);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    // This sets the minimum and the maximum size alike, so a derived window that is to be
    // resizable has to lift both.
    setFixedSize(398, 210); // single border: not resizable

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel_ToolBar = new QWidget(this);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    // The three parts fill this height exactly: 5 for the spacer, 29 for the button row and 3 for
    // the line. Changing one of them means changing the sum.
    Panel_ToolBar->setFixedHeight(37);
    valto::ui::paintWhite(*Panel_ToolBar);
    auto* bar = new QVBoxLayout(Panel_ToolBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);

    Panel_TopToolBar = new QWidget(Panel_ToolBar);
    Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setFixedHeight(5);
    valto::ui::paintWhite(*Panel_TopToolBar);
    bar->addWidget(Panel_TopToolBar);

    ToolBar1 = new QWidget(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(29);
    valto::ui::paintWhite(*ToolBar1);
    m_toolLayout = new QHBoxLayout(ToolBar1);
    m_toolLayout->setContentsMargins(0, 0, 0, 0);
    m_toolLayout->setSpacing(0);
    m_toolLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Panel_Separator_1 = new QWidget(ToolBar1);
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedSize(1, 26);
    valto::ui::paintWhite(*Panel_Separator_1);
    m_toolLayout->addWidget(Panel_Separator_1);
    // The stretch has to stay the last item, since the add methods insert at count() - 1.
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
    // A new row holds the separator and the stretch, so count() is 2 and the first button goes in
    // at index 1, the next at 2.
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
    // Later shows leave the window where the user has moved it.
    m_centred = true;
    valto::ui::centreOnScreen(*this);
}

QKeyEvent* TF_Global_Form5::firstKeyPress(QObject* watched, QEvent* event) const
{
    if (event->type() != QEvent::KeyPress)
        return nullptr;
    auto* widget = qobject_cast<QWidget*>(watched);
    // A filter on the application sees the events of every window, and this keeps out those of
    // other windows, child dialogs included.
    if (!widget || widget->window() != this)
        return nullptr;
    QWidget* focus = QApplication::focusWidget();
    // Without this test an Enter ignored by an edit box inside a panel would count once for the
    // box and again for the panel.
    if (widget != focus && !(focus == nullptr && widget == this))
        return nullptr;
    return static_cast<QKeyEvent*>(event);
}

} // namespace valto::framework
