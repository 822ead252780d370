/*
 * Prints a report while it is being produced. printReport sets up the printer from the report's
 * page settings, lets the user change or cancel that in the dialog, then runs a generator that
 * hands each page to a sink. The sink paints the pages in the chosen range and counts them; a
 * printer failure ends the run with an exception.
 */
#include "reports/shipping_mapping/ReportPrinting.h"

#include "platform/core/Exception.h"
#include "platform/report/Generator.h"
#include "platform/report/PagePainter.h"
#include "platform/report/Report.h"
#include "platform/ui/ModalSeams.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <memory>

namespace valto::shipping_mapping {

namespace {

// Paints each finished page on the printer as it arrives, within the chosen page range.
class PrinterSink : public valto::report::PageSink {
public:
    explicit PrinterSink(QPrinter& printer) : m_printer(printer) {}

    void beginDocument(const valto::report::Report&, const valto::report::Resources&) override {}

    void addPage(const valto::report::Page& page, const valto::report::Resources& resources) override
    {
        const int from = m_printer.fromPage();
        const int to = m_printer.toPage();
        // A first page of 0 means no range, and a last page of 0 leaves the range open. With 3 to
        // 5, pages 2 and 6 are produced but not painted.
        if (from > 0 && (page.number() < from || (to > 0 && page.number() > to)))
            return;
        // The painter starts at the first page in range, so a range without pages starts no job.
        // begin() already opens a sheet; newPage() here would leave a blank one in front.
        if (!m_painter) {
            m_painter = std::make_unique<QPainter>();
            if (!m_painter->begin(&m_printer))
                throw valto::Exception(QStringLiteral("The printer could not be started."));
        } else if (!m_printer.newPage()) {
            throw valto::Exception(QStringLiteral("The printer refused a new page."));
        }
        // Dots per inch over 25.4 gives dots per millimetre: 1200 dpi is about 47.24.
        m_pagePainter.paint(*m_painter, page, resources, m_printer.resolution() / 25.4);
        ++m_printed;
    }

    void endDocument() override
    {
        // No painter exists when no page was in range.
        if (m_painter && !m_painter->end())
            throw valto::Exception(QStringLiteral("The print job could not be completed."));
    }

    int printed() const { return m_printed; }

private:
    QPrinter& m_printer;
    std::unique_ptr<QPainter> m_painter;
    valto::report::PagePainter m_pagePainter;
    int m_printed = 0;
};

} // namespace

int printReport(valto::report::Report& report, QWidget* dialogParent)
{
    const auto& ps = report.page();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(ps.jobName);
    if (!ps.printerName.isEmpty())
        printer.setPrinterName(ps.printerName);
    printer.setFullPage(true); // page coordinates start at the paper's corner
    printer.setPageSize(QPageSize(ps.pageSize(), QPageSize::Millimeter, ps.paperName, QPageSize::FuzzyMatch));
    printer.setPageOrientation(ps.orientation == valto::report::Orientation::Landscape ? QPageLayout::Landscape
                                                                                        : QPageLayout::Portrait);
    printer.setDuplex(QPrinter::DuplexNone);
    if (report.output().allowPrintToFile && !report.output().textFileName.isEmpty())
        printer.setOutputFileName(report.output().textFileName);
    // The dialog comes after the report's settings, so the user's choices win, and before the
    // generator, so cancelling runs none of the report's events.
    if (report.output().showPrintDialog && !valto::ui::seams().askPrinter(printer, dialogParent))
        return 0;

    PrinterSink sink(printer);
    valto::report::Generator::Options options;
    // Pages go straight to the sink and are not kept, which holds memory down on long reports.
    options.keepPages = false;
    options.sink = &sink;
    valto::report::Generator generator(report, options);
    generator.run();
    return sink.printed();
}

} // namespace valto::shipping_mapping
