/*
 * Drives a report as a resumable state machine around a queue of jobs. Each step either works on
 * the job at the front or, when the queue is empty, reads on and queues the next bands. The phase
 * decides what a refill does: start, move to the next master row, or close the report. nextPage()
 * repeats step() until the count of finished pages grows, and run() repeats nextPage().
 */
#include "platform/report/Generator.h"

#include "platform/report/BandLayout.h"
#include "platform/report/Paginator.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"

#include <deque>

namespace valto::report {

// The pass over the master rows: compares the groups' break values from row to row and queues
// the bands to print; the paginator works the queue off a page at a time.
class Generator::Impl {
public:
    Impl(Report& report, Options options)
        : report(report)
        , options(std::move(options))
        , document(std::make_shared<Document>())
        , values(report)
        , layouter(report, document->resources(), values)
        , pages(report, this->options, *document, layouter, values)
    {
        const size_t n = report.groups().size();
        active.assign(n, false);
        breakValues.assign(n, QVariant());
    }

    // Members are built in this order: layouter takes document and values, and pages takes those,
    // layouter and options, so each must stay below what it uses.
    Report& report;
    const Options options;
    std::shared_ptr<Document> document;
    FieldValues values;
    BandLayouter layouter;
    Paginator pages;

    enum class Phase { NotStarted, Rows, Finishing, Done, Failed } phase = Phase::NotStarted;
    std::deque<Job> jobs;
    std::vector<bool> active; // groups whose header has printed and whose footer has not
    // One value per group, from the row last read; nextRow() compares the new row against them.
    std::vector<QVariant> breakValues;

    // A group without a pipeline yields an invalid value on every row, so it breaks only when a
    // group outside it does.
    std::vector<QVariant> readGroupValues() const
    {
        std::vector<QVariant> v;
        for (const auto& g : report.groups()) {
            Pipeline* p = pipelineOf(*g);
            v.push_back(p ? p->value(g->breakField()) : QVariant());
        }
        return v;
    }

    void enqueueBand(Band& b, int group = -1) { jobs.push_back(Job{Job::PrintBand, &b, group, false, nullptr}); }

    // Innermost group first: with three groups and from = 1, the footers of 2 and then 1 are
    // queued. Headers go the other way.
    void enqueueFooters(int from)
    {
        for (int g = static_cast<int>(report.groups().size()) - 1; g >= from; --g)
            enqueueBand(report.group(g).footer(), g);
    }

    void enqueueHeaders(int from)
    {
        for (int g = from; g < static_cast<int>(report.groups().size()); ++g)
            enqueueBand(report.group(g).header(), g);
    }

    void start()
    {
        Pipeline* p = report.pipeline();
        report.fireBeforePrint();
        values.collectFields();
        if (p)
            p->first();
        if (!p) {
            enqueueBand(report.detail()); // a report without data prints its detail once
            enqueueBand(report.summary());
            phase = Phase::Finishing;
        } else if (p->eof()) {
            // Without rows no group opens, so the summary prints without headers, footers or
            // detail.
            enqueueBand(report.summary());
            phase = Phase::Finishing;
        } else {
            breakValues = readGroupValues();
            enqueueHeaders(0);
            enqueueBand(report.detail());
            phase = Phase::Rows;
        }
    }

    void nextRow()
    {
        Pipeline* p = report.pipeline();
        const int n = static_cast<int>(report.groups().size());
        // Must precede next(): the footers queued below close the old row's groups but print after
        // the pipeline has moved on.
        values.takeSnapshot();
        p->next();
        if (p->eof()) {
            enqueueFooters(0);
            enqueueBand(report.summary());
            phase = Phase::Finishing;
            return;
        }
        const std::vector<QVariant> now = readGroupValues();
        // The outermost changed group takes all inner ones with it, even if their own values are
        // equal. From (A, X, 1) to (A, Y, 1) broken is 1, so footers 2 and 1 print, then headers 1
        // and 2.
        int broken = n;
        for (int g = 0; g < n; ++g) {
            if (!sameBreakValue(now[static_cast<size_t>(g)], breakValues[static_cast<size_t>(g)])) {
                broken = g;
                break;
            }
        }
        breakValues = now;
        if (broken < n) {
            enqueueFooters(broken);
            bool newPage = false;
            for (int g = broken; g < n; ++g)
                newPage = newPage || report.group(g).newPage();
            // Queued between footers and headers, so the old groups close before the page changes
            // and the new ones open after it.
            if (newPage)
                jobs.push_back(Job{Job::NewPage, nullptr, -1, false, nullptr});
            enqueueHeaders(broken);
        }
        enqueueBand(report.detail());
    }

    // Done is set last, so an exception from a handler or the sink still reaches step() as a
    // failure. The sink is closed only if it was started, and gets the outline before
    // endDocument().
    void finish()
    {
        if (!pages.hasPage() && pages.finishedPages() == 0)
            openPage(); // an empty report still gets its one page with header and footer
        if (pages.hasPage())
            pages.finishPage();
        report.fireAfterPrint();
        if (options.sink && pages.sinkStarted()) {
            if (report.preview().outline)
                options.sink->addOutline(document->outline());
            options.sink->endDocument();
        }
        document->setComplete(true);
        phase = Phase::Done;
    }

    void refill()
    {
        switch (phase) {
        case Phase::NotStarted: start(); return;
        case Phase::Rows: nextRow(); return;
        case Phase::Finishing: finish(); return;
        case Phase::Done:
        case Phase::Failed: return;
        }
    }

    void openPage()
    {
        // Looks at the job still waiting at the front, so openPage() has to run before that job is
        // popped.
        const bool closingGroup = !jobs.empty() && jobs.front().kind == Job::PrintBand
            && jobs.front().band->kind() == BandKind::GroupFooter;
        pages.openPage(active, closingGroup);
    }

    static bool printsNothing(const Band& b) { return !b.isVisible() || (b.height() <= 0 && b.elements().empty()); }

    // A printed header opens its group and a printed footer closes it; detail and summary carry
    // group -1 and change nothing.
    void markDone(const Job& j)
    {
        if (j.group >= 0)
            active[static_cast<size_t>(j.group)] = j.band->kind() == BandKind::GroupHeader;
    }

    void advance()
    {
        if (jobs.empty()) {
            refill();
            return;
        }
        Job& j = jobs.front();
        if (j.kind == Job::NewPage) {
            // On a page without body content the job does nothing, so a forced break adds no empty
            // page.
            if (pages.hasPage() && pages.pageHasBody())
                pages.finishPage();
            jobs.pop_front();
            return;
        }
        if (!pages.hasPage() && printsNothing(*j.band)) {
            // a zero-height band after the last page must not open an empty one
            Band& b = *j.band;
            if (b.isVisible())
                b.fireBeforePrint();
            // Tested again because the before-print handler may have changed the band's
            // visibility.
            if (b.isVisible())
                b.fireAfterPrint();
            markDone(j);
            jobs.pop_front();
            return;
        }
        if (!pages.hasPage())
            openPage();
        // On false the job stays at the front, and the next step takes it up again, opening a page
        // first if none is open. markDone() comes before pop_front() because j refers into the
        // queue.
        if (pages.printBand(j)) {
            markDone(j);
            jobs.pop_front();
        }
    }
};

Generator::Generator(Report& report) : Generator(report, Options{}) {}

Generator::Generator(Report& report, Options options) : d(std::make_unique<Impl>(report, std::move(options))) {}

Generator::~Generator() = default;

bool Generator::nextPage()
{
    if (isFinished())
        return false;
    const int target = d->pages.finishedPages() + 1;
    while (d->pages.finishedPages() < target && step()) {
    }
    // The step that closes the last page also ends the report and returns false, so the count
    // decides here: that page still yields true, and the following call yields false.
    return d->pages.finishedPages() >= target;
}

bool Generator::step()
{
    using Phase = Impl::Phase;
    if (isFinished())
        return false;
    try {
        d->advance();
    } catch (...) {
        // Clearing the queue also discards its pointers to bands, and with the phase at Failed
        // later calls return false without another step.
        d->phase = Phase::Failed;
        d->pages.dropPage();
        d->jobs.clear();
        throw;
    }
    return !isFinished();
}

void Generator::run()
{
    while (nextPage()) {
        // Runs outside the try block of step(), so an exception from this callback leaves run()
        // without marking the generator as failed.
        if (d->options.afterPage)
            d->options.afterPage(d->pages.finishedPages());
    }
}

bool Generator::isFinished() const { return d->phase == Impl::Phase::Done || d->phase == Impl::Phase::Failed; }
bool Generator::hasFailed() const { return d->phase == Impl::Phase::Failed; }
int Generator::pageCount() const { return d->pages.finishedPages(); }
std::shared_ptr<Document> Generator::document() const { return d->document; }

} // namespace valto::report
