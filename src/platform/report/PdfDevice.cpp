#include "platform/report/PdfDevice.h"

#include "platform/core/Exception.h"
#include "platform/report/Generator.h"
#include "platform/report/PagePainter.h"
#include "platform/report/Report.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace valto::report {

namespace {

class PdfSink : public PageSink {
public:
    explicit PdfSink(QIODevice* out) : m_out(out) {}

    void beginDocument(const Report& report, const Resources&) override
    {
        const PageSettings& ps = report.page();
        m_writer = std::make_unique<QPdfWriter>(m_out);
        m_writer->setResolution(kDpi);
        m_writer->setPageSize(QPageSize(ps.pageSize(), QPageSize::Millimeter, ps.paperName, QPageSize::ExactMatch));
        m_writer->setPageMargins(QMarginsF(0, 0, 0, 0));
        m_writer->setTitle(report.pdf().title.isEmpty() ? ps.jobName : report.pdf().title);
        m_writer->setCreator(report.pdf().author);
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(m_writer.get()))
            throw Exception(QStringLiteral("Cannot start writing the PDF file"));
    }

    void addPage(const Page& page, const Resources& res) override
    {
        if (m_pages++ > 0)
            m_writer->newPage();
        m_pagePainter.paint(*m_painter, page, res, kDpi / 25.4);
    }

    void endDocument() override
    {
        if (m_painter && m_painter->isActive())
            m_painter->end();
    }

    int pages() const { return m_pages; }

private:
    static constexpr int kDpi = 1200;
    QIODevice* m_out;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter; // ends before the writer goes
    PagePainter m_pagePainter;
    int m_pages = 0;
};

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
    {
        PdfSink sink(&file);
        Generator::Options opt;
        opt.keepPages = false;
        opt.sink = &sink;
        opt.clock = std::move(clock);
        Generator gen(report, std::move(opt));
        gen.run(); // on error the save file is discarded with the sink
        pages = sink.pages();
    }
    if (file.error() != QFileDevice::NoError || !file.commit())
        throw Exception(QStringLiteral("Cannot write the file %1: %2").arg(fileName, file.errorString()));
    return pages;
}

} // namespace valto::report
