#include "platform/report/TextIndex.h"

#include "platform/report/Page.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace valto::report {

namespace {

// Runs further apart than this read as separate words.
constexpr int kWordGapUnits = 25; // 0.25 mm

char32_t foldSlow(char32_t c)
{
    if (c > 0xFFFF)
        return c;
    QChar ch(static_cast<char16_t>(c));
    if (ch.isSpace())
        return U' ';
    if (ch.decompositionTag() != QChar::NoDecomposition) {
        const QString d = ch.decomposition();
        if (!d.isEmpty() && !d.at(0).isSurrogate())
            ch = d.at(0);
    }
    return ch.toCaseFolded().unicode();
}

// Latin scripts cover nearly every character of a report: folded once.
struct FoldTable {
    std::array<char32_t, 0x250> map{};
    FoldTable()
    {
        for (char32_t c = 0; c < map.size(); ++c)
            map[c] = foldSlow(c);
    }
};

const FoldTable& foldTable()
{
    static const FoldTable table;
    return table;
}

char32_t foldChar(char32_t c)
{
    const FoldTable& table = foldTable();
    return c < table.map.size() ? table.map[c] : foldSlow(c);
}

// Next code point of UTF-8 text; malformed bytes read as themselves.
char32_t decode(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char b = *p++;
    if (b < 0x80)
        return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = b & (0x3F >> extra);
    while (extra-- > 0 && p < end && (*p & 0xC0) == 0x80)
        c = (c << 6) | (*p++ & 0x3F);
    return c;
}

bool bit(const std::vector<std::uint64_t>& bits, size_t i) { return (bits[i / 64] >> (i % 64)) & 1u; }
void setBit(std::vector<std::uint64_t>& bits, size_t i) { bits[i / 64] |= std::uint64_t(1) << (i % 64); }

int middle(const TextRun& r) { return r.y + r.h / 2; }
int bottom(const TextRun& r) { return r.y + r.h; }
bool wordGap(const TextRun& prev, const TextRun& r) { return r.x - (prev.x + prev.w) > kWordGapUnits; }

} // namespace

std::u32string TextIndex::fold(const QString& text)
{
    std::u32string out;
    for (const char32_t c : text.toUcs4()) {
        const char32_t f = foldChar(c);
        if (f == U' ' && (out.empty() || out.back() == U' '))
            continue;
        out.push_back(f);
    }
    while (!out.empty() && out.back() == U' ')
        out.pop_back();
    return out;
}

void TextIndex::add(std::shared_ptr<const Page> page)
{
    Entry e;
    e.turnedFrom = static_cast<std::uint32_t>(m_turned.size());
    if (!readLines(page->runs())) {
        m_turned.resize(e.turnedFrom);
        e.order = readingOrder(*page);
    }
    e.turnedTo = static_cast<std::uint32_t>(m_turned.size());
    e.page = std::move(page);
    m_pages.push_back(std::move(e));
}

// True when the runs' lines, as a search reads them in the order printed (a line starts where
// a run's middle is past the bottom of the line's first run), are the lines of readingOrder():
// each line's top run (least top, first among equals) holds every run of the line by its
// middle, the next line's top run is past its bottom, and no run stands above a run of an
// earlier line, so that sorting by top keeps each line whole and in turn. Appends the lines
// not printed left to right to m_turned, sorted as readingOrder() sorts them.
bool TextIndex::readLines(const std::vector<TextRun>& runs)
{
    const size_t n = runs.size();
    if (n == 0)
        return true;
    if (n > 0xFFFF)
        return false;
    size_t first = 0;                // the line's first run as printed
    size_t top = 0;                  // the line's top run
    int maxMiddle = middle(runs[0]); // of the line's runs
    int maxY = runs[0].y;            // of the line's runs
    bool leftToRight = true;
    int aboveY = -1;      // greatest top of the lines before
    int aboveBottom = -1; // bottom of the previous line's top run
    const auto endLine = [&](size_t end) {
        if (middle(runs[top]) < aboveBottom || maxMiddle >= bottom(runs[top]))
            return false;
        aboveBottom = bottom(runs[top]);
        aboveY = std::max(aboveY, maxY);
        if (!leftToRight) {
            m_turned.push_back(static_cast<std::uint16_t>(first));
            m_turned.push_back(static_cast<std::uint16_t>(end - first));
            const size_t from = m_turned.size();
            for (size_t i = first; i < end; ++i)
                m_turned.push_back(static_cast<std::uint16_t>(i));
            // By left, then top, then as printed: the two stable sorts of readingOrder().
            std::sort(m_turned.begin() + static_cast<std::ptrdiff_t>(from), m_turned.end(), [&](auto a, auto b) {
                return std::tie(runs[a].x, runs[a].y, a) < std::tie(runs[b].x, runs[b].y, b);
            });
        }
        return true;
    };
    for (size_t i = 1; i < n; ++i) {
        const TextRun& r = runs[i];
        const int m = middle(r);
        if (m >= bottom(runs[first])) {
            if (!endLine(i) || r.y < aboveY)
                return false;
            first = top = i;
            maxMiddle = m;
            maxY = r.y;
            leftToRight = true;
            continue;
        }
        if (r.y < aboveY)
            return false;
        if (r.y < runs[top].y)
            top = i;
        maxMiddle = std::max(maxMiddle, m);
        maxY = std::max(maxY, int(r.y));
        const TextRun& prev = runs[i - 1];
        if (r.x < prev.x || (r.x == prev.x && r.y < prev.y))
            leftToRight = false;
    }
    return endLine(n);
}

std::unique_ptr<const TextIndex::Order> TextIndex::readingOrder(const Page& page)
{
    auto e = std::make_unique<Order>();
    const std::vector<TextRun>& runs = page.runs();
    const size_t n = runs.size();
    // Reading order: lines from the top, a run joining the line whose first run it overlaps
    // by its middle; each line left to right.
    std::vector<std::uint16_t> byTop(n);
    for (size_t i = 0; i < n; ++i)
        byTop[i] = static_cast<std::uint16_t>(i);
    const auto above = [&](auto a, auto b) { return runs[a].y < runs[b].y; };
    if (!std::is_sorted(byTop.begin(), byTop.end(), above))
        std::stable_sort(byTop.begin(), byTop.end(), above);
    std::vector<std::uint16_t> order;
    order.reserve(n);
    std::vector<size_t> lineStarts;
    int lineBottom = -1;
    for (const std::uint16_t i : byTop) {
        if (middle(runs[i]) >= lineBottom) {
            lineStarts.push_back(order.size());
            lineBottom = bottom(runs[i]);
        }
        order.push_back(i);
    }
    lineStarts.push_back(n);
    const size_t words = (n + 63) / 64;
    e->lineStart.assign(words, 0);
    e->spaceBefore.assign(words, 0);
    for (size_t l = 0; l + 1 < lineStarts.size(); ++l) {
        const auto from = order.begin() + static_cast<std::ptrdiff_t>(lineStarts[l]);
        const auto to = order.begin() + static_cast<std::ptrdiff_t>(lineStarts[l + 1]);
        const auto leftOf = [&](auto a, auto b) { return runs[a].x < runs[b].x; };
        if (!std::is_sorted(from, to, leftOf))
            std::stable_sort(from, to, leftOf);
        setBit(e->lineStart, lineStarts[l]);
        for (size_t k = lineStarts[l] + 1; k < lineStarts[l + 1]; ++k) {
            if (wordGap(runs[order[k - 1]], runs[order[k]]))
                setBit(e->spaceBefore, k);
        }
    }
    for (const std::uint16_t i : order) {
        if (!e->spans.empty() && e->spans.back().first + e->spans.back().count == i && e->spans.back().count < 0xFFFF)
            ++e->spans.back().count;
        else
            e->spans.push_back(Span{i, 1});
    }
    e->spans.shrink_to_fit();
    return e;
}

std::size_t TextIndex::memoryUsage() const
{
    std::size_t total = m_pages.capacity() * sizeof(Entry) + m_turned.capacity() * sizeof(std::uint16_t);
    for (const Entry& e : m_pages) {
        if (e.order)
            total += sizeof(Order) + e.order->spans.capacity() * sizeof(Span)
                + (e.order->lineStart.capacity() + e.order->spaceBefore.capacity()) * sizeof(std::uint64_t);
    }
    return total;
}

std::vector<TextHit> TextIndex::find(const QString& text, int fromPage, int toPage) const
{
    std::vector<TextHit> hits;
    const std::u32string needle = fold(text);
    if (needle.empty())
        return hits;
    // Knuth-Morris-Pratt: a line is read once, across its runs, without going back.
    std::vector<int> fail(needle.size(), 0);
    for (size_t i = 1, k = 0; i < needle.size(); ++i) {
        while (k > 0 && needle[i] != needle[k])
            k = static_cast<size_t>(fail[k - 1]);
        if (needle[i] == needle[k])
            ++k;
        fail[i] = static_cast<int>(k);
    }
    const int last = toPage < 0 ? pageCount() : std::min(toPage, pageCount());
    for (int p = std::max(0, fromPage); p < last; ++p)
        findOnPage(m_pages[static_cast<size_t>(p)], p, needle, fail, hits);
    return hits;
}

namespace {

// Knuth-Morris-Pratt over one line's folded text, fed a character at a time across the line's
// runs; each hit is recorded with the boxes of the runs it covers.
class LineMatcher {
public:
    LineMatcher(const std::vector<TextRun>& runs, int pageIndex, const std::u32string& needle,
                const std::vector<int>& fail, std::vector<TextHit>& out)
        : m_runs(runs), m_pageIndex(pageIndex), m_needle(needle), m_fail(fail), m_out(out)
    {
    }

    void startLine()
    {
        m_line.clear();
        m_pos = 0;
        m_k = 0;
        m_previous = U' ';
    }
    void startRun(std::uint16_t run) { m_line.push_back(LineRun{run, m_pos}); }
    bool matching() const { return m_k > 0; }
    // A run of plain characters known to hold no hit, passed over whole.
    void skip(long length, char32_t last)
    {
        m_pos += length;
        m_previous = last;
    }

    void feed(char32_t c)
    {
        if (c == U' ' && m_previous == U' ')
            return;
        m_previous = c;
        ++m_pos;
        while (m_k > 0 && c != m_needle[m_k])
            m_k = static_cast<size_t>(m_fail[m_k - 1]);
        if (c == m_needle[m_k])
            ++m_k;
        if (m_k < m_needle.size())
            return;
        m_k = static_cast<size_t>(m_fail[m_k - 1]);
        record(m_pos - static_cast<long>(m_needle.size()));
    }

private:
    void record(long start)
    {
        TextHit hit{m_pageIndex, {}};
        for (size_t r = 0; r < m_line.size(); ++r) {
            const long runEnd = r + 1 < m_line.size() ? m_line[r + 1].start : m_pos;
            if (runEnd > m_line[r].start && runEnd > start && m_line[r].start < m_pos)
                hit.boxes.push_back(Page::rectMm(m_runs[m_line[r].run]));
        }
        m_out.push_back(std::move(hit));
    }

    // Where each run of the current line begins in the line's folded text.
    struct LineRun {
        std::uint16_t run;
        long start;
    };
    const std::vector<TextRun>& m_runs;
    const int m_pageIndex;
    const std::u32string& m_needle;
    const std::vector<int>& m_fail;
    std::vector<TextHit>& m_out;
    std::vector<LineRun> m_line;
    long m_pos = 0;
    size_t m_k = 0;
    char32_t m_previous = U' ';
};

// Most runs are short ASCII words that hold no hit: a plain scan proves that for a run
// without blanks (they fold together) or other characters, when no match is under way, and
// the run is passed over whole.
class PlainRunFilter {
public:
    explicit PlainRunFilter(const std::u32string& needle) : m_needle(needle)
    {
        for (size_t b = 0; b < 256; ++b)
            m_special[b] = b >= 0x80 || m_table.map[b] == U' ';
    }

    bool holdsNoHit(const unsigned char* p, const unsigned char* end) const
    {
        for (const unsigned char* q = p; q < end; ++q) {
            if (m_special[*q])
                return false;
            if (m_table.map[*q] != m_needle[0])
                continue;
            size_t j = 1;
            const unsigned char* r = q + 1;
            while (j < m_needle.size() && r < end && m_table.map[*r] == m_needle[j])
                ++j, ++r;
            if (j == m_needle.size() || r == end)
                return false; // a hit, or one that may go on into the next run
        }
        return true;
    }
    char32_t folded(unsigned char c) const { return m_table.map[c]; }

private:
    const FoldTable& m_table = foldTable();
    const std::u32string& m_needle;
    std::array<bool, 256> m_special{};
};

// A run in reading order, with whether it begins a line or stands apart from the run before.
struct ReadStep {
    std::uint16_t run;
    bool lineStart;
    bool spaceBefore;
};

} // namespace

// The runs of one page in reading order, one at a time.
class TextIndex::ReadingWalk {
public:
    ReadingWalk(const TextIndex& index, const Entry& e)
        : m_runs(e.page->runs())
        , m_order(e.order.get())
        , m_span(m_order ? m_order->spans.data() : nullptr)
        , m_turned(index.m_turned.data() + e.turnedFrom)
        , m_turnedEnd(index.m_turned.data() + e.turnedTo)
    {
    }

    // `at`: the run's place in reading order.
    ReadStep next(size_t at)
    {
        if (m_order) {
            if (m_inSpan == m_span->count) {
                ++m_span;
                m_inSpan = 0;
            }
            return {static_cast<std::uint16_t>(m_span->first + m_inSpan++), bit(m_order->lineStart, at),
                    bit(m_order->spaceBefore, at)};
        }
        return nextPrinted();
    }

private:
    // Printed line by line (see readLines()): a line starts where a run's middle is past the
    // bottom of the line's first run; a turned line is read in its sorted order.
    ReadStep nextPrinted()
    {
        if (m_sortedLeft > 0) {
            --m_sortedLeft;
            ++m_sorted;
            return {*m_sorted, false, wordGap(m_runs[m_sorted[-1]], m_runs[*m_sorted])};
        }
        const std::uint16_t i = m_printed++;
        if (middle(m_runs[i]) < m_lineBottom)
            return {i, false, wordGap(m_runs[i - 1], m_runs[i])};
        m_lineBottom = bottom(m_runs[i]);
        if (m_turned < m_turnedEnd && m_turned[0] == i) {
            const std::uint16_t count = m_turned[1];
            m_sorted = m_turned + 2;
            m_sortedLeft = count - 1;
            m_turned = m_sorted + count;
            m_printed = i + count;
            return {*m_sorted, true, false};
        }
        return {i, true, false};
    }

    const std::vector<TextRun>& m_runs;
    const Order* const m_order;
    const Span* m_span;
    std::uint16_t m_inSpan = 0;
    const std::uint16_t* m_turned;
    const std::uint16_t* const m_turnedEnd;
    const std::uint16_t* m_sorted = nullptr; // the rest of a turned line
    std::uint16_t m_sortedLeft = 0;
    std::uint16_t m_printed = 0; // the next run as printed, outside turned lines
    int m_lineBottom = -1;
};

void TextIndex::findOnPage(const Entry& e, int pageIndex, const std::u32string& needle, const std::vector<int>& fail,
                           std::vector<TextHit>& out) const
{
    const Page& page = *e.page;
    const std::vector<TextRun>& runs = page.runs();
    LineMatcher matcher(runs, pageIndex, needle, fail, out);
    const PlainRunFilter plain(needle);
    ReadingWalk walk(*this, e);
    for (size_t at = 0; at < runs.size(); ++at) {
        const ReadStep step = walk.next(at);
        if (step.lineStart)
            matcher.startLine();
        else if (step.spaceBefore)
            matcher.feed(U' ');
        const TextRun& run = runs[step.run];
        matcher.startRun(step.run);
        const auto* p = reinterpret_cast<const unsigned char*>(page.utf8(run));
        const unsigned char* end = p + run.length;
        if (!matcher.matching() && run.length > 0 && plain.holdsNoHit(p, end)) {
            matcher.skip(run.length, plain.folded(end[-1]));
            continue;
        }
        while (p < end)
            matcher.feed(foldChar(decode(p, end)));
    }
}

int TextSearch::update()
{
    const int pages = m_index.pageCount();
    if (pages <= m_searched)
        return 0;
    std::vector<TextHit> found = m_index.find(m_text, m_searched, pages);
    m_searched = pages;
    m_hits.insert(m_hits.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return static_cast<int>(found.size());
}

} // namespace valto::report
