#include "platform/report/PdfDevice.h"

#include "platform/core/Exception.h"
#include "platform/core/OutputFile.h"
#include "platform/report/Generator.h"
#include "platform/report/PdfWriter.h"
#include "platform/report/Report.h"

namespace valto::report {

namespace {

// Passes on the pages of a range. A part of a report carries no outline: its entries would
// point at pages that are not there.
class PdfRangeSink : public PageSink {
public:
    PdfRangeSink(PageSink& target, PageRange range) : m_target(target), m_range(range) {}

    void beginDocument(const Report& report, const Resources& resources) override
    {
        m_target.beginDocument(report, resources);
    }
    void addPage(const Page& page, const Resources& resources) override
    {
        if (!m_range.contains(page.number()))
            return;
        m_target.addPage(page, resources);
        ++m_passed;
    }
    void addOutline(const std::vector<OutlineNode>& outline) override
    {
        if (m_range.isAll())
            m_target.addOutline(outline);
    }
    void endDocument() override
    {
        if (m_passed == 0)
            throw Exception(QStringLiteral("Nenhuma página do relatório está no intervalo de %1 a %2")
                                .arg(m_range.from)
                                .arg(m_range.to));
        m_target.endDocument();
    }

private:
    PageSink& m_target;
    PageRange m_range;
    int m_passed = 0;
};

} // namespace

int PdfDevice::print(Report& report, const QString& fileName, std::function<QDateTime()> clock, PageRange range,
                     std::function<void(int page)> afterPage)
{
    if (fileName.isEmpty())
        throw EInvalidArgument(QStringLiteral("No file name was given for the PDF file"));
    OutputFile file(fileName);
    if (!file.open())
        throw Exception(QStringLiteral("Cannot write the file %1: %2").arg(fileName, file.errorString()));
    int pages = 0;
    {
        PdfWriter sink(&file.device(), report.pdf());
        PdfRangeSink inRange(sink, range);
        Generator::Options opt;
        opt.keepPages = false;
        opt.sink = &inRange;
        opt.clock = std::move(clock);
        opt.afterPage = std::move(afterPage);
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
