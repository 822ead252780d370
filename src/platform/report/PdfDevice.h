#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace valto::report {

class Report;

// Writes a report to a PDF file: fonts embedded as subsets, no encryption, the report's own
// compression setting. The file is written under a temporary name beside the target and
// renamed only when complete, so a failure never leaves a half file under the target name.
// Errors of generation leave print() unchanged; errors of the file are valto::Exception.
// Pages are streamed to the file as they are made; memory stays flat for any length.
class PdfDevice {
public:
    // Produces the report (running its events) and writes `fileName`. Returns the page count.
    static int print(Report& report, const QString& fileName, std::function<QDateTime()> clock = {});
};

} // namespace valto::report
