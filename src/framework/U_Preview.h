#pragma once

#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QMenu;
class QAction;
class QScrollBar;
class QToolButton;

namespace valto::report {
class Document;
class FindCursor;
class OutlineFeed;
class Report;
class ReportViewer;
}

namespace valto::framework {

class TNumEdit;

// What the preview window needs of a report viewer: page display with zoom, paging, the page
// shown, a status text, the scroll bars of its scroll box, and printing.
class PreviewViewer : public QWidget {
    Q_OBJECT
public:
    enum class ZoomSetting { PageWidth, WholePage, Percentage };

    using QWidget::QWidget;

    virtual void setReport(valto::report::Report* report) = 0; // non-owning
    virtual valto::report::Report* report() const = 0;
    // Has the report produce its pages for this viewer; errors leave the call.
    virtual void printToDevices() = 0;
    virtual void firstPage() = 0;
    virtual void priorPage() = 0;
    virtual void nextPage() = 0;
    virtual void lastPage() = 0;
    // 1-based; a number outside the report is the viewer's to handle.
    virtual void gotoPage(int absolutePageNo) = 0;
    virtual int absolutePageNo() const = 0;
    virtual QString status() const = 0;
    // Pages are still being made; statusChange follows when that ends.
    virtual bool generating() const { return false; }
    virtual void setZoomSetting(ZoomSetting setting) = 0;
    virtual void setZoomPercentage(int percent) = 0;
    // Prints the report shown (print dialog, then the printer or a file).
    virtual void print() = 0;
    // The scroll box: positions run from 0 to maximum(), which is the bottom of the page.
    virtual QScrollBar* verticalBar() const = 0;
    virtual QScrollBar* horizontalBar() const = 0;
    // The pages made so far, for the find box and the outline; none by default.
    virtual std::shared_ptr<const valto::report::Document> document() const { return {}; }
    // Turns to page `index` (0-based, made) with the boxes (mm) marked; no boxes: no mark.
    virtual void showMarked(int index, const std::vector<QRectF>& boxes);

signals:
    void pageChange();
    void statusChange();
    // More pages were made, or a new production began.
    void pagesAdded();
};

// The report engine's viewer behind the preview's interface. Errors of background page
// generation go to the module's exception hook; the print dialog goes through the modal seams.
// No call waits for pages on the spot: a page asked for before it is made is shown when it
// arrives, and printing lets the loop turn until every page is made.
class EngineViewer : public PreviewViewer {
    Q_OBJECT
public:
    explicit EngineViewer(QWidget* parent = nullptr);
    ~EngineViewer() override;

    valto::report::ReportViewer* viewer() const { return m_viewer; }

    void setReport(valto::report::Report* report) override;
    valto::report::Report* report() const override;
    void printToDevices() override;
    void firstPage() override;
    void priorPage() override;
    void nextPage() override;
    void lastPage() override;
    void gotoPage(int absolutePageNo) override;
    int absolutePageNo() const override;
    QString status() const override;
    bool generating() const override;
    void setZoomSetting(ZoomSetting setting) override;
    void setZoomPercentage(int percent) override;
    void print() override;
    QScrollBar* verticalBar() const override;
    QScrollBar* horizontalBar() const override;
    std::shared_ptr<const valto::report::Document> document() const override;
    void showMarked(int index, const std::vector<QRectF>& boxes) override;

private:
    valto::report::ReportViewer* m_viewer;
};

// Report preview: toolbar, page field, zoom list, status line and keyboard paging around a
// report viewer; shown modally by Execute. When the report asks for them, a find box on the
// toolbar and an outline panel beside the pages; both follow the pages as they are made.
class TF_Preview : public QWidget {
    Q_OBJECT
public:
    using ViewerFactory = std::function<std::unique_ptr<PreviewViewer>()>;

    // Uses the viewer made by the installed factory (the report engine's viewer by default).
    explicit TF_Preview(QWidget* parent = nullptr);
    TF_Preview(std::unique_ptr<PreviewViewer> viewer, QWidget* parent = nullptr);
    ~TF_Preview() override;

    // Installs the factory of viewers for windows created afterwards; returns the previous one.
    static ViewerFactory setViewerFactory(ViewerFactory factory);

    // Shows the report modally; returns when the window closes. The caller sets the report's
    // device to the screen and releases the window afterwards.
    void Execute(valto::report::Report& Report);

    // Handlers, bound in the constructor through the guarded dispatch.
    void FormShow();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void NumEdit1Enter();
    void NumEdit1Exit();
    void NumEdit1KeyDown(int& Key, Qt::KeyboardModifiers Shift);
    void AdrockComboBox1Change();
    void ppViewer1PageChange();
    void ppViewer1StatusChange();
    void B_ImprimeClick();
    void B_SairClick();
    void Imprime1Click();
    void Irparapgina1Click();
    void Zoom1Click();
    void Sair1Click();
    void Localizar1Click();
    void E_LocalizaChange();
    void B_ProximaClick();
    void B_AnteriorClick();
    void TV_EstruturaActivate(QTreeWidgetItem* Item);
    void ppViewer1PagesAdded();

    // Controls.
    QFrame* ToolBar1 = nullptr;
    QToolButton* B_Sair = nullptr;
    QToolButton* B_Imprime = nullptr;
    QFrame* Panel4 = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Label1 = nullptr; // "Paginação"
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    TNumEdit* NumEdit1 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QFrame* Panel3 = nullptr;
    QLabel* Label2 = nullptr; // "Zoom"
    QComboBox* AdrockComboBox1 = nullptr;
    QFrame* Panel5 = nullptr; // find box, shown when the report asks for text search
    QLabel* Label3 = nullptr; // "Localizar"
    QLineEdit* E_Localiza = nullptr;
    QToolButton* B_Anterior = nullptr;
    QToolButton* B_Proxima = nullptr;
    QLabel* L_Ocorrencias = nullptr; // "3 de 17"
    QSplitter* Splitter1 = nullptr;
    QTreeWidget* TV_Estrutura = nullptr; // outline, shown when the report asks for it
    PreviewViewer* ppViewer1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* L_Status = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Imprime1 = nullptr;
    QAction* Irparapgina1 = nullptr;
    QAction* Zoom1 = nullptr;
    QAction* Sair1 = nullptr;
    QAction* Localizar1 = nullptr;        // Ctrl+F
    QAction* LocalizarProxima1 = nullptr; // F3
    QAction* LocalizarAnterior1 = nullptr; // Shift+F3

protected:
    void showEvent(QShowEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    // Page keys from whichever control has the focus; Esc in the find box.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether a key typed in `focused` turns or scrolls the pages (the page field has its own
    // handler): not the keys a text box, the zoom list or the outline use themselves.
    bool isPageKey(const QWidget* focused, const QKeyEvent& key) const;
    void closeFindBox();
    // "3 de 17", with "…" while pages that may hold more hits are still being made.
    QString findCountText() const;
    void build(std::unique_ptr<PreviewViewer> viewer);
    QFrame* buildToolbar();
    QFrame* buildPagingPanel();
    QFrame* buildZoomPanel();
    QFrame* buildFindPanel();
    // Shows or hides the find box and the outline as the report asks.
    void applyPreviewAids();
    // Turns to the current hit, or says there is none.
    void showCurrentHit();
    void growOutline();
    QFrame* buildStatusLine();
    void buildContextMenu();
    void connectEvents();

    bool Executed = false;
    std::unique_ptr<valto::report::FindCursor> m_find;
    std::unique_ptr<valto::report::OutlineFeed> m_outlineFeed;
    std::vector<QTreeWidgetItem*> m_outlineItems; // by the feed's node number
    std::shared_ptr<const valto::report::Document> m_outlineDocument; // the production the tree shows
};

} // namespace valto::framework
