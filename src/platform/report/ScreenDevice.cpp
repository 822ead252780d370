/*
 * Produces a report's pages on the event loop, in short slices, so that the first page can be
 * shown while the rest are still being made. start() makes one page at once, then a zero-interval
 * timer drives slice() until the generator finishes; ensurePage() runs ahead of the timer when a
 * page is needed now. These paths all end in afterWork(), which sends the signals and arms the
 * next slice. The generator exists only while there is work, but the document outlives it and
 * keeps the pages.
 */
#include "platform/report/ScreenDevice.h"

#include "platform/report/Report.h"

#include <QElapsedTimer>
#include <QTimer>

namespace valto::report {

ScreenDevice::ScreenDevice(QObject* parent) : QObject(parent)
{
    m_sliceTimer.setSingleShot(true);
    m_sliceTimer.setInterval(0);
    connect(&m_sliceTimer, &QTimer::timeout, this, &ScreenDevice::slice);
}

ScreenDevice::~ScreenDevice() = default;

void ScreenDevice::setReport(Report* report)
{
    if (m_report == report)
        return;
    cancel();
    m_report = report;
    m_document.reset();
}

void ScreenDevice::start()
{
    cancel();
    if (!m_report)
        return;
    Generator::Options opt;
    opt.keepPages = true;
    opt.clock = m_clock;
    opt.indexText = m_report->preview().textSearch;
    m_gen = std::make_unique<Generator>(*m_report, opt);
    m_document = m_gen->document();
    emit pageAdded(0);
    const int before = 0;
    try {
        m_gen->nextPage();
    } catch (...) {
        generationFailed();
        throw;
    }
    afterWork(before);
}

void ScreenDevice::generationFailed()
{
    // Dropped before the signal, so that handlers of failed() already see isRunning() as false.
    m_gen.reset();
    setStatus(tr("Erro ao gerar o relatório"));
    emit failed();
}

void ScreenDevice::cancel()
{
    // Must be read before the generator goes, since isRunning() depends on it. The document is
    // left alone, so pages already made still count.
    const bool wasRunning = isRunning();
    m_sliceTimer.stop();
    m_gen.reset();
    if (wasRunning)
        setStatus(tr("Cancelado"));
}

bool ScreenDevice::isRunning() const { return m_gen && !m_gen->isFinished(); }

bool ScreenDevice::isComplete() const { return m_document && m_document->isComplete(); }

int ScreenDevice::pageCount() const { return m_document ? m_document->pageCount() : 0; }

bool ScreenDevice::ensurePage(int index)
{
    const int before = pageCount();
    try {
        // With 2 pages made, index 4 continues until there are 5 or the report ends; a negative
        // index makes none.
        while (pageCount() <= index && isRunning())
            m_gen->nextPage();
    } catch (...) {
        generationFailed();
        throw;
    }
    afterWork(before);
    return index >= 0 && index < pageCount();
}

// No page count gets past this index, so the loop in ensurePage() ends only when the generator
// does.
void ScreenDevice::finish() { ensurePage(std::numeric_limits<int>::max() - 1); }

void ScreenDevice::slice()
{
    if (!isRunning())
        return;
    const int before = pageCount();
    QElapsedTimer t;
    t.start();
    try {
        // By steps, not pages: a page that takes long to make is made over several slices.
        while (isRunning() && t.elapsed() < m_sliceMs)
            m_gen->step();
    } catch (...) {
        // Called from the timer, there is no caller to catch this, and an exception must not pass
        // through Qt's event loop; start() and ensurePage() rethrow instead.
        fail(std::current_exception());
        return;
    }
    afterWork(before);
}

void ScreenDevice::afterWork(int before)
{
    if (pageCount() != before)
        emit pageAdded(pageCount());
    if (isRunning()) {
        setStatus(tr("Gerando página %1...").arg(pageCount() + 1));
        if (!m_sliceTimer.isActive())
            m_sliceTimer.start();
    } else if (m_gen) {
        // Reset before completed() is emitted, so a later afterWork() cannot announce completion
        // again. pageCount() reads the document and is unaffected.
        m_gen.reset();
        setStatus(tr("%n página(s)", nullptr, pageCount()));
        emit completed();
    }
}

void ScreenDevice::fail(std::exception_ptr e)
{
    generationFailed();
    if (m_onError) {
        m_onError(e);
        return;
    }
    // Without a handler the exception is rethrown here only to get at its message for the log.
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        qWarning("Report generation failed: %s", ex.what());
    } catch (...) {
        qWarning("Report generation failed");
    }
}

void ScreenDevice::setStatus(const QString& s)
{
    if (s == m_status)
        return;
    m_status = s;
    emit statusChanged(s);
}

} // namespace valto::report
