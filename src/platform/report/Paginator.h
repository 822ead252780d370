#pragma once

// The generator's pagination: places band layouts on pages, moves to a new page when a band
// does not fit, reprints the headers that must reprint, and hands finished pages on.
// Internal to the engine.

#include "platform/report/BandLayout.h"
#include "platform/report/Generator.h"

#include <QDateTime>
#include <memory>
#include <vector>

namespace valto::report {

// A step of the row pass: print a band (which may take several pages), or start a new page.
struct Job {
    enum Kind { PrintBand, NewPage } kind = PrintBand;
    Band* band = nullptr;
    int group = -1; // group of a header/footer
    bool started = false;
    std::unique_ptr<BandLayout> layout;
};

class Paginator {
public:
    Paginator(Report& report, const Generator::Options& options, Document& document, BandLayouter& layouter,
              FieldValues& values);

    bool hasPage() const { return m_page != nullptr; }
    bool pageHasBody() const { return m_pageHasBody; }
    int finishedPages() const { return m_finished; }
    bool sinkStarted() const { return m_sinkStarted; }

    // Starts the next page with its page header and the headers of the groups in `active`
    // that reprint. `closingGroup`: the next band is a group footer, so the reprinted headers
    // show the group it closes.
    void openPage(const std::vector<bool>& active, bool closingGroup);
    // Prints (part of) a band; true when the band is done, false when the page was finished
    // first and the band must continue on the next page.
    bool printBand(Job& job);
    // Prints the page footer and hands the page on.
    void finishPage();
    // After a failure: the page being made is dropped.
    void dropPage() { m_page.reset(); }

private:
    void printPageTopBand(Band& band);
    // Emits the fixed items (first portion only) and as much of the flows as fits in `avail`.
    // Returns the height used. `force` prints at least one row of each unfinished flow.
    double emitLayout(BandLayout& layout, double avail, double clip, bool force = false);
    void place(const Item& it, double x, double top, double bandHeight, double clipBottom);
    bool finishIfDone(Band& band, BandLayout& layout);
    // A group header about to print its first portion: the start of a group value.
    void noteGroupStart(const Job& job);
    bool fitsFirstRows(const BandLayout& layout, double avail) const;
    QString systemText(const SystemVariable& v) const;
    double left() const;

    Report& m_report;
    const Generator::Options& m_options;
    Document& m_document;
    BandLayouter& m_layouter;
    FieldValues& m_values;
    QDateTime m_printTime;

    std::unique_ptr<PageBuilder> m_page;
    int m_pageNo = 0;
    int m_finished = 0;
    double m_y = 0;
    double m_bottom = 0;
    bool m_pageHasBody = false;
    bool m_sinkStarted = false;
};

} // namespace valto::report
