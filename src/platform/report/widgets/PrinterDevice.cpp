/*
 * Prints a report on a QPrinter, or passes the work to the PDF device. The entry points settle the
 * target first: page settings are put on the printer, the injected dialog may change them, and
 * what the printer then holds decides between paper and file. For paper, a page sink goes to the
 * generator and paints the pages as they are made, so none are kept. A cancelled dialog is
 * reported as false, while failures leave as exceptions.
 */
#include "platform/report/widgets/PrinterDevice.h"

#include "platform/core/Exception.h"
#include "platform/report/Generator.h"
#include "platform/report/PagePainter.h"
#include "platform/report/PdfDevice.h"
#include "platform/report/Report.h"

#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace valto::report {

namespace {

class PrinterSink : public PageSink {
public:
    PrinterSink(QPrinter& printer, PageRange range) : m_printer(printer), m_range(range) {}

    void beginDocument(const Report&, const Resources&) override {}

    void addPage(const Page& page, const Resources& res) override
    {
        // Pages outside the range are still generated, just not painted, so page numbers and
        // totals do not depend on the range.
        if (!m_range.contains(page.number()))
            return;
        // The job opens with the first page in range, so a range that matches nothing starts none.
        // QPainter::begin() already provides the first sheet; newPage() is for later ones, else a
        // blank sheet would lead.
        if (!m_painter.isActive()) {
            if (!m_painter.begin(&m_printer))
                throw Exception(QObject::tr("Não foi possível iniciar a impressão em %1").arg(m_printer.printerName()));
        } else if (!m_printer.newPage()) {
            throw Exception(QObject::tr("A impressora recusou uma nova página"));
        }
        // full-page mode: the page's own margins are in the display list
        const double ppm = m_printer.resolution() / 25.4;
        m_pagePainter.paint(m_painter, page, res, ppm);
        ++m_printed;
    }

    void endDocument() override
    {
        // The painter is inactive when no page was in range; calling end() then would fail and be
        // taken for a print error.
        if (m_painter.isActive() && !m_painter.end())
            throw Exception(QObject::tr("A impressão não foi concluída"));
    }

    int printed() const { return m_printed; }

private:
    QPrinter& m_printer;
    QPainter m_painter;
    PagePainter m_pagePainter;
    PageRange m_range;
    int m_printed = 0;
};

} // namespace

PageRange PrinterDevice::chosenRange(const QPrinter& printer, int currentPage)
{
    switch (printer.printRange()) {
    case QPrinter::PageRange: return {printer.fromPage(), printer.toPage()};
    // Page 3 on view gives 3 to 3; with no page known (0) the range falls back to the same default
    // as "all pages".
    case QPrinter::CurrentPage: return currentPage > 0 ? PageRange{currentPage, currentPage} : PageRange{};
    case QPrinter::AllPages:
    case QPrinter::Selection: break;
    }
    return {};
}

bool PrinterDevice::printToDevice(Report& report, const AskPrinter& askPrinter, std::function<QDateTime()> clock)
{
    switch (report.output().deviceType) {
    case DeviceType::Printer:
        return print(report, askPrinter, std::move(clock));
    case DeviceType::PdfFile: {
        PdfDevice::print(report, report.output().fileTarget(), std::move(clock));
        return true;
    }
    case DeviceType::Screen:
        break;
    }
    throw EInvalidArgument(QObject::tr("Um relatório para a tela é mostrado pela visualização"));
}

void PrinterDevice::setUp(QPrinter& printer, const Report& report)
{
    const PageSettings& ps = report.page();
    if (!ps.printerName.isEmpty())
        printer.setPrinterName(ps.printerName);
    // Full-page mode comes before the margins below: in the standard mode Qt rejects margins
    // smaller than the printer's minimum, and zero would not be taken.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(ps.paperSize, QPageSize::Millimeter, ps.paperName, QPageSize::FuzzyMatch));
    printer.setPageOrientation(ps.orientation == Orientation::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setDuplex(ps.duplex == Duplex::None       ? QPrinter::DuplexNone
                      : ps.duplex == Duplex::LongEdge ? QPrinter::DuplexLongSide
                                                      : QPrinter::DuplexShortSide);
    printer.setDocName(ps.jobName);
    printer.setCreator(ps.jobName);
}

bool PrinterDevice::print(Report& report, const AskPrinter& askPrinter, std::function<QDateTime()> clock,
                          int currentPage, std::function<void(int page)> afterPage)
{
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, report);
    // The dialog runs after setUp(), so it opens with the report's settings, and before the file
    // name and range are read, since it may change both.
    if (report.output().showPrintDialog && askPrinter && !askPrinter(printer))
        return false;

    if (!printer.outputFileName().isEmpty()) {
        if (!report.output().allowPrintToFile)
            throw EInvalidArgument(QObject::tr("Este relatório não pode ser impresso em arquivo"));
        // Print to file: the default format is PDF, written by the engine's own PDF device
        // (temporary name, renamed on success).
        PdfDevice::print(report, printer.outputFileName(), std::move(clock), chosenRange(printer, currentPage),
                         std::move(afterPage));
        return true;
    }
    // Declared after the printer, so on an exception the sink's painter is destroyed while the
    // printer still exists. The generator holds a plain pointer to the sink, which must outlive
    // run().
    PrinterSink sink(printer, chosenRange(printer, currentPage));
    Generator::Options opt;
    opt.keepPages = false;
    opt.sink = &sink;
    opt.clock = std::move(clock);
    opt.afterPage = std::move(afterPage);
    Generator(report, std::move(opt)).run();
    return true;
}

} // namespace valto::report
