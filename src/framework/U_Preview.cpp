/*
 * Shows a report in a modal preview window with paging, zoom, printing, text search and an outline
 * tree. The window talks to a PreviewViewer; EngineViewer is the one that forwards to the report
 * engine's widget, and a factory can supply another. Execute sets the report and runs the window,
 * FormShow puts the focus in the page box, and the first entry there calls printToDevices().
 * Buttons, actions and keys then go to the viewer, whose signals come back to refresh the page
 * number, status, hit count and outline. Page numbers count from 1, while search hits and outline
 * items hold 0-based indexes.
 */
#include "framework/U_Preview.h"

#include "framework/NumEdit.h"
#include "platform/core/DisplayFormat.h"
#include "platform/core/Exception.h"
#include "platform/report/widgets/ReportViewer.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Language.h"
#include "platform/ui/ModalSeams.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/Style.h"
#include "platform/report/FindCursor.h"
#include "platform/report/Outline.h"
#include "platform/report/Page.h"
#include "platform/report/Report.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <limits>

namespace valto::framework {

namespace {

// Item data of the zoom entries that are no percentage.
constexpr int kZoomPageWidth = -1;
// Both are negative so that they cannot meet a percentage; AdrockComboBox1Change takes values
// above 0 as percentages.
constexpr int kZoomWholePage = -2;

// Held in a function-local static, so it exists at the first call whatever the order in which
// other static objects are set up. It is empty until setViewerFactory stores something.
TF_Preview::ViewerFactory& viewerFactory()
{
    static TF_Preview::ViewerFactory factory;
    return factory;
}

// With no factory set the window gets the engine's own viewer. It is made without a parent here;
// build() gives it one.
std::unique_ptr<PreviewViewer> makeViewer()
{
    if (!viewerFactory())
        return std::make_unique<EngineViewer>();
    return viewerFactory()();
}

// The size is fixed, so the layout inside cannot enlarge the panel: a caller that adds or widens a
// control has to pass a bigger size as well.
QFrame* groupPanel(QWidget* parent, const QString& name, QSize size)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setFixedSize(size);
    return panel;
}

QLabel* groupTitle(QFrame* panel, const QString& text)
{
    auto* label = new QLabel(text, panel);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// A group panel's column: its title on top, then what the caller adds.
QVBoxLayout* groupColumn(QFrame* panel, QLabel* title, int sideMargin)
{
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(sideMargin, 1, sideMargin, 2);
    column->setSpacing(0);
    column->addWidget(title);
    return column;
}

// The outline item's page (0-based).
constexpr int kPageRole = Qt::UserRole;

} // namespace

// Fallback for a viewer that cannot draw marks: it drops the boxes and turns to the page. The
// index is 0-based and gotoPage counts from 1, so index 4 opens page 5.
void PreviewViewer::showMarked(int index, const std::vector<QRectF>& boxes)
{
    Q_UNUSED(boxes);
    gotoPage(index + 1);
}

namespace {

} // namespace

EngineViewer::EngineViewer(QWidget* parent)
    : PreviewViewer(parent)
    , m_viewer(new valto::report::ReportViewer(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_viewer);
    // The handler captures nothing, so it does not depend on this object's lifetime; the error
    // goes to the application's own handling.
    m_viewer->setErrorHandler([](std::exception_ptr error) { ui::Application::handle(error); });
    m_viewer->setAskPrinter([this](QPrinter& printer) {
        ui::PrintToFile toFile;
        // The assignment below replaces the whole struct, so the page count and the current-page
        // flag are set after it; set earlier, they would be lost. Without a report the defaults
        // stay.
        if (const valto::report::Report* report = m_viewer->report())
            toFile = {report->output().allowPrintToFile, report->output().fileTarget()};
        // Asked once every page is made: the range is bounded by the pages there are.
        toFile.pageCount = m_viewer->pageCount();
        toFile.currentPage = true;
        return ui::seams().askPrinter(printer, window(), toFile);
    });
    // Signal is connected to signal: the engine's notifications are sent on as PreviewViewer's
    // own, so the window needs to know that interface alone.
    connect(m_viewer, &valto::report::ReportViewer::pageChanged, this, &PreviewViewer::pageChange);
    connect(m_viewer, &valto::report::ReportViewer::statusChanged, this, &PreviewViewer::statusChange);
    connect(m_viewer, &valto::report::ReportViewer::pagesAdded, this, &PreviewViewer::pagesAdded);
    // A click on the page or a thumbnail takes the focus there; the preview turns the pages
    // for the keys typed there.
    m_viewer->setFocusPolicy(Qt::NoFocus);
}

// m_viewer is a child of this widget, and Qt deletes it along with its parent.
EngineViewer::~EngineViewer() = default;

void EngineViewer::setReport(valto::report::Report* report)
{
    m_viewer->setReport(report);
}

valto::report::Report* EngineViewer::report() const
{
    return m_viewer->report();
}

void EngineViewer::printToDevices()
{
    m_viewer->printToDevices();
}

void EngineViewer::firstPage()
{
    m_viewer->firstPage();
}

void EngineViewer::priorPage()
{
    m_viewer->priorPage();
}

void EngineViewer::nextPage()
{
    m_viewer->nextPage();
}

void EngineViewer::lastPage()
{
    m_viewer->lastPage();
}

void EngineViewer::gotoPage(int absolutePageNo)
{
    m_viewer->gotoPage(absolutePageNo);
}

int EngineViewer::absolutePageNo() const
{
    return m_viewer->absolutePageNo();
}

QString EngineViewer::status() const
{
    return m_viewer->status();
}

bool EngineViewer::generating() const
{
    return m_viewer->isGenerating();
}

void EngineViewer::setZoomSetting(ZoomSetting setting)
{
    using valto::report::ZoomSetting;
    // The two enums share their name but not their type, hence the mapping by hand. There is no
    // default branch: a setting added without its own case would leave the zoom as it is.
    switch (setting) {
    case PreviewViewer::ZoomSetting::PageWidth: m_viewer->setZoomSetting(ZoomSetting::PageWidth); break;
    case PreviewViewer::ZoomSetting::WholePage: m_viewer->setZoomSetting(ZoomSetting::WholePage); break;
    case PreviewViewer::ZoomSetting::Percentage: m_viewer->setZoomSetting(ZoomSetting::Percentage); break;
    }
}

void EngineViewer::setZoomPercentage(int percent)
{
    m_viewer->setZoomPercentage(percent);
}

void EngineViewer::print()
{
    m_viewer->print();
}

QScrollBar* EngineViewer::verticalBar() const
{
    return m_viewer->verticalScrollBar();
}

QScrollBar* EngineViewer::horizontalBar() const
{
    return m_viewer->horizontalScrollBar();
}

// Shared ownership lets the window hold on to the pages while it searches or builds the outline.
// The result can be null, and the callers that read the pages test for it.
std::shared_ptr<const valto::report::Document> EngineViewer::document() const
{
    return m_viewer->document();
}

void EngineViewer::showMarked(int index, const std::vector<QRectF>& boxes)
{
    m_viewer->showMarked(index, boxes);
}

// Takes the viewer from the factory in force at this moment; a factory set later does not touch a
// window already built.
TF_Preview::TF_Preview(QWidget* parent)
    : TF_Preview(makeViewer(), parent)
{
}

// Qt::Window makes this a window of its own even when it has a parent. The search cursor and the
// outline feed are made before build() runs, because the handlers it connects use both without a
// null test.
TF_Preview::TF_Preview(std::unique_ptr<PreviewViewer> viewer, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_find(std::make_unique<valto::report::FindCursor>())
    , m_outlineFeed(std::make_unique<valto::report::OutlineFeed>())
{
    build(std::move(viewer));
}

// Defined where FindCursor and OutlineFeed are complete types, which the unique_ptr members need
// in order to delete them.
TF_Preview::~TF_Preview() = default;

// Returns the factory that was in place, so a caller can put it back when done. Passing an empty
// one brings back EngineViewer.
TF_Preview::ViewerFactory TF_Preview::setViewerFactory(ViewerFactory factory)
{
    ViewerFactory previous = std::move(viewerFactory());
    viewerFactory() = std::move(factory);
    return previous;
}

// The order counts: the toolbar, viewer, outline and status line must exist before connectEvents()
// reaches for them, the menu's actions too, and the event filter goes on last so that it finds the
// children made by the earlier steps.
void TF_Preview::build(std::unique_ptr<PreviewViewer> viewer)
{
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));
    setFont(ui::windowFont());
    ui::followSessionLocale(*this);
    // Restored size and place; the window opens maximised.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1024, 768);
    // At most 800 by 600, less on a smaller screen, and centred. On a free area of 1920 by 1080 at
    // the origin the centre is (959, 539), so the window's corner lands at (559, 239).
    const QSize restored(qMin(800, screen.width()), qMin(600, screen.height()));
    setGeometry(QRect(screen.center() - QPoint(restored.width() / 2, restored.height() / 2), restored));
    setWindowState(Qt::WindowMaximized);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildToolbar());

    // The viewer's frame takes no focus; its page does, on a click.
    ppViewer1 = viewer.release();
    // The unique_ptr has just let go of the viewer; from here the Qt parent owns it and deletes it
    // with the window.
    ppViewer1->setParent(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->setFocusPolicy(Qt::NoFocus);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    // Stops the user from dragging either pane down to nothing.
    Splitter1->setChildrenCollapsible(false);
    TV_Estrutura = new QTreeWidget(Splitter1);
    TV_Estrutura->setObjectName(QStringLiteral("TV_Estrutura"));
    TV_Estrutura->setHeaderHidden(true);
    TV_Estrutura->setColumnCount(1);
    TV_Estrutura->setMinimumWidth(160);
    TV_Estrutura->setToolTip(QStringLiteral("Estrutura do relatório"));
    // With stretching off and the column sized to its contents, a long or deeply nested title gets
    // a horizontal scroll bar instead of being cut short.
    TV_Estrutura->header()->setStretchLastSection(false);
    TV_Estrutura->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // Stays hidden unless applyPreviewAids finds that the report asks for an outline; growOutline
    // does no work while it is hidden.
    TV_Estrutura->hide();
    Splitter1->addWidget(TV_Estrutura);
    Splitter1->addWidget(ppViewer1);
    // The outline is index 0 and the viewer index 1, in the order they were added. When the window
    // grows, the extra width goes to the viewer and the outline keeps its own.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({240, 800});
    root->addWidget(Splitter1, 1);

    root->addWidget(buildStatusLine());

    // Tab order: the page field first, so it takes the focus on show.
    NumEdit1->setFocusPolicy(Qt::StrongFocus);
    AdrockComboBox1->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(NumEdit1, AdrockComboBox1);
    NumEdit1->setFocus();

    buildContextMenu();
    connectEvents();
    // Every control that may hold the focus, the viewer's page and thumbnails included.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

QFrame* TF_Preview::buildToolbar()
{
    ToolBar1 = new QFrame(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // The 50-pixel buttons with margins of 2 above and below use 54 of the 55; what is left goes
    // to the line under them.
    ToolBar1->setFixedHeight(55);
    auto* bar = new QVBoxLayout(ToolBar1);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(2, 2, 2, 2);
    buttons->setSpacing(0);
    bar->addLayout(buttons);
    auto* line = new QFrame(ToolBar1);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    bar->addWidget(line);

    B_Sair = ui::createSpeedButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                                   QStringLiteral("Fechar a janela"), ui::Glyph::Exit, QSize(65, 50));
    B_Imprime = ui::createSpeedButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                      QStringLiteral("Imprimir o relatório"), ui::Glyph::Print, QSize(65, 50));
    buttons->addWidget(B_Sair);
    buttons->addWidget(B_Imprime);
    buttons->addSpacing(8); // ToolButton7

    // Made before the group panels, since their build methods take Panel4 as parent.
    Panel4 = new QFrame(ToolBar1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto* groups = new QHBoxLayout(Panel4);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(2);
    groups->addWidget(buildPagingPanel());
    groups->addWidget(buildZoomPanel());
    groups->addWidget(buildFindPanel());
    buttons->addWidget(Panel4);
    buttons->addStretch(1);
    return ToolBar1;
}

// Four buttons of 25 and the page box of 34 make 134 pixels, which fit in the panel's 155 less a
// margin of 3 on both sides. Enlarging one of them means checking that sum.
QFrame* TF_Preview::buildPagingPanel()
{
    Panel2 = groupPanel(Panel4, QStringLiteral("Panel2"), QSize(155, 49));
    Label1 = groupTitle(Panel2, QStringLiteral("Paginação"));
    auto* pagingLayout = groupColumn(Panel2, Label1, 3);
    auto* paging = new QHBoxLayout;
    paging->setSpacing(0);
    pagingLayout->addLayout(paging);
    SpeedButton3 = ui::createSpeedButton(Panel2, QStringLiteral("SpeedButton3"), {}, QStringLiteral("Primeira página"),
                                         ui::Glyph::FirstPage, QSize(25, 25));
    SpeedButton4 = ui::createSpeedButton(Panel2, QStringLiteral("SpeedButton4"), {}, QStringLiteral("Página anterior"),
                                         ui::Glyph::PriorPage, QSize(25, 25));
    SpeedButton5 = ui::createSpeedButton(Panel2, QStringLiteral("SpeedButton5"), {}, QStringLiteral("Próxima página"),
                                         ui::Glyph::NextPage, QSize(25, 25));
    SpeedButton6 = ui::createSpeedButton(Panel2, QStringLiteral("SpeedButton6"), {}, QStringLiteral("Última página"),
                                         ui::Glyph::LastPage, QSize(25, 25));
    NumEdit1 = new TNumEdit(Panel2);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setAlignment(Qt::AlignHCenter);
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    QFont numFont = ui::windowFont();
    numFont.setBold(true);
    numFont.setPointSize(10);
    NumEdit1->setFont(numFont);
    NumEdit1->setFixedSize(34, 24);
    // Starting at 1 means that leaving the box before a page change has come in asks for the first
    // page. The signals are not connected yet, so nothing reacts to this value.
    NumEdit1->setValue(1);
    paging->addWidget(SpeedButton3);
    paging->addWidget(SpeedButton4);
    paging->addWidget(NumEdit1);
    paging->addWidget(SpeedButton5);
    paging->addWidget(SpeedButton6);
    return Panel2;
}

QFrame* TF_Preview::buildZoomPanel()
{
    Panel3 = groupPanel(Panel4, QStringLiteral("Panel3"), QSize(138, 49));
    Label2 = groupTitle(Panel3, QStringLiteral("Zoom"));
    auto* zoomLayout = groupColumn(Panel3, Label2, 6);
    // Page width has to stay the first entry, because FormShow selects index 0 to show the zoom
    // the viewer starts with.
    AdrockComboBox1 = new QComboBox(Panel3);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setEditable(false);
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    AdrockComboBox1->setFixedWidth(124);
    // Each entry carries its zoom, so captions may be translated freely.
    AdrockComboBox1->addItem(QStringLiteral("Largura da Página"), kZoomPageWidth);
    AdrockComboBox1->addItem(QStringLiteral("Página Inteira"), kZoomWholePage);
    // The same zoom as the 100% entry further down: the handler goes by the item's data, so two
    // entries may share a value.
    AdrockComboBox1->addItem(QStringLiteral("Tamanho Normal"), 100);
    for (const int percent : {10, 25, 50, 75, 100, 150})
        AdrockComboBox1->addItem(QString::number(percent) + u'%', percent);
    zoomLayout->addWidget(AdrockComboBox1);
    return Panel3;
}

QFrame* TF_Preview::buildFindPanel()
{
    Panel5 = groupPanel(Panel4, QStringLiteral("Panel5"), QSize(330, 49));
    Label3 = groupTitle(Panel5, QStringLiteral("Localizar"));
    auto* findLayout = groupColumn(Panel5, Label3, 6);
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    findLayout->addLayout(row);
    E_Localiza = new QLineEdit(Panel5);
    E_Localiza->setObjectName(QStringLiteral("E_Localiza"));
    E_Localiza->setToolTip(QStringLiteral("Localizar no relatório (Ctrl+F)"));
    E_Localiza->setClearButtonEnabled(true);
    E_Localiza->setFixedWidth(140);
    const auto textButton = [this](const QString& name, const QString& caption, const QString& hint) {
        auto* b = new QToolButton(Panel5);
        b->setObjectName(name);
        b->setText(caption);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        // Without focus of their own, the buttons leave the caret in the find box when clicked,
        // and the reader can go on typing.
        b->setFocusPolicy(Qt::NoFocus);
        // captioned like the toolbar's own buttons
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        QPalette pal = b->palette();
        pal.setColor(QPalette::ButtonText, QColor(ui::kNavy));
        b->setPalette(pal);
        return b;
    };
    B_Anterior = textButton(QStringLiteral("B_Anterior"), QStringLiteral("Anterior"),
                            QStringLiteral("Ocorrência anterior (Shift+F3)"));
    B_Proxima = textButton(QStringLiteral("B_Proxima"), QStringLiteral("Próxima"),
                           QStringLiteral("Próxima ocorrência (F3)"));
    L_Ocorrencias = new QLabel(Panel5);
    L_Ocorrencias->setObjectName(QStringLiteral("L_Ocorrencias"));
    L_Ocorrencias->setMinimumWidth(60);
    L_Ocorrencias->setAlignment(Qt::AlignCenter);
    row->addWidget(E_Localiza);
    row->addWidget(B_Anterior);
    row->addWidget(B_Proxima);
    row->addWidget(L_Ocorrencias, 1);
    // Shown by applyPreviewAids when the report allows text search, and again by Localizar1Click
    // after Esc has closed it.
    Panel5->hide();
    return Panel5;
}

QFrame* TF_Preview::buildStatusLine()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(15);
    auto* status = new QHBoxLayout(Panel1);
    status->setContentsMargins(4, 0, 4, 0);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    QFont statusFont = L_Status->font();
    statusFont.setBold(true);
    L_Status->setFont(statusFont);
    QPalette statusPalette = L_Status->palette();
    statusPalette.setColor(QPalette::WindowText, Qt::black);
    L_Status->setPalette(statusPalette);
    status->addWidget(L_Status);
    return Panel1;
}

void TF_Preview::buildContextMenu()
{
    // Its shortcuts act anywhere in the window.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const auto item = [this](const QString& name, const QString& caption, const QKeySequence& key) {
        auto* a = new QAction(caption, this);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        PopupMenu1->addAction(a);
        // Added to the window besides the menu: an action that sits in a closed popup menu alone
        // would not answer to its shortcut.
        addAction(a);
        return a;
    };
    Imprime1 = item(QStringLiteral("Imprime1"), QStringLiteral("Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P));
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
    Irparapgina1 = item(QStringLiteral("Irparapgina1"), QStringLiteral("Ir para página ..."),
                        QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = item(QStringLiteral("Zoom1"), QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N3"));
    Sair1 = item(QStringLiteral("Sair1"), QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape));

    // Only while the find box is shown (applyPreviewAids); kept out of the context menu.
    const auto findKey = [this](const QString& name, const QKeySequence& key) {
        auto* a = new QAction(this);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        a->setEnabled(false);
        addAction(a);
        return a;
    };
    Localizar1 = findKey(QStringLiteral("Localizar1"), QKeySequence(Qt::CTRL | Qt::Key_F));
    LocalizarProxima1 = findKey(QStringLiteral("LocalizarProxima1"), QKeySequence(Qt::Key_F3));
    LocalizarAnterior1 = findKey(QStringLiteral("LocalizarAnterior1"), QKeySequence(Qt::SHIFT | Qt::Key_F3));
}

// Several sources share a handler: F3, Return in the find box and the "Próxima" button end in
// B_ProximaClick, so a change there reaches all three. The viewer is connected through the
// PreviewViewer signals, which also covers one made by a factory.
void TF_Preview::connectEvents()
{
    using ui::guardedConnect;
    guardedConnect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    guardedConnect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    guardedConnect(SpeedButton5, &QToolButton::clicked, this, [this] { SpeedButton5Click(); });
    guardedConnect(SpeedButton6, &QToolButton::clicked, this, [this] { SpeedButton6Click(); });
    guardedConnect(NumEdit1, &TNumEdit::entered, this, [this] { NumEdit1Enter(); });
    guardedConnect(NumEdit1, &TNumEdit::exited, this, [this] { NumEdit1Exit(); });
    guardedConnect(NumEdit1, &TNumEdit::keyDown, this,
                   [this](int& key, Qt::KeyboardModifiers shift) { NumEdit1KeyDown(key, shift); });
    // activated is sent for a choice made by the user, even of the entry already selected, so
    // picking the same zoom again applies it again.
    guardedConnect(AdrockComboBox1, &QComboBox::activated, this, [this] { AdrockComboBox1Change(); });
    guardedConnect(ppViewer1, &PreviewViewer::pageChange, this, [this] { ppViewer1PageChange(); });
    guardedConnect(ppViewer1, &PreviewViewer::statusChange, this, [this] { ppViewer1StatusChange(); });
    guardedConnect(B_Imprime, &QToolButton::clicked, this, [this] { B_ImprimeClick(); });
    guardedConnect(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(); });
    guardedConnect(Imprime1, &QAction::triggered, this, [this] { Imprime1Click(); });
    guardedConnect(Irparapgina1, &QAction::triggered, this, [this] { Irparapgina1Click(); });
    guardedConnect(Zoom1, &QAction::triggered, this, [this] { Zoom1Click(); });
    guardedConnect(Sair1, &QAction::triggered, this, [this] { Sair1Click(); });
    guardedConnect(Localizar1, &QAction::triggered, this, [this] { Localizar1Click(); });
    guardedConnect(LocalizarProxima1, &QAction::triggered, this, [this] { B_ProximaClick(); });
    guardedConnect(LocalizarAnterior1, &QAction::triggered, this, [this] { B_AnteriorClick(); });
    guardedConnect(E_Localiza, &QLineEdit::textChanged, this, [this] { E_LocalizaChange(); });
    guardedConnect(E_Localiza, &QLineEdit::returnPressed, this, [this] { B_ProximaClick(); });
    guardedConnect(B_Proxima, &QToolButton::clicked, this, [this] { B_ProximaClick(); });
    guardedConnect(B_Anterior, &QToolButton::clicked, this, [this] { B_AnteriorClick(); });
    // A click and an activation, such as Enter on an item, lead to the same handler. Where the
    // platform sends both for one click, the second asks for the page already reached.
    guardedConnect(TV_Estrutura, &QTreeWidget::itemClicked, this,
                   [this](QTreeWidgetItem* item) { TV_EstruturaActivate(item); });
    guardedConnect(TV_Estrutura, &QTreeWidget::itemActivated, this,
                   [this](QTreeWidgetItem* item) { TV_EstruturaActivate(item); });
    guardedConnect(ppViewer1, &PreviewViewer::pagesAdded, this, [this] { ppViewer1PagesAdded(); });
}

void TF_Preview::Execute(valto::report::Report& Report)
{
    // The report must be set before applyPreviewAids, which reads its options back through the
    // viewer. The viewer gets the address of the caller's object, so the report has to live
    // through the modal run.
    ppViewer1->setReport(&Report);
    applyPreviewAids();
    // Repeated from build() for a window run a second time after the user has restored it to its
    // smaller size.
    setWindowState(Qt::WindowMaximized);
    ui::seams().runModal(*this);
}

// A spontaneous show event comes from the window system, for instance when a minimised window
// returns; resetting then would let the next entry into the page box call printToDevices() again.
// FormShow runs inside ui::guarded because an exception must not pass through Qt's event dispatch.
void TF_Preview::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!e->spontaneous())
        ui::guarded([this] { FormShow(); });
}

void TF_Preview::contextMenuEvent(QContextMenuEvent* e)
{
    PopupMenu1->popup(e->globalPos());
    e->accept();
}

// Decides whether a key typed in some control moves the report instead of acting in that control.
// In the find box Left moves the caret and Home goes to its start, but Page Down and Ctrl+Home act
// on the report. The outline keeps its arrows, Home and End in the same way, and the zoom box
// keeps its arrows.
bool TF_Preview::isPageKey(const QWidget* focused, const QKeyEvent& key) const
{
    const bool textBox = qobject_cast<const QLineEdit*>(focused) != nullptr;
    const bool outline = focused == TV_Estrutura;
    const bool ctrl = (key.modifiers() & Qt::ControlModifier) != 0;
    switch (key.key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true; // a one-line box has no use for them
    case Qt::Key_Home:
    case Qt::Key_End:
        // The caret's keys in a box and the outline's own; the first and last page with Ctrl.
        return !(textBox || outline) || ctrl;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return !textBox && !outline && focused != AdrockComboBox1;
    default:
        return false;
    }
}

// Lets the paging keys work wherever the focus is, by handing them to NumEdit1KeyDown. Events that
// are not key events, and keys that isPageKey declines, go on to the control untouched.
bool TF_Preview::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    // The cast holds because isWidgetType() was tested above. NumEdit1 is passed over next because
    // its keyDown signal already leads to NumEdit1KeyDown; handling its keys here too would scroll
    // twice.
    auto* focused = static_cast<QWidget*>(watched);
    // A key a control passes on to its parent is seen once, where it was typed.
    if (focused == NumEdit1 || focused->focusPolicy() == Qt::NoFocus)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool findEscape = focused == E_Localiza && key->key() == Qt::Key_Escape;
    // Qt asks with this event before it fires a shortcut. Accepting it makes Esc arrive as an
    // ordinary key press, which the branch below turns into closing the find box; left alone, it
    // would trigger Sair1 and close the window.
    if (type == QEvent::ShortcutOverride) {
        // Esc in the find box is the box's, not the window's "Sair".
        if (findEscape)
            event->accept();
        return false;
    }
    if (findEscape) {
        ui::guarded([this] { closeFindBox(); });
        return true;
    }
    if (!isPageKey(focused, *key))
        return QWidget::eventFilter(watched, event);
    // A copy, since the handler takes the key by reference; whatever it might store there does not
    // go back into the event.
    int k = key->key();
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    ui::guarded([&] { NumEdit1KeyDown(k, modifiers); });
    // Consumes the key, so neither the control nor its parents act on it as well.
    return true;
}

// Ends the search but leaves the typed text in the box. The find actions stay enabled, so Ctrl+F
// brings the box back with that text selected.
void TF_Preview::closeFindBox()
{
    m_find->clear();
    L_Ocorrencias->clear();
    // An empty list of boxes on the page already shown takes the marks away without moving the
    // reader.
    ppViewer1->showMarked(ppViewer1->absolutePageNo() - 1, {});
    Panel5->hide();
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

// While pages are still being made more hits may come, so an ellipsis follows the count. An empty
// count stays empty rather than becoming a lone ellipsis.
QString TF_Preview::findCountText() const
{
    const QString count = m_find->countText();
    return count.isEmpty() || !ppViewer1->generating() ? count : count + QStringLiteral("…");
}

void TF_Preview::FormShow()
{
    // Must come before the focus is set below: entering the page box runs NumEdit1Enter, which
    // does nothing while Executed is still true from an earlier showing.
    Executed = false;
    // Shown as selected only: the viewer starts at page width by its own settings.
    const QSignalBlocker block(AdrockComboBox1);
    AdrockComboBox1->setCurrentIndex(0);
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

// Switches the find panel with its shortcuts and the outline on or off from the report's preview
// options. With no report both are off.
void TF_Preview::applyPreviewAids()
{
    const valto::report::Report* report = ppViewer1->report();
    const bool find = report && report->preview().textSearch;
    const bool outline = report && report->preview().outline;
    Panel5->setVisible(find);
    for (QAction* a : {Localizar1, LocalizarProxima1, LocalizarAnterior1})
        a->setEnabled(find);
    TV_Estrutura->setVisible(outline);
}

// The page box is not touched here: the viewer's pageChange signal comes back to
// ppViewer1PageChange, which sets it. The other three page buttons work the same way.
void TF_Preview::SpeedButton3Click()
{
    ppViewer1->firstPage();
}

void TF_Preview::SpeedButton4Click()
{
    ppViewer1->priorPage();
}

void TF_Preview::SpeedButton5Click()
{
    ppViewer1->nextPage();
}

void TF_Preview::SpeedButton6Click()
{
    ppViewer1->lastPage();
}

// The first entry after a showing starts the report; later entries, such as by Ctrl+G, find
// Executed set and return.
void TF_Preview::NumEdit1Enter()
{
    if (Executed)
        return;
    ppViewer1->printToDevices();
    // Set after the call, so an exception from printToDevices() leaves it false and the next entry
    // tries again.
    Executed = true;
}

// Runs when the box is left and also on Return. The value passes through text so that one with a
// fraction is refused instead of rounded. The range test is needed because strToInt gives 64 bits:
// 3000000000 is above the int maximum of 2147483647 and would change in the cast.
void TF_Preview::NumEdit1Exit()
{
    const QString text = valto::formats().formatShortest(NumEdit1->Value());
    bool ok = false;
    const qint64 page = valto::formats().strToInt(text, &ok);
    if (!ok || page < std::numeric_limits<int>::min() || page > std::numeric_limits<int>::max())
        throw valto::EInvalidArgument(QStringLiteral("'%1' is not a valid integer value").arg(text));
    ppViewer1->gotoPage(int(page));
}

// Serves the page box's own keys and those that eventFilter takes from other controls. Arrow keys
// scroll by one step, and QScrollBar::setValue keeps the result within the bar's range.
void TF_Preview::NumEdit1KeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    QScrollBar* v = ppViewer1->verticalBar();
    QScrollBar* h = ppViewer1->horizontalBar();
    // The keypad flag is masked out so that Ctrl+Home on the numeric keypad counts too.
    // Ctrl+Shift+Home does not count and scrolls to the top of the page.
    const bool onlyCtrl = (Shift & ~Qt::KeypadModifier) == Qt::ControlModifier;
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NumEdit1Exit();
        break;
    case Qt::Key_Down:
        v->setValue(v->value() + v->singleStep());
        break;
    case Qt::Key_Up:
        v->setValue(v->value() - v->singleStep());
        break;
    case Qt::Key_Right:
        h->setValue(h->value() + h->singleStep());
        break;
    case Qt::Key_Left:
        h->setValue(h->value() - h->singleStep());
        break;
    case Qt::Key_PageDown:
        // The page turns on a press made at the bottom, not on the one that gets there. With a
        // maximum of 500 and a step of 20, presses go from 0 to 200, 400 and 500, and the fourth
        // calls nextPage() and starts at the top.
        if (v->value() >= v->maximum()) {
            ppViewer1->nextPage();
            v->setValue(0);
        } else {
            v->setValue(v->value() + 10 * v->singleStep());
        }
        break;
    case Qt::Key_PageUp:
        if (v->value() <= 0) {
            ppViewer1->priorPage();
            // The maximum is read after the page has turned, so that it is the bar's range at that
            // point and not the one before the turn.
            v->setValue(v->maximum());
        } else {
            v->setValue(v->value() - 10 * v->singleStep());
        }
        break;
    case Qt::Key_Home:
        if (onlyCtrl)
            ppViewer1->firstPage();
        else
            v->setValue(0);
        break;
    case Qt::Key_End:
        if (onlyCtrl)
            ppViewer1->lastPage();
        else
            v->setValue(v->maximum());
        break;
    default:
        break;
    }
}

void TF_Preview::AdrockComboBox1Change()
{
    const int zoom = AdrockComboBox1->currentData().toInt();
    if (zoom == kZoomPageWidth)
        ppViewer1->setZoomSetting(PreviewViewer::ZoomSetting::PageWidth);
    else if (zoom == kZoomWholePage)
        ppViewer1->setZoomSetting(PreviewViewer::ZoomSetting::WholePage);
    else if (zoom > 0)
        ppViewer1->setZoomPercentage(zoom);
    // Hands the focus back to the page box, so that the arrow keys scroll the report again instead
    // of stepping through the zoom entries.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TF_Preview::ppViewer1PageChange()
{
    NumEdit1->setValue(ppViewer1->absolutePageNo());
}

void TF_Preview::ppViewer1StatusChange()
{
    L_Status->setText(ppViewer1->status());
    // The count is final once every page is made.
    if (m_find->isActive())
        L_Ocorrencias->setText(findCountText());
}

void TF_Preview::B_ImprimeClick()
{
    ppViewer1->print();
}

// Ends the modal run that Execute started, with the rejected result.
void TF_Preview::B_SairClick()
{
    ui::endModal(*this, ui::ModalRejected);
}

void TF_Preview::Imprime1Click()
{
    // Goes through the button, so the menu entry and Ctrl+P do nothing while the button is
    // disabled.
    B_Imprime->click();
}

void TF_Preview::Irparapgina1Click()
{
    NumEdit1->setFocus(Qt::ShortcutFocusReason);
}

void TF_Preview::Zoom1Click()
{
    AdrockComboBox1->setFocus(Qt::ShortcutFocusReason);
}

void TF_Preview::Sair1Click()
{
    B_Sair->click();
}

void TF_Preview::Localizar1Click()
{
    // Shown before the focus is set, as a hidden box could not take it. Selecting the old text
    // lets the reader type over it at once.
    Panel5->show();
    E_Localiza->setFocus(Qt::ShortcutFocusReason);
    E_Localiza->selectAll();
}

void TF_Preview::E_LocalizaChange()
{
    // A changed text is a new search, made when the reader asks for the next hit.
    if (!m_find->isActive())
        return;
    // The hits belong to the old text, so the cursor, the count and the marks go together; the
    // page shown stays. The next request then finds no active search and starts a new one.
    m_find->clear();
    L_Ocorrencias->clear();
    ppViewer1->showMarked(ppViewer1->absolutePageNo() - 1, {});
}

// Goes to the next hit, or starts a search when none is running for this text and these pages. F3
// can arrive while the find panel is closed, and is ignored then. Blank text, or a viewer with no
// document yet, ends the search.
void TF_Preview::B_ProximaClick()
{
    if (!Panel5->isVisible())
        return;
    const QString text = E_Localiza->text();
    const auto document = ppViewer1->document();
    if (text.trimmed().isEmpty() || !document) {
        m_find->clear();
        L_Ocorrencias->clear();
        return;
    }
    // Same text in the same production: the next hit; otherwise a new search from the page shown.
    if (m_find->isActive() && m_find->text() == text && m_find->document() == document.get()) {
        // A lower index after next() means the search has wrapped: from 11 to 0 gives the message.
        // A single hit stays at 0 and gives none, and the test for 0 or more leaves out a search
        // that had no current hit.
        const int before = m_find->current();
        m_find->next();
        if (before >= 0 && m_find->current() < before)
            L_Status->setText(QStringLiteral("Fim do relatório: a busca recomeçou na primeira ocorrência"));
    } else {
        // The cursor takes a 0-based page, so with page 5 shown the search is started with 4.
        m_find->start(document, text, ppViewer1->absolutePageNo() - 1);
    }
    showCurrentHit();
}

void TF_Preview::B_AnteriorClick()
{
    if (!Panel5->isVisible())
        return;
    const auto document = ppViewer1->document();
    if (m_find->isActive() && m_find->text() == E_Localiza->text() && m_find->document() == document.get()) {
        const int before = m_find->current();
        m_find->prior();
        // The mirror of the test for the next hit: stepping back from 0 to 11 is a wrap to the
        // last occurrence.
        if (before >= 0 && m_find->current() > before)
            L_Status->setText(QStringLiteral("Início do relatório: a busca recomeçou na última ocorrência"));
        showCurrentHit();
        return;
    }
    // With no search running for this text there is no hit to step back from, so a new one starts
    // just as the next button would start it.
    B_ProximaClick();
}

// With no current hit the count is still refreshed, while the page and its marks stay as they are.
void TF_Preview::showCurrentHit()
{
    L_Ocorrencias->setText(findCountText());
    if (const valto::report::TextHit* hit = m_find->hit())
        ppViewer1->showMarked(hit->page, hit->boxes);
}

void TF_Preview::TV_EstruturaActivate(QTreeWidgetItem* Item)
{
    // The item holds a 0-based page: 4 opens page 5.
    if (Item)
        ppViewer1->gotoPage(Item->data(0, kPageRole).toInt() + 1);
}

// Keeps the search and the outline in step with the pages as they arrive. The hit is shown again
// when update() returns true; otherwise the count alone changes, so new pages do not pull the
// reader away from the one being read.
void TF_Preview::ppViewer1PagesAdded()
{
    const auto document = ppViewer1->document();
    if (m_find->isActive()) {
        if (m_find->document() != document.get()) {
            m_find->clear(); // a new production: its pages are other pages
            L_Ocorrencias->clear();
        } else if (m_find->update()) {
            showCurrentHit();
        } else {
            L_Ocorrencias->setText(findCountText());
        }
    }
    growOutline();
}

void TF_Preview::growOutline()
{
    // isHidden() tells whether the tree itself was switched off, whatever the state of the window
    // around it; isVisible() would also be false while the window is not on screen.
    if (TV_Estrutura->isHidden())
        return;
    const auto document = ppViewer1->document();
    // A different document restarts the outline. The tree, the item list and the feed are reset
    // together: clearing the tree deletes the items that m_outlineItems points to, and the parent
    // indexes given by the feed count positions in that list.
    if (document != m_outlineDocument) {
        TV_Estrutura->clear();
        m_outlineItems.clear();
        *m_outlineFeed = {};
        m_outlineDocument = document;
    }
    if (!document)
        return;
    // Nodes are appended without looking for them in the tree, so this relies on take() handing
    // out each node once.
    for (const valto::report::OutlineFeed::Node& n :
         m_outlineFeed->take(document->groupStarts(), document->pageCount())) {
        // A parent is an index into m_outlineItems, so it has to come before its children. Nodes
        // with parents -1, 0 and 0 give one top item with two below it; an index not yet filled
        // makes at() throw.
        auto* item = n.parent < 0 ? new QTreeWidgetItem(TV_Estrutura)
                                  : new QTreeWidgetItem(m_outlineItems.at(size_t(n.parent)));
        item->setText(0, n.title);
        item->setToolTip(0, QStringLiteral("%1 — página %2").arg(n.title).arg(n.page + 1));
        item->setData(0, kPageRole, n.page);
        // Added for each node, at whatever level, so that an item's position in the list stays
        // equal to its node's index.
        m_outlineItems.push_back(item);
    }
}

} // namespace valto::framework
