#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace valto::report {

class Report;

// Pages to print by their number (1-based, inclusive); 0 leaves that end open.
struct PageRange {
    int from = 0;
    int to = 0;
    bool isAll() const { return from <= 0 && to <= 0; }
    bool contains(int page) const { return (from <= 0 || page >= from) && (to <= 0 || page <= to); }
};

// Writes a report to a PDF file: fonts embedded as subsets, no encryption, the report's own
// compression setting. The file is written under a temporary name beside the target and
// renamed only when complete, so a failure never leaves a half file under the target name.
// Errors of generation leave print() unchanged; errors of the file are valto::Exception.
// Pages are streamed to the file as they are made; memory stays flat for any length.
class PdfDevice {
public:
    // Produces the report (running its events) and writes the pages of `range` to `fileName`.
    // Returns the number of pages written; a range that holds no page of the report is refused
    // and leaves no file. `afterPage` is called after each page made (Generator::Options).
    static int print(Report& report, const QString& fileName, std::function<QDateTime()> clock = {},
                     PageRange range = {}, std::function<void(int page)> afterPage = {});
};

} // namespace valto::report
