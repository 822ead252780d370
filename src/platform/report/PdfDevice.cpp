#include "platform/report/PdfDevice.h"

#include "platform/core/Exception.h"
#include "platform/report/Generator.h"
#include "platform/report/PdfWriter.h"
#include "platform/report/Report.h"

#include <QSaveFile>

namespace valto::report {

namespace {

QString writeError(const QFileDevice& file)
{
    const QString why = file.errorString();
    // Qt reports "Unknown error" when a write stopped short without an errno of its own.
    if (why.isEmpty() || why == QLatin1String("Unknown error"))
        return QStringLiteral("the disk is full or the file is too large");
    return why;
}

} // namespace

int PdfDevice::print(Report& report, const QString& fileName, std::function<QDateTime()> clock)
{
    if (fileName.isEmpty())
        throw EInvalidArgument(QStringLiteral("No file name was given for the PDF file"));
    QSaveFile file(fileName);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot write the file %1: %2").arg(fileName, file.errorString()));
    int pages = 0;
    qint64 bytes = 0;
    {
        PdfWriter sink(&file, report.pdf());
        Generator::Options opt;
        opt.keepPages = false;
        opt.sink = &sink;
        opt.clock = std::move(clock);
        Generator gen(report, std::move(opt));
        gen.run(); // on error the save file is discarded with the sink
        pages = sink.pageCount();
        bytes = sink.bytesWritten();
    }
    // Buffered writes fail at the flush, and a file cut short by a full disk or a size limit
    // must never be committed as the report.
    if (!file.flush() || file.size() != bytes || file.error() != QFileDevice::NoError || !file.commit())
        throw Exception(QStringLiteral("Cannot write the file %1: %2").arg(fileName, writeError(file)));
    return pages;
}

} // namespace valto::report
