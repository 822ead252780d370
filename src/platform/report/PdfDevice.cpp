#include "platform/report/PdfDevice.h"

#include "platform/core/Exception.h"
#include "platform/report/Generator.h"
#include "platform/report/PdfWriter.h"
#include "platform/report/Report.h"

#include <QSaveFile>

namespace valto::report {

int PdfDevice::print(Report& report, const QString& fileName, std::function<QDateTime()> clock)
{
    if (fileName.isEmpty())
        throw EInvalidArgument(QStringLiteral("No file name was given for the PDF file"));
    QSaveFile file(fileName);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot write the file %1: %2").arg(fileName, file.errorString()));
    int pages = 0;
    {
        PdfWriter sink(&file, report.pdf());
        Generator::Options opt;
        opt.keepPages = false;
        opt.sink = &sink;
        opt.clock = std::move(clock);
        Generator gen(report, std::move(opt));
        gen.run(); // on error the save file is discarded with the sink
        pages = sink.pageCount();
    }
    if (file.error() != QFileDevice::NoError || !file.commit())
        throw Exception(QStringLiteral("Cannot write the file %1: %2").arg(fileName, file.errorString()));
    return pages;
}

} // namespace valto::report
