#pragma once

#include "platform/report/Page.h"

#include <QDateTime>
#include <functional>
#include <memory>

namespace valto::report {

class Report;

// Receives pages as they are finished (PDF writer, printer). Pages arrive in order.
class PageSink {
public:
    virtual ~PageSink() = default;
    virtual void beginDocument(const Report& report, const Resources& resources) = 0;
    virtual void addPage(const Page& page, const Resources& resources) = 0;
    // The report's outline, given before endDocument() when the report asks for one.
    virtual void addOutline(const std::vector<OutlineNode>& outline) { Q_UNUSED(outline); }
    virtual void endDocument() = 0;
};

// Produces the pages of a report in one pass over its pipeline, a page at a time, so a
// viewer can show the first page while the rest is still being made.
//
//     Generator g(report);
//     while (g.nextPage()) {}        // or: g.run();
//     g.document()->page(0)->texts();
//
// Exceptions of pipelines and event handlers leave nextPage(); the generator then counts as
// finished (failed) and does not touch the report again.
class Generator {
public:
    struct Options {
        // Keep every page in the document (a viewer's page cache); off: pages go only to the sink.
        bool keepPages = true;
        PageSink* sink = nullptr;                 // non-owning
        std::function<QDateTime()> clock;         // print date-time; default: now
        // Index the text of every page made, for Document::textIndex(); the index keeps the
        // pages it covers, also when keepPages is off.
        bool indexText = false;
        // Called by run() after each page (its number, 1-based): lets a caller on the user's
        // thread show progress and turn its event loop.
        std::function<void(int page)> afterPage;
    };

    explicit Generator(Report& report);
    Generator(Report& report, Options options);
    ~Generator();
    Generator(const Generator&) = delete;
    Generator& operator=(const Generator&) = delete;

    // Finishes one more page; false when the report has ended (nothing more to make).
    bool nextPage();
    // One step towards the next page: a master row read or a band placed; false once the report
    // has ended. A caller that shares its thread with a user stops between steps, also halfway
    // through a page.
    bool step();
    // Runs to the end.
    void run();
    bool isFinished() const;
    bool hasFailed() const;
    // Pages finished so far (also counted when keepPages is off).
    int pageCount() const;
    std::shared_ptr<Document> document() const;

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

} // namespace valto::report
