#pragma once

#include <QRectF>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace valto::report {

class Page;
class Resources;
struct TextRun;

// A place where the searched text stands: its page and one box per text run it covers (a hit
// may run over several runs of one line, "Data Abate:" and "20/03/2024").
struct TextHit {
    int page = 0;              // 0-based page index
    std::vector<QRectF> boxes; // millimetres, left to right
};

// What the pages say, line by line, for finding text in a long report. Built as pages are
// made: each page is added once, its runs put in reading order; the page's own text pool is
// shared, not copied, so the index stays small beside the page cache.
//
// Matching ignores case and accents and treats any run of blanks as one space; runs of one
// line are read as one text, joined by a space where the runs stand apart.
//
// Bands print top-down and a row left to right, so a page's runs nearly always come line by
// line already: add() then only proves it, in one pass, and keeps the few lines printed out of
// left-to-right order; a search reads the lines and word gaps from the runs' boxes. A page it
// cannot prove is sorted into reading order when added.
class TextIndex {
public:
    void add(std::shared_ptr<const Page> page);
    int pageCount() const { return static_cast<int>(m_pages.size()); }
    // Hits on pages [fromPage, toPage) in page order, then reading order; toPage < 0: to the end.
    std::vector<TextHit> find(const QString& text, int fromPage = 0, int toPage = -1) const;
    // Heap bytes of the index itself; the pages it refers to are the page cache's.
    std::size_t memoryUsage() const;

    // The form both sides of a comparison take: lower case, no accents, one space per blank run.
    static std::u32string fold(const QString& text);

private:
    struct Span {
        std::uint16_t first; // run index
        std::uint16_t count;
    };
    // A page add() could not prove printed line by line: its reading order, with where lines
    // start and words part.
    struct Order {
        std::vector<Span> spans;                // runs in reading order, as ascending spans
        std::vector<std::uint64_t> lineStart;   // bit per position in reading order
        std::vector<std::uint64_t> spaceBefore; // bit per position: a gap to the previous run
    };
    struct Entry {
        std::shared_ptr<const Page> page;
        // Null: the runs stand line by line, each line starting where a run's middle is past
        // the bottom of the line's first run; the lines printed out of left-to-right order are
        // m_turned[turnedFrom, turnedTo), each as its first run, run count and runs in order.
        std::unique_ptr<const Order> order;
        std::uint32_t turnedFrom = 0;
        std::uint32_t turnedTo = 0;
    };
    class ReadingWalk;
    bool readLines(const std::vector<TextRun>& runs);
    static std::unique_ptr<const Order> readingOrder(const Page& page);
    void findOnPage(const Entry& e, int pageIndex, const std::u32string& needle, const std::vector<int>& fail,
                    std::vector<TextHit>& out) const;

    std::vector<Entry> m_pages;
    std::vector<std::uint16_t> m_turned; // every page's turned lines, see Entry
};

// A search that follows a document while its pages are still being made: each update() looks
// at the pages added since the last one, so hits on later pages join the list in order.
class TextSearch {
public:
    TextSearch(const TextIndex& index, const QString& text) : m_index(index), m_text(text) {}
    // Searches the pages indexed since the last call; returns the number of new hits.
    int update();
    const std::vector<TextHit>& hits() const { return m_hits; }
    const QString& text() const { return m_text; }

private:
    const TextIndex& m_index;
    QString m_text;
    int m_searched = 0;
    std::vector<TextHit> m_hits;
};

} // namespace valto::report
