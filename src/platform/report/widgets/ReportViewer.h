#pragma once

#include "platform/report/widgets/PrinterDevice.h"

#include <QElapsedTimer>
#include <QRectF>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QAbstractScrollArea;
class QEventLoop;
class QListView;
class QScrollBar;

namespace valto::report {

class Document;
class Report;
class ScreenDevice;
class PageView;
class ThumbnailModel;

enum class ZoomSetting { PageWidth, WholePage, Percentage };

// Shows the pages of a report one at a time, with zoom, navigation, a status text and page
// thumbnails. printToDevices() starts producing the pages: the first is shown at once, the
// rest are made in the background while the user reads.
//
// No call waits for pages on the spot. A page asked for (nextPage, gotoPage) before it is made
// is shown when it arrives, the status saying where the view is going; any other move drops the
// jump. lastPage shows the last page made so far and the true last one once it exists. Errors
// of generation go to the error handler.
class ReportViewer : public QWidget {
    Q_OBJECT
public:
    explicit ReportViewer(QWidget* parent = nullptr);
    ~ReportViewer() override;

    void setReport(Report* report); // non-owning
    Report* report() const;
    void setErrorHandler(std::function<void(std::exception_ptr)> handler);
    void setAskPrinter(PrinterDevice::AskPrinter ask) { m_askPrinter = std::move(ask); }
    void setClock(std::function<QDateTime()> clock);

    // Produces the report's pages on the screen (the report's before-print runs again).
    void printToDevices();
    // How long the print pass runs before it lets the event loop turn (painting and timers).
    void setPrintTurnInterval(int ms) { m_printTurnMs = ms; }
    // Prints the report shown through the printer device (dialog first, when injected). The
    // pages still being made for the screen are completed first, so the dialog can know them
    // all: the loop keeps turning meanwhile and the status says so; hiding the viewer (closing
    // its window) or a new production drops the print. The print pass lets the loop turn
    // between its pages, without user input. "Current page" is the page shown. False when
    // nothing was printed.
    bool print();

    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    // Absolute page number, 1-based; numbers past the end show the last page, below 1 the first.
    void gotoPage(int pageNo);
    int absolutePageNo() const { return m_page + 1; }
    int pageCount() const;
    // Pages are still being made.
    bool isGenerating() const;
    // The page (0-based) the view goes to when it is made; -1: none.
    int pendingPage() const { return m_jump; }
    // The pages made so far (the page cache).
    std::shared_ptr<Document> document() const;

    ZoomSetting zoomSetting() const { return m_zoom; }
    void setZoomSetting(ZoomSetting z);
    int zoomPercentage() const { return m_percent; }
    void setZoomPercentage(int percent); // also sets ZoomSetting::Percentage
    // Screen pixels per millimetre at the current zoom.
    double pixelsPerMm() const;

    QString status() const;
    bool thumbnailsVisible() const;
    void setThumbnailsVisible(bool on);

    // The scroll box the preview window drives with its keys.
    QScrollBar* verticalScrollBar() const;
    QScrollBar* horizontalScrollBar() const;
    int clientHeight() const;
    int clientWidth() const;
    // Space around the page, in pixels.
    static constexpr int kGutter = 30;

    // Marks boxes (millimetres) on page `index` (0-based): shown whenever that page is, and
    // scrolled into view now if it is the page shown. An empty list removes the mark.
    void setMarks(int index, std::vector<QRectF> boxes);
    // Shows page `index` (already made) with the boxes marked and in view.
    void showMarked(int index, std::vector<QRectF> boxes);
    int markedPage() const { return m_markPage; } // -1: none
    const std::vector<QRectF>& marks() const { return m_marks; }

    // Renders the current page at the current zoom (for tests and grabbing).
    QImage renderCurrentPage() const;

signals:
    void pageChanged();
    void statusChanged();
    // The page count grew (or restarted at 0 on a new production).
    void pagesAdded(int count);

protected:
    void hideEvent(QHideEvent* e) override;

private:
    void showPage(int index, bool force = false);
    // Shows page `index` now when it is made, else once it is.
    void jumpTo(int index);
    void dropJump();
    void onPagesAdded(int count);
    void onCompleted();
    void onFailed();
    // Lets the loop turn until the screen pages are all made; false when they never will be.
    bool waitForAllPages();
    void dropPrint();
    void printProgress(int page);
    void relayout();
    void scrollToMarks();

    std::unique_ptr<ScreenDevice> m_device;
    PageView* m_view = nullptr;
    QListView* m_thumbs = nullptr;
    ThumbnailModel* m_thumbModel = nullptr;
    PrinterDevice::AskPrinter m_askPrinter;
    std::function<QDateTime()> m_clock;
    ZoomSetting m_zoom = ZoomSetting::PageWidth;
    int m_percent = 100;
    int m_page = 0;
    bool m_followLast = false;   // lastPage asked while pages were still being made
    int m_jump = -1;             // page asked for before it was made
    QEventLoop* m_printWait = nullptr; // non-owning: the loop print() turns while pages are made
    bool m_printDropped = false;
    QString m_printStatus;       // while printing: what the status line says
    QElapsedTimer m_printTurn;   // since the print pass last let the loop turn
    int m_printTurnMs = 30;
    int m_markPage = -1;
    std::vector<QRectF> m_marks; // mm
    friend class PageView;
};

} // namespace valto::report
