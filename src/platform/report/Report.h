#pragma once

#include "platform/report/Band.h"
#include "platform/report/Format.h"
#include "platform/report/Group.h"

#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace valto::report {

class Pipeline;

enum class Orientation { Portrait, Landscape };
enum class Duplex { None, LongEdge, ShortEdge };
enum class DeviceType { Screen, Printer, PdfFile };

struct PageSettings {
    QString paperName = QStringLiteral("A4");
    QSizeF paperSize{210, 297}; // millimetres, portrait
    Orientation orientation = Orientation::Portrait;
    QMarginsF margins{6.35, 6.35, 6.35, 6.35}; // left, top, right, bottom (mm)
    QString printerName;                       // empty: the default printer
    QString bin;                               // empty: the printer's default bin
    Duplex duplex = Duplex::None;
    QString jobName = QStringLiteral("Report");

    // Paper size as printed, orientation applied.
    QSizeF pageSize() const
    {
        return orientation == Orientation::Portrait ? paperSize : paperSize.transposed();
    }
    double printableWidth() const { return pageSize().width() - margins.left() - margins.right(); }
};

struct OutputSettings {
    DeviceType deviceType = DeviceType::Screen;
    bool showPrintDialog = true;
    bool allowPrintToFile = true;
    bool allowPrintToArchive = true;
    QString defaultFileFormat = QStringLiteral("PDF");
    QString emailFileFormat = QStringLiteral("PDF"); // recorded only: the engine sends no e-mail
    QString textFileName;    // file output target; empty: defaultFileName()
    QString archiveFileName; // empty: defaultArchiveName()

    // "Report.pdf" / "ReportArchive.raf" in the user's documents folder, or in the home folder
    // when there is no writable documents folder.
    static QString defaultFileName();
    static QString defaultArchiveName();
    // Where file output goes: textFileName, else defaultFileName().
    QString fileTarget() const { return textFileName.isEmpty() ? defaultFileName() : textFileName; }
};

struct PdfOptions {
    bool embedFontSubsets = true; // recorded only: the writer always embeds subsets
    bool compress = true;         // deflate content streams
    int imageCompressionLevel = 25; // 0..100, JPEG-like: higher is smaller
    QString title;
    QString author;
};

struct PreviewOptions {
    bool thumbnails = true;
    bool outline = false;
    bool textSearch = false;
};

// A banded report built in code:
//
//     Report r;
//     r.page().margins = {12.7, 12.7, 12.7, 12.7};
//     r.setPipeline(&master);
//     r.pageHeader().setHeight(37.306).setCanGrow(true);
//     auto* title = &r.pageHeader().label("Title", {56.092, 0, 128.323, 0}, FontSpec::arial(14).withBold(), Align::Right);
//     Group& line = r.addGroup("DESCRICAO_LINHA").setNewPage(true).setReprintHeader(true);
//     line.header().setHeight(7.938).data("SIF", {0, 0, 85.461, 0}, FontSpec::arial(8).withItalic());
//     SubReport& list = r.detail().setHeight(5.027).setCanGrow(true).subReport({0, 0, 184.6, 5.027});
//     list.setColumnPositions({0, 10.16, 22.86 /* ... */});
//     list.report().setPipeline(&items);
//     list.report().columnHeader().setHeight(6.615).label("Seq.", {0, 1.323, 7.938, 0}, bi8, Align::Right);
//     list.report().detail().setHeight(4.498).data("SEQUENCIA", {0, 0, 7.938, 0}, i8, Align::Right);
//     r.detail().onAfterPrint([&](Band&) { total->setCaption(items.value("TOTAL").toString()); });
//
// A report The main report has a page header, groups, a detail band,
// a summary and a page footer, and reads its rows from its pipeline. The child report of a
// sub-report uses the column header, detail and column footer bands.
class Report {
public:
    using Event = std::function<void(Report& sender)>;

    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    PageSettings& page() { return m_page; }
    const PageSettings& page() const { return m_page; }
    OutputSettings& output() { return m_output; }
    const OutputSettings& output() const { return m_output; }
    PdfOptions& pdf() { return m_pdf; }
    const PdfOptions& pdf() const { return m_pdf; }
    PreviewOptions& preview() { return m_preview; }
    const PreviewOptions& preview() const { return m_preview; }
    FormatSettings& formats() { return m_formats; }
    const FormatSettings& formats() const { return m_formats; }
    // Recorded only: a viewer always keeps the pages it has made, so it pages back and forth
    // without regenerating.
    bool cachePages() const { return m_cachePages; }
    void setCachePages(bool on) { m_cachePages = on; }
    const QString& name() const { return m_name; }
    void setName(const QString& n) { m_name = n; }

    Pipeline* pipeline() const { return m_pipeline; }
    Report& setPipeline(Pipeline* p) { m_pipeline = p; return *this; }

    Band& pageHeader() { return m_pageHeader; }
    Band& detail() { return m_detail; }
    Band& summary() { return m_summary; }
    Band& pageFooter() { return m_pageFooter; }
    Band& columnHeader() { return m_columnHeader; }
    Band& columnFooter() { return m_columnFooter; }
    const Band& pageHeader() const { return m_pageHeader; }
    const Band& detail() const { return m_detail; }
    const Band& summary() const { return m_summary; }
    const Band& pageFooter() const { return m_pageFooter; }
    const Band& columnHeader() const { return m_columnHeader; }
    const Band& columnFooter() const { return m_columnFooter; }

    // Groups nest in the order they are added: the first is the outermost. Without a
    // pipeline of its own a group reads its break field from the report's pipeline.
    Group& addGroup(const QString& breakField, Pipeline* pipeline = nullptr);
    const std::vector<std::unique_ptr<Group>>& groups() const { return m_groups; }
    Group& group(int index) const { return *m_groups.at(static_cast<size_t>(index)); }

    // Raised each time the report begins to be produced, and when it has been produced.
    Report& onBeforePrint(Event e) { m_before = std::move(e); return *this; }
    Report& onAfterPrint(Event e) { m_after = std::move(e); return *this; }
    const Event& beforePrint() const { return m_before; }
    const Event& afterPrint() const { return m_after; }
    // Raise the events (the engine's side); without a handler nothing happens.
    void fireBeforePrint() { if (m_before) m_before(*this); }
    void fireAfterPrint() { if (m_after) m_after(*this); }

    // Every band of this report (not of child reports) in printing order.
    std::vector<Band*> bands();
    // Looks an element up by name, child reports included.
    Element* findElement(const QString& name) const;
    template <class T>
    T* find(const QString& name) const { return dynamic_cast<T*>(findElement(name)); }

private:
    QString m_name;
    PageSettings m_page;
    OutputSettings m_output;
    PdfOptions m_pdf;
    PreviewOptions m_preview;
    FormatSettings m_formats;
    bool m_cachePages = true;
    Pipeline* m_pipeline = nullptr;
    Band m_pageHeader;
    Band m_detail;
    Band m_summary;
    Band m_pageFooter;
    Band m_columnHeader;
    Band m_columnFooter;
    std::vector<std::unique_ptr<Group>> m_groups;
    Event m_before;
    Event m_after;
};

} // namespace valto::report
