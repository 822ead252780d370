/*
 * Shows a report's pages as the screen device makes them, beside a list of thumbnails, and prints
 * the finished report. The device signals arriving pages, completion and failure; the viewer
 * answers by growing the thumbnail model, showing the first page and carrying out jumps to pages
 * that were not ready when asked for. Both the page view and the thumbnails draw lazily from the
 * shared document, in strips or in short timer turns. Any change of page, zoom or viewport size
 * must go through a relayout, which marks the drawn strips as stale. Printing first waits in a
 * nested event loop for the screen pass to end.
 */
#include "platform/report/widgets/ReportViewer.h"

#include "platform/report/PagePainter.h"
#include "platform/report/Report.h"
#include "platform/report/ScreenDevice.h"

#include <QAbstractListModel>
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>

#include <utility>

namespace valto::report {

// Page thumbnails, drawn only when the list asks for them and a few at a time: a row asked for
// shows a blank page at once, and its drawing is left to a short turn of its own, the rows
// asked for last drawn first (the ones in view).
class ThumbnailModel : public QAbstractListModel {
public:
    static constexpr double kPixelsPerMm = 0.45;
    // Drawing per turn of the loop; one thumbnail at least.
    static constexpr int kTurnMs = 15;

    explicit ThumbnailModel(QObject* parent) : QAbstractListModel(parent)
    {
        // A single-shot timer of 0 ms fires once the event loop is free, so drawing never runs
        // inside the list's own call to data().
        m_drawTimer.setSingleShot(true);
        m_drawTimer.setInterval(0);
        QObject::connect(&m_drawTimer, &QTimer::timeout, this, [this] { drawSome(); });
    }

    void reset(std::shared_ptr<Document> doc)
    {
        beginResetModel();
        m_doc = std::move(doc);
        // The cache and the queue are keyed by row number alone, so pictures of the old document
        // would otherwise show up under the new one.
        m_cache.clear();
        m_wanted.clear();
        m_drawTimer.stop();
        m_rows = m_doc ? m_doc->pageCount() : 0;
        endResetModel();
    }
    void grow(int count)
    {
        // `count` is the total, not an increment. A smaller total means the pages were replaced,
        // and the model starts afresh on the same document; an equal one changes nothing.
        if (count <= m_rows) {
            if (count < m_rows)
                reset(m_doc);
            return;
        }
        // With 5 rows and a count of 8, rows 5 to 7 are inserted. m_rows may change only between
        // the begin and end calls, which is why rowCount() answers from it and not from the
        // document, whose count may already be ahead.
        beginInsertRows({}, m_rows, count - 1);
        m_rows = count;
        endInsertRows();
    }
    // Drawn thumbnails (the blank stand-ins not counted).
    bool isDrawn(int row) const { return m_cache.contains(row); }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_rows; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!m_doc || !index.isValid() || index.row() >= m_doc->pageCount())
            return {};
        if (role == Qt::DisplayRole)
            return QString::number(index.row() + 1);
        if (role != Qt::DecorationRole)
            return {};
        auto it = m_cache.constFind(index.row());
        if (it != m_cache.constEnd())
            return *it;
        // Removing the row before appending it keeps it in the queue once and moves it to the end,
        // where drawSome() takes it first.
        m_wanted.removeOne(index.row());
        m_wanted.append(index.row());
        if (!m_drawTimer.isActive())
            m_drawTimer.start();
        return blank(m_doc->page(index.row())->sizeMm());
    }

private:
    QSize pixels(const QSizeF& mm) const
    {
        // Rounded down plus one, so a side is at least one pixel: 210 x 297 mm gives 95 x 134,
        // which fits the list's 96 x 136 icon.
        return {int(mm.width() * kPixelsPerMm) + 1, int(mm.height() * kPixelsPerMm) + 1};
    }

    QPixmap blank(const QSizeF& mm) const
    {
        const QSize size = pixels(mm);
        // One blank is kept and shared by the rows; it is made again only when a page of another
        // pixel size is asked for.
        if (m_blank.size() != size) {
            QImage img(size, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            p.setPen(Qt::lightGray);
            p.drawRect(img.rect().adjusted(0, 0, -1, -1));
            p.end();
            m_blank = QPixmap::fromImage(img);
        }
        return m_blank;
    }

    void drawSome()
    {
        QElapsedTimer t;
        t.start();
        while (!m_wanted.isEmpty() && (t.elapsed() < kTurnMs)) {
            const int row = m_wanted.takeLast();
            // A queued row may be out of date by its turn: drawn already, or beyond the document's
            // pages.
            if (!m_doc || row >= m_doc->pageCount() || m_cache.contains(row))
                continue;
            // Bounds the memory for long reports. The whole cache is dropped at once; rows still
            // in view are queued again the next time the list asks for them.
            if (m_cache.size() > 400)
                m_cache.clear();
            // The picture must be in the cache before dataChanged: the list answers by asking
            // data() again, and a miss would queue the row once more.
            m_cache.insert(row, draw(*m_doc->page(row)));
            emit dataChanged(index(row), index(row), {Qt::DecorationRole});
        }
        // What did not fit in this turn gets another one, so input and painting can come in
        // between.
        if (!m_wanted.isEmpty())
            m_drawTimer.start();
    }

    QPixmap draw(const Page& page)
    {
        QImage img(pixels(page.sizeMm()), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        m_painter.paint(p, page, m_doc->resources(), kPixelsPerMm);
        p.setPen(Qt::darkGray);
        p.drawRect(img.rect().adjusted(0, 0, -1, -1));
        p.end();
        return QPixmap::fromImage(img);
    }

    std::shared_ptr<Document> m_doc;
    int m_rows = 0;
    QHash<int, QPixmap> m_cache;
    mutable QList<int> m_wanted; // rows to draw, the latest asked for last
    mutable QPixmap m_blank;
    mutable QTimer m_drawTimer;
    PagePainter m_painter;
};

// The scroll box with the current page on it.
class PageView : public QAbstractScrollArea {
public:
    explicit PageView(ReportViewer* owner) : QAbstractScrollArea(owner), m_owner(owner)
    {
        setFrameShape(QFrame::StyledPanel);
        viewport()->setBackgroundRole(QPalette::Dark);
        viewport()->setAutoFillBackground(true);
        verticalScrollBar()->setSingleStep(20);
        horizontalScrollBar()->setSingleStep(20);
    }

    void setPage(std::shared_ptr<const Page> page, std::shared_ptr<Document> doc)
    {
        m_page = std::move(page);
        m_doc = std::move(doc);
        // The strips must be cleared even when the new page has the old one's size, or the former
        // page's pixels would stay on view. The scroll position is kept, within the new range.
        relayout();
    }

    double pixelsPerMm() const
    {
        // Pixels per millimetre at 100 %: a 96 dpi screen gives 96 / 25.4 = 3.78, so 150 % gives
        // 5.67.
        const double screen = logicalDpiX() / 25.4;
        const QSizeF mm = pageSizeMm();
        const double w = viewport()->width() - 2 * ReportViewer::kGutter;
        const double h = viewport()->height() - 2 * ReportViewer::kGutter;
        switch (m_owner->m_zoom) {
        case ZoomSetting::PageWidth:
            // The lower bound keeps the scale positive when the viewport is narrower than its two
            // gutters, as it can be before the first layout.
            return std::max(0.05, w / mm.width());
        case ZoomSetting::WholePage:
            return std::max(0.05, std::min(w / mm.width(), h / mm.height()));
        case ZoomSetting::Percentage:
            break;
        }
        return screen * m_owner->m_percent / 100.0;
    }

    bool hasPage() const { return m_page != nullptr; }

    // A box in millimetres as pixels from the page's top left, with a little air around the text.
    QRectF markRect(const QRectF& mm) const
    {
        const double ppm = pixelsPerMm();
        return QRectF(mm.topLeft() * ppm, mm.size() * ppm).adjusted(-2, -1, 2, 1);
    }

    // Scrolls the fewest pixels that bring `box` (page pixels) into view, with a margin.
    void ensureVisible(const QRectF& box)
    {
        const int margin = 40;
        QScrollBar* v = verticalScrollBar();
        const int top = int(box.top()) + ReportViewer::kGutter;
        const int bottom = int(box.bottom()) + ReportViewer::kGutter;
        // Positions count from the top of the scrolled area, gutter included. With a viewport 600
        // high scrolled to 0, a bottom at 700 scrolls to 700 + 40 - 600 = 140. A value outside the
        // bar's range is clamped by the scroll bar.
        if (top - margin < v->value())
            v->setValue(top - margin);
        else if (bottom + margin > v->value() + viewport()->height())
            v->setValue(bottom + margin - viewport()->height());
        QScrollBar* h = horizontalScrollBar();
        const int left = int(box.left()) + ReportViewer::kGutter;
        const int right = int(box.right()) + ReportViewer::kGutter;
        if (left - margin < h->value())
            h->setValue(left - margin);
        else if (right + margin > h->value() + viewport()->width())
            h->setValue(right + margin - viewport()->width());
    }

    QSizeF pageSizeMm() const
    {
        // Without a page the size comes from the report's settings, then from A4, so the zoom and
        // the empty sheet have a size before anything is produced.
        if (m_page)
            return m_page->sizeMm();
        const Report* r = m_owner->report();
        return r ? r->page().pageSize() : QSizeF(210, 297);
    }

    QSize pagePixels() const
    {
        const double ppm = pixelsPerMm();
        return QSizeF(pageSizeMm() * ppm).toSize();
    }

    void relayout()
    {
        // An empty list means that nothing in the image is valid; drawRows() rebuilds it for the
        // size then in force. The image itself is kept for reuse.
        m_strips.clear();
        const QSize page = pagePixels();
        const QSize total(page.width() + 2 * ReportViewer::kGutter, page.height() + 2 * ReportViewer::kGutter);
        const QSize vp = viewport()->size();
        verticalScrollBar()->setPageStep(vp.height());
        horizontalScrollBar()->setPageStep(vp.width());
        verticalScrollBar()->setRange(0, std::max(0, total.height() - vp.height()));
        horizontalScrollBar()->setRange(0, std::max(0, total.width() - vp.width()));
        viewport()->update();
    }

    QImage render() const
    {
        if (!m_page)
            return {};
        // Draws the strips not yet on screen as well, so the image returned is the full page at
        // the current zoom, without the marks.
        drawRows(0, pagePixels().height());
        return m_image;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(viewport());
        const QSize page = pagePixels();
        int x = ReportViewer::kGutter - horizontalScrollBar()->value();
        // A page narrower than the viewport, gutters included, is centred across; down the page it
        // always starts at the gutter.
        if (page.width() + 2 * ReportViewer::kGutter < viewport()->width())
            x = (viewport()->width() - page.width()) / 2;
        const int y = ReportViewer::kGutter - verticalScrollBar()->value();
        const QRect target(QPoint(x, y), page);
        p.fillRect(target.translated(3, 3), palette().color(QPalette::Shadow));
        if (!m_page) {
            p.fillRect(target, palette().color(QPalette::Base));
            return;
        }
        // Converts the viewport to page rows: with y = -300 and a viewport 600 high, rows 300 to
        // 900 are asked for, which are strips 1 to 3. It must come before drawImage(), as undrawn
        // strips hold old or undefined pixels.
        drawRows(-y, viewport()->height() - y);
        p.drawImage(target.topLeft(), m_image);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(target.adjusted(0, 0, -1, -1));
        // Marks are painted over the image and not into it, so changing them needs a repaint of
        // the viewport but no strip drawn again.
        if (m_owner->m_markPage == m_owner->m_page) {
            // translucent, so the marked text stays readable
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(230, 120, 0), 1.5));
            p.setBrush(QColor(255, 200, 0, 90));
            for (const QRectF& mm : m_owner->m_marks)
                p.drawRect(markRect(mm).translated(target.topLeft()));
        }
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QAbstractScrollArea::resizeEvent(e);
        relayout();
    }
    // Scrolling does not go through relayout(), so strips already drawn stay valid and only newly
    // exposed ones are painted.
    void scrollContentsBy(int, int) override { viewport()->update(); }

private:
    // The page is drawn in strips as they come into view: a page at a large zoom is not drawn
    // whole before the part on the screen shows.
    static constexpr int kStrip = 256;

    // Makes sure rows [top, bottom) of the page image (page pixels) are drawn.
    void drawRows(int top, int bottom) const
    {
        // Callers must have checked that there is a page. The method is const because painting and
        // render() both fill the image on demand.
        const QSize size = pagePixels();
        // The image is kept from page to page at one size: a fresh one of some megabytes costs
        // more to allocate than the strips on screen cost to draw.
        if (m_image.size() != size)
            m_image = QImage(size, QImage::Format_RGB32);
        // Rounded up, so a part strip at the foot counts: 1123 rows make (1123 + 255) / 256 = 5
        // strips.
        if (m_strips.empty())
            m_strips.assign(size_t((size.height() + kStrip - 1) / kStrip), false);
        const int first = std::max(0, top) / kStrip;
        const int last = std::min(size.height(), bottom) / kStrip;
        // The check against the strip count matters when the height is a multiple of 256: at 1024
        // rows `last` comes to 4, but the strips are 0 to 3.
        for (int i = first; i <= last && i < int(m_strips.size()); ++i) {
            if (m_strips[size_t(i)])
                continue;
            const QRect strip(0, i * kStrip, size.width(), kStrip);
            QPainter p(&m_image);
            // The reused image may hold another page here, so the background is laid down first.
            // The painter is then given the whole page, and the clip keeps it from touching other
            // strips.
            p.fillRect(strip, palette().color(QPalette::Base));
            p.setClipRect(strip);
            m_painter.paint(p, *m_page, m_doc->resources(), pixelsPerMm());
            m_strips[size_t(i)] = true;
        }
    }

    ReportViewer* m_owner;
    std::shared_ptr<const Page> m_page;
    std::shared_ptr<Document> m_doc;
    mutable QImage m_image;
    mutable std::vector<bool> m_strips; // the strips of m_image drawn
    mutable PagePainter m_painter;
};

ReportViewer::ReportViewer(QWidget* parent) : QWidget(parent), m_device(std::make_unique<ScreenDevice>())
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_thumbs = new QListView(this);
    m_thumbModel = new ThumbnailModel(m_thumbs);
    m_thumbs->setModel(m_thumbModel);
    m_thumbs->setViewMode(QListView::IconMode);
    m_thumbs->setFlow(QListView::TopToBottom);
    m_thumbs->setWrapping(false);
    m_thumbs->setMovement(QListView::Static);
    m_thumbs->setUniformItemSizes(true);
    m_thumbs->setIconSize(QSize(96, 136));
    m_thumbs->setSpacing(6);
    m_thumbs->setFixedWidth(130);
    m_thumbs->setFocusPolicy(Qt::ClickFocus);
    m_view = new PageView(this);
    m_view->setFocusPolicy(Qt::ClickFocus);
    layout->addWidget(m_thumbs);
    layout->addWidget(m_view, 1);

    // Navigation from a thumbnail only reads pages already made: it cannot fail.
    connect(m_thumbs, &QListView::clicked, this, [this](const QModelIndex& i) {
        // A jump still waiting for its page would otherwise pull the reader away from the
        // thumbnail just chosen.
        dropJump();
        showPage(i.row());
    });
    connect(m_device.get(), &ScreenDevice::pageAdded, this, &ReportViewer::onPagesAdded);
    connect(m_device.get(), &ScreenDevice::statusChanged, this, &ReportViewer::statusChanged);
    connect(m_device.get(), &ScreenDevice::completed, this, &ReportViewer::onCompleted);
    connect(m_device.get(), &ScreenDevice::failed, this, &ReportViewer::onFailed);
}

ReportViewer::~ReportViewer() = default;

void ReportViewer::setReport(Report* report)
{
    if (report == m_device->report())
        return;
    // A print or a jump waiting for the old report's pages must end before the device changes
    // report. Nothing is produced here: the view stays empty until printToDevices().
    dropPrint();
    dropJump();
    m_device->setReport(report);
    m_thumbModel->reset(nullptr);
    m_page = 0;
    m_view->setPage(nullptr, nullptr);
    if (report)
        setThumbnailsVisible(report->preview().thumbnails);
}

Report* ReportViewer::report() const { return m_device->report(); }

void ReportViewer::setErrorHandler(std::function<void(std::exception_ptr)> handler)
{
    m_device->setErrorHandler(std::move(handler));
}

void ReportViewer::setClock(std::function<QDateTime()> clock)
{
    // Kept here as well as in the device, because print() runs the report again outside the device
    // and needs the same clock.
    m_clock = clock;
    m_device->setClock(std::move(clock));
}

void ReportViewer::printToDevices()
{
    dropPrint(); // the pages it waited for are gone
    m_jump = -1;
    m_followLast = false;
    m_markPage = -1;
    m_marks.clear();
    m_page = 0;
    m_view->setPage(nullptr, nullptr);
    m_thumbModel->reset(nullptr);
    m_device->start();
    // The model was emptied before the start, so rows added by signals during start() have no
    // document behind them; this binds it to the new one and takes the true count.
    m_thumbModel->reset(m_device->document());
    // If pages came during start(), onPagesAdded() has already shown the first. If there are none
    // yet, showPage() does nothing and that slot shows it later.
    if (!m_view->hasPage())
        showPage(0, true);
}

bool ReportViewer::print()
{
    Report* r = report();
    if (!r || m_printWait || !m_printStatus.isEmpty())
        return false; // one print at a time: a second request while the first runs is dropped
    // Printing runs the report again over the same pipelines: the screen pass must be over
    // first, or both would read the same rows.
    if (!waitForAllPages())
        return false;
    // The dialog and the event turns during the print may delete the viewer; the guard below must
    // not touch its members then.
    const QPointer<ReportViewer> alive(this);
    m_printStatus = tr("Imprimindo...");
    m_printTurn.start();
    // Runs on success, cancel and exception alike. A status text left behind would make print()
    // refuse every later request.
    const auto done = qScopeGuard([this, alive] {
        if (!alive)
            return;
        m_printStatus.clear();
        emit statusChanged();
    });
    return PrinterDevice::print(*r, m_askPrinter, m_clock, absolutePageNo(), [this](int page) { printProgress(page); });
}

bool ReportViewer::waitForAllPages()
{
    if (!m_device->isRunning())
        return true;
    m_printStatus = tr("A impressão começa quando todas as páginas estiverem prontas.");
    emit statusChanged();
    // The loop lives on this stack frame while m_printWait lets dropPrint() reach it, so the
    // pointer must be cleared before a normal return.
    QEventLoop wait;
    m_printWait = &wait;
    const QPointer<ReportViewer> alive(this);
    const auto quit = [&wait] { wait.quit(); };
    // The loop is the context object, so these connections vanish with it. Failure ends the wait
    // too; the check on isComplete() below then stops the print.
    connect(m_device.get(), &ScreenDevice::completed, &wait, quit);
    connect(m_device.get(), &ScreenDevice::failed, &wait, quit);
    wait.exec();
    if (!alive)
        return false;
    m_printWait = nullptr;
    // Not when the viewer was hidden meanwhile, or a new production began.
    const bool ready = m_device->isComplete() && !m_device->isRunning() && !m_printDropped;
    m_printDropped = false;
    m_printStatus.clear();
    emit statusChanged();
    return ready;
}

void ReportViewer::printProgress(int page)
{
    // The text is stored for each page, but listeners hear of it only after m_printTurnMs has
    // passed, so short pages are not slowed by repaints.
    m_printStatus = tr("Imprimindo página %1...").arg(page);
    // The loop turns for painting and timers; input waits for the end of the print.
    if (m_printTurn.elapsed() < m_printTurnMs)
        return;
    emit statusChanged();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Restarted after the events, so the time they took does not count towards the next interval.
    m_printTurn.start();
}

void ReportViewer::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    // A closed window prints nothing; a minimised one (a hide of the window system's) still does.
    if (!e->spontaneous())
        dropPrint();
}

void ReportViewer::dropPrint()
{
    // Only a print still waiting for pages can be dropped; one already running has no wait loop
    // and goes on. quit() just asks the loop to end, and waitForAllPages() reads the flag once it
    // resumes.
    if (!m_printWait)
        return;
    m_printDropped = true;
    m_printWait->quit();
}

void ReportViewer::onPagesAdded(int count)
{
    // The rows must exist before showPage() runs, as it selects the page's row in the list.
    if (m_device->document() && count > 0)
        m_thumbModel->grow(count);
    if (count > 0 && !m_view->hasPage())
        showPage(0, true);
    // `count` is the total so far: a jump to index 7 is carried out once 8 pages exist. The
    // exchange clears the jump first, so slots called from showPage() no longer see it pending.
    if (m_jump >= 0 && count > m_jump)
        showPage(std::exchange(m_jump, -1));
    emit statusChanged();
    emit pagesAdded(count);
}

void ReportViewer::onCompleted()
{
    // Page 50 asked of a report that ended with 12 leaves index 49 pending, which showPage()
    // brings down to 11.
    if (m_jump >= 0) // past the end: the last page
        showPage(std::exchange(m_jump, -1));
    if (m_followLast) {
        m_followLast = false;
        showPage(pageCount() - 1);
    }
    emit statusChanged(); // the last count is final now
}

void ReportViewer::onFailed()
{
    // The pages waited for will not come. Those already made stay on view.
    m_jump = -1;
    m_followLast = false;
    emit statusChanged();
}

int ReportViewer::pageCount() const { return m_device->pageCount(); }

bool ReportViewer::isGenerating() const { return m_device->isRunning(); }

std::shared_ptr<Document> ReportViewer::document() const { return m_device->document(); }

void ReportViewer::showPage(int index, bool force)
{
    auto doc = m_device->document();
    if (!doc || doc->pageCount() == 0)
        return;
    // Out-of-range indexes land on the nearest page, which lets priorPage() and nextPage() pass -1
    // or one past the end.
    index = std::clamp(index, 0, doc->pageCount() - 1);
    // `force` is for a new document: its first page has index 0, the same as the reset m_page, yet
    // listeners must hear of the change.
    const bool changed = index != m_page || force;
    m_page = index;
    m_view->setPage(doc->page(index), doc);
    if (m_thumbs->isVisible())
        m_thumbs->setCurrentIndex(m_thumbModel->index(index));
    if (changed)
        emit pageChanged();
}

void ReportViewer::jumpTo(int index)
{
    dropJump();
    // With 10 pages made and more coming, page 15 is remembered as index 14 and the view stays
    // where it is. Once production is over, showPage() settles for the last page.
    if (index >= pageCount() && m_device->isRunning()) {
        m_jump = index;
        emit statusChanged();
        return;
    }
    showPage(index);
}

void ReportViewer::dropJump()
{
    // status() mentions a pending jump, so listeners are told only when there was one to drop.
    const bool had = m_jump >= 0 || m_followLast;
    m_jump = -1;
    m_followLast = false;
    if (had)
        emit statusChanged();
}

void ReportViewer::firstPage() { jumpTo(0); }

void ReportViewer::priorPage() { jumpTo(m_page - 1); }

void ReportViewer::nextPage() { jumpTo(m_page + 1); }

void ReportViewer::lastPage()
{
    // The reader is not held up while the rest is made: the last page so far now, the real
    // last one when it arrives (unless the reader has gone elsewhere meanwhile).
    dropJump();
    showPage(pageCount() - 1);
    // Set after dropJump(), which clears it; onCompleted() then makes the final move.
    m_followLast = m_device->isRunning();
    if (m_followLast)
        emit statusChanged();
}

// Page numbers are 1-based and indexes 0-based; zero and negative numbers lead to the first page.
void ReportViewer::gotoPage(int pageNo) { jumpTo(std::max(pageNo, 1) - 1); }

void ReportViewer::setZoomSetting(ZoomSetting z)
{
    m_zoom = z;
    relayout();
}

void ReportViewer::setZoomPercentage(int percent)
{
    m_percent = std::clamp(percent, 5, 800);
    m_zoom = ZoomSetting::Percentage;
    relayout();
}

double ReportViewer::pixelsPerMm() const { return m_view->pixelsPerMm(); }

void ReportViewer::relayout() { m_view->relayout(); }

QString ReportViewer::status() const
{
    QString s = m_device->status();
    // The print text has two uses: while a print waits it is added to the device's status below,
    // and once the print runs it replaces that status. m_printWait tells the two apart.
    if (!m_printStatus.isEmpty() && !m_printWait)
        return m_printStatus;
    if (m_device->isRunning()) {
        if (m_jump >= 0)
            s += tr(" Indo para a página %1.").arg(m_jump + 1);
        else if (m_followLast)
            s += tr(" Indo para a última página.");
        if (m_printWait)
            s += QLatin1Char(' ') + m_printStatus;
    }
    return s;
}

// isHidden() reflects the list's own setting; isVisible() would also be false while the viewer
// itself is not yet shown.
bool ReportViewer::thumbnailsVisible() const { return !m_thumbs->isHidden(); }

void ReportViewer::setThumbnailsVisible(bool on) { m_thumbs->setVisible(on); }

QScrollBar* ReportViewer::verticalScrollBar() const { return m_view->verticalScrollBar(); }

QScrollBar* ReportViewer::horizontalScrollBar() const { return m_view->horizontalScrollBar(); }

int ReportViewer::clientHeight() const { return m_view->viewport()->height(); }

int ReportViewer::clientWidth() const { return m_view->viewport()->width(); }

void ReportViewer::setMarks(int index, std::vector<QRectF> boxes)
{
    // Without boxes the mark page is -1, which matches no page. Marks for a page not on view are
    // kept and painted when the reader gets there, but only the current page is scrolled.
    m_markPage = boxes.empty() ? -1 : index;
    m_marks = std::move(boxes);
    if (m_markPage == m_page)
        scrollToMarks();
    m_view->viewport()->update();
}

void ReportViewer::showMarked(int index, std::vector<QRectF> boxes)
{
    dropJump();
    showPage(index);
    // showPage() may have clamped the index: asked for index 12 of 10 pages, it shows index 9, and
    // the boxes must not be painted on that page.
    setMarks(m_page == index ? index : -1, std::move(boxes));
}

void ReportViewer::scrollToMarks()
{
    if (m_marks.empty())
        return;
    // Uniting with a null rectangle gives the other one, so the first mark sets the area and the
    // rest widen it.
    QRectF all;
    for (const QRectF& mm : m_marks)
        all |= m_view->markRect(mm);
    m_view->ensureVisible(all);
}

QImage ReportViewer::renderCurrentPage() const { return m_view->render(); }

} // namespace valto::report
