#pragma once

#include "platform/report/PdfDevice.h"

#include <QDateTime>
#include <functional>

class QPrinter;

namespace valto::report {

class Report;

// Prints a report on a printer. The print dialog is injected (the ui layer's modal seam plugs
// in here); without one the report goes straight to its printer (the default when it names
// none). When the dialog chooses a file, the file is written as PDF under a temporary name
// and renamed only on success. The range chosen (all, from-to, the current page) holds for the
// printer and the file alike.
class PrinterDevice {
public:
    using AskPrinter = std::function<bool(QPrinter& printer)>;

    // Produces the report (its events run) and prints it. False when the dialog was cancelled.
    // Errors of generation and of the printer or file leave this call. `currentPage` (1-based,
    // 0 none) is the page a viewer shows, for the dialog's "current page". `afterPage` is
    // called after each page made, to a printer or a file.
    static bool print(Report& report, const AskPrinter& askPrinter = {}, std::function<QDateTime()> clock = {},
                      int currentPage = 0, std::function<void(int page)> afterPage = {});

    // Produces the report on the device its output settings name: the printer (dialog first
    // when the report asks for it and one is injected) or a PDF file (the output file name,
    // else "Report.pdf" in the documents folder). A screen report needs a viewer: refused.
    static bool printToDevice(Report& report, const AskPrinter& askPrinter = {}, std::function<QDateTime()> clock = {});

    // The pages the printer's settings ask for.
    static PageRange chosenRange(const QPrinter& printer, int currentPage);

    // Applies the report's page settings (paper, orientation, printer, duplex, job name).
    static void setUp(QPrinter& printer, const Report& report);
};

} // namespace valto::report
