#pragma once

#include "platform/report/Generator.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>

namespace valto::report {

class Report;

// Pages for a viewer. start() produces the first page at once (its errors leave start());
// the rest is made in short slices from the event loop, so the viewer can show and page
// while the report is still being produced; a slice ends between two steps of the generator,
// also halfway through a page. ensurePage and finish make pages on the spot, holding the
// loop. Errors of a background slice go to the error handler, never into the event loop.
class ScreenDevice : public QObject {
    Q_OBJECT
public:
    explicit ScreenDevice(QObject* parent = nullptr);
    ~ScreenDevice() override;

    void setReport(Report* report); // non-owning
    Report* report() const { return m_report; }
    void setErrorHandler(std::function<void(std::exception_ptr)> handler) { m_onError = std::move(handler); }
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Longest stretch of work per event-loop slice.
    void setSliceMilliseconds(int ms) { m_sliceMs = ms; }

    // Begins a new production of the report (its before-print event runs again).
    void start();
    void cancel();
    bool isRunning() const;
    bool isComplete() const;

    // Makes pages until page `index` (0-based) exists or the report ends; true if it exists.
    // Errors of generation leave this call.
    bool ensurePage(int index);
    // Runs generation to the end; errors leave this call.
    void finish();

    int pageCount() const;
    std::shared_ptr<Document> document() const { return m_document; }
    QString status() const { return m_status; }

signals:
    void pageAdded(int count);
    void statusChanged(const QString& status);
    void completed();
    void failed();

private:
    void slice();
    void afterWork(int before);
    // Drops the generator after an error and says so; the caller rethrows or reports.
    void generationFailed();
    void setStatus(const QString& s);
    void fail(std::exception_ptr e);

    Report* m_report = nullptr;
    std::unique_ptr<Generator> m_gen;
    std::shared_ptr<Document> m_document;
    std::function<void(std::exception_ptr)> m_onError;
    std::function<QDateTime()> m_clock;
    QString m_status;
    int m_sliceMs = 30;
    // A timer, not a queued call: the loop serves input, painting and other timers (the
    // thumbnails' layout) between slices; a chain of queued calls never lets it go idle, and
    // timers wait for idle.
    QTimer m_sliceTimer;
};

} // namespace valto::report
