// Whole-process measurements of the report engine on the shipping-mapping page shape.
//
//   report_bench cache N      pages/s into the page cache, bytes per cached page
//   report_bench pdf N FILE   pages/s to a PDF file, bytes per PDF page
//   report_bench first N      time until the first page is available to a viewer
//
// Each prints key=value pairs; peak_rss_kb is the process's peak resident memory.
#include "ShippingShape.h"

#include "platform/report/Generator.h"
#include "platform/report/PdfDevice.h"

#include "../Usage.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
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

} // namespace

const char kUsage[] = "usage: report_bench cache|pdf|first PAGES [OUT.pdf]\n"
                      "  produces a shipping-shaped report of PAGES pages into the page cache, a PDF file\n"
                      "  (default report_bench.pdf) or up to its first page, and prints the timings\n";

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

    ShippingShape shape(target);
    QElapsedTimer t;
    if (mode == "cache") {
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
    } else if (mode == "pdf") {
        const QString out = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("report_bench.pdf");
        t.start();
        const int pages = PdfDevice::print(shape.report, out, fixedClock);
        const double s = t.nsecsElapsed() / 1e9;
        std::printf("mode=pdf pages=%d seconds=%.3f pages_per_s=%.0f bytes_per_page=%.0f peak_rss_kb=%ld\n", pages, s,
                    pages / s, double(QFileInfo(out).size()) / pages, peakRssKb());
    } else if (mode == "first") {
        t.start();
        Generator::Options o;
        o.clock = fixedClock;
        Generator g(shape.report, o);
        g.nextPage();
        const double s = t.nsecsElapsed() / 1e9;
        std::printf("mode=first pages=%d first_page_ms=%.1f\n", g.pageCount(), s * 1000);
    } else {
        std::fprintf(stderr, "unknown mode %s\n", mode.constData());
        return 2;
    }
    return 0;
}
