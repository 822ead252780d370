#include "platform/report/PdfDevice.h"

#include "platform/core/Exception.h"
#include "platform/core/OutputFile.h"
#include "platform/report/Generator.h"
#include "platform/report/PdfWriter.h"
#include "platform/report/Report.h"

namespace valto::report {

int PdfDevice::print(Report& report, const QString& fileName, std::function<QDateTime()> clock)
{
    if (fileName.isEmpty())
        throw EInvalidArgument(QStringLiteral("No file name was given for the PDF file"));
    OutputFile file(fileName);
    if (!file.open())
        throw Exception(QStringLiteral("Cannot write the file %1: %2").arg(fileName, file.errorString()));
    int pages = 0;
    {
        PdfWriter sink(&file.device(), report.pdf());
        Generator::Options opt;
        opt.keepPages = false;
        opt.sink = &sink;
        opt.clock = std::move(clock);
        Generator gen(report, std::move(opt));
        gen.run(); // on error the save file is discarded with the sink
        pages = sink.pageCount();
    }
    // Every write reached the file whole (the writer fails otherwise); a report cut short is
    // never committed.
    if (!file.commit())
        throw Exception(QStringLiteral("Cannot write the file %1: %2").arg(fileName, file.errorString()));
    return pages;
}

} // namespace valto::report
