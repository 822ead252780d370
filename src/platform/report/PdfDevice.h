#pragma once

#include <QString>

namespace valto::report {

class Report;

// Writes a report to a PDF file: fonts embedded as subsets, no encryption, the report's own
// compression setting. The file is written under a temporary name beside the target and
// renamed only when complete, so a failure never leaves a half file under the target name.
// Errors (generation, disk) are thrown as valto::Exception after the temporary is removed.
class PdfDevice {
public:
    // Produces the report (running its events) and writes `fileName`. Returns the page count.
    static int print(Report& report, const QString& fileName);
};

} // namespace valto::report
