// Whole-process measurements of the report engine on the shipping-mapping page shape.
//
//   report_bench cache N      pages/s into the page cache, bytes per cached page
//   report_bench pdf N FILE   pages/s to a PDF file, bytes per PDF page
//   report_bench bare N FILE  pages/s of a bare writer on the same pages: the engine's own
//                             objects (content streams, font subsets), made once beforehand,
//                             only deflated at the engine's level and written with a buffer
//   report_bench first N      time until the first page is available to a viewer
//   report_bench search N [ROUNDS]
//                             the text index beside the page cache, in one run: cache time and
//                             bytes without and with the index (ROUNDS alternated rounds, default
//                             7, medians), then search times
//
// Each prints key=value pairs; peak_rss_kb is the process's peak resident memory.
#include "BareWriter.h"
#include "ShippingShape.h"

#include "platform/report/Generator.h"
#include "platform/report/PdfDevice.h"
#include "platform/report/PdfWriter.h"

#include "../CpuTime.h"
#include "../Usage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>
#include <sys/resource.h>

using namespace valto::report;

namespace {

long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

QDateTime fixedClock() { return QDateTime(QDate(2024, 3, 5), QTime(8, 30)); }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// rssBefore: the peak before the report was defined.
void measureCache(ShippingShape& shape, long rssBefore)
{
    QElapsedTimer t;
    Generator::Options o;
    o.clock = fixedClock;
    t.start();
    Generator g(shape.report, o);
    g.run();
    const double s = t.nsecsElapsed() / 1e9;
    const auto doc = g.document();
    std::printf("mode=cache pages=%d seconds=%.3f pages_per_s=%.0f cache_bytes_per_page=%.0f peak_rss_kb=%ld rss_growth_kb_per_page=%.1f\n",
                g.pageCount(), s, g.pageCount() / s, double(doc->memoryUsage()) / g.pageCount(), peakRssKb(),
                double(peakRssKb() - rssBefore) / g.pageCount());
}

void measurePdf(ShippingShape& shape, const QString& out)
{
    QElapsedTimer t;
    t.start();
    const int pages = PdfDevice::print(shape.report, out, fixedClock);
    const double s = t.nsecsElapsed() / 1e9;
    std::printf("mode=pdf pages=%d seconds=%.3f pages_per_s=%.0f bytes_per_page=%.0f peak_rss_kb=%ld\n", pages, s,
                pages / s, double(QFileInfo(out).size()) / pages, peakRssKb());
}

// The engine writes the report once with its content streams left plain; those objects,
// fonts subset and all, are the bare writer's input. The median of three rounds is taken:
// one write of a short report lasts a few milliseconds.
void measureBare(ShippingShape& shape, const QString& out)
{
    const QString plain = out + QStringLiteral(".plain");
    shape.report.pdf().compress = false;
    const int pages = PdfDevice::print(shape.report, plain, fixedClock);
    QFile in(plain);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + plain.toStdString());
    const bare::Pdf pdf = bare::read(in.readAll());
    in.remove();
    std::vector<double> seconds;
    long long bytes = 0;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        bytes = bare::write(pdf, PdfWriter::kDeflateLevel, out);
        seconds.push_back(t.nsecsElapsed() / 1e9);
    }
    const double s = median(seconds);
    std::printf("mode=bare pages=%d objects=%zu seconds=%.4f pages_per_s=%.0f bytes_per_page=%.0f\n", pages,
                pdf.objects.size(), s, pages / s, double(bytes) / pages);
}

void measureFirstPage(ShippingShape& shape)
{
    QElapsedTimer t;
    t.start();
    Generator::Options o;
    o.clock = fixedClock;
    Generator g(shape.report, o);
    g.nextPage();
    const double s = t.nsecsElapsed() / 1e9;
    std::printf("mode=first pages=%d first_page_ms=%.1f\n", g.pageCount(), s * 1000);
}

struct Pass {
    std::shared_ptr<Document> doc;
    double wall = 0, cpu = 0;
};

Pass produce(ShippingShape& shape, bool index)
{
    Generator::Options o;
    o.clock = fixedClock;
    o.indexText = index;
    QElapsedTimer pass;
    const double cpu0 = valto::bench::cpuSeconds();
    pass.start();
    Generator g(shape.report, o);
    g.run();
    return Pass{g.document(), pass.nsecsElapsed() / 1e9, valto::bench::cpuSeconds() - cpu0};
}

// The cache with and without the index, alternated over several rounds (plain first in even
// rounds, indexed first in odd ones) so that neither side profits from a warm start or a quiet
// moment of a shared machine alone; each side's median is compared. Returns the cache's bytes.
double compareIndexCost(ShippingShape& shape, int rounds)
{
    produce(shape, false); // warm-up: fonts, metrics and the allocator, not counted
    std::vector<double> plainWall, plainCpu, indexWall, indexCpu, addOnly, roundPct;
    double cacheBytes = 0;
    int pages = 0;
    for (int r = 0; r < rounds; ++r) {
        double wall[2] = {0, 0};
        for (const bool index : r % 2 ? std::array{true, false} : std::array{false, true}) {
            Pass p = produce(shape, index);
            wall[index] = p.wall;
            (index ? indexWall : plainWall).push_back(p.wall);
            (index ? indexCpu : plainCpu).push_back(p.cpu);
            if (index)
                continue;
            // The index's own work, apart: the same pages added to an index of their own.
            cacheBytes = double(p.doc->memoryUsage());
            pages = p.doc->pageCount();
            TextIndex alone;
            const double cpu0 = valto::bench::cpuSeconds();
            for (int i = 0; i < pages; ++i)
                alone.add(p.doc->page(i));
            addOnly.push_back(valto::bench::cpuSeconds() - cpu0);
        }
        roundPct.push_back(100 * (wall[1] - wall[0]) / wall[0]);
    }
    const double plainS = median(plainWall), indexS = median(indexWall);
    const double plainCpuS = median(plainCpu), indexCpuS = median(indexCpu), addS = median(addOnly);
    QByteArray perRound;
    for (const double& pct : roundPct)
        perRound += QByteArray::number(pct, 'f', 1) + (&pct == &roundPct.back() ? "" : ",");
    // time_added_pct compares the medians of each side; paired_added_pct is the median of the
    // rounds' own figures, each taken from two runs back to back (the steadier on a busy machine).
    std::printf("mode=search pages=%d rounds=%d cache_seconds=%.3f indexed_seconds=%.3f time_added_pct=%.1f "
                "paired_added_pct=%.1f cpu_added_pct=%.1f add_only_seconds=%.3f add_only_pct=%.1f "
                "round_added_pct=%s\n",
                pages, rounds, plainS, indexS, 100 * (indexS - plainS) / plainS, median(roundPct),
                100 * (indexCpuS - plainCpuS) / plainCpuS, addS, 100 * addS / plainCpuS, perRound.constData());
    return cacheBytes;
}

void measureSearch(ShippingShape& shape, int rounds)
{
    const double cacheBytes = compareIndexCost(shape, rounds);
    // One more indexed production, made with no other document alive, to search in.
    const std::shared_ptr<Document> indexed = produce(shape, true).doc;
    const double indexBytes = double(indexed->textIndex().memoryUsage());
    std::printf("mode=search pages=%d cache_bytes=%.0f index_bytes=%.0f memory_added_pct=%.2f\n",
                indexed->pageCount(), cacheBytes, indexBytes, 100 * indexBytes / cacheBytes);
    // What people type: a side, a date, part of a caption, something absent.
    for (const char* typed : {"1234A", "20/03/2024", "classifica", "zz9"}) {
        std::vector<double> ms;
        size_t hits = 0;
        for (int i = 0; i < 7; ++i) {
            QElapsedTimer one;
            one.start();
            hits = indexed->textIndex().find(QString::fromUtf8(typed)).size();
            ms.push_back(one.nsecsElapsed() / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        std::printf("mode=search text=\"%s\" hits=%zu median_ms=%.1f max_ms=%.1f\n", typed, hits, ms[ms.size() / 2],
                    ms.back());
    }
}

} // namespace

const char kUsage[] = "usage: report_bench cache|pdf|bare|first|search PAGES [OUT.pdf|ROUNDS]\n"
                      "  produces a shipping-shaped report of PAGES pages into the page cache, a PDF file\n"
                      "  (default report_bench.pdf) or up to its first page, and prints the timings; bare\n"
                      "  writes the same PDF's objects, made beforehand, with no engine in the timing; search\n"
                      "  measures the text index beside the page cache (ROUNDS alternated rounds, default 7)\n"
                      "  and a search over it\n";

int main(int argc, char** argv)
{
    if (valto::bench::answeredHelp(argc, argv, kUsage))
        return 0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QByteArray mode = argv[1];
    const int target = std::atoi(argv[2]);
    const long rssBefore = peakRssKb();

    const QString out = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("report_bench.pdf");

    ShippingShape shape(target);
    if (mode == "cache")
        measureCache(shape, rssBefore);
    else if (mode == "pdf")
        measurePdf(shape, out);
    else if (mode == "bare")
        measureBare(shape, out);
    else if (mode == "first")
        measureFirstPage(shape);
    else if (mode == "search")
        measureSearch(shape, argc > 3 ? std::max(1, std::atoi(argv[3])) : 7);
    else {
        std::fprintf(stderr, "unknown mode %s\n", mode.constData());
        return 2;
    }
    return 0;
}
