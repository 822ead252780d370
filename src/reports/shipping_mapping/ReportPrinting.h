#pragma once

class QWidget;

namespace valto::report { class Report; }

namespace valto::shipping_mapping {

// Sends a report to the printer: the print dialog first (when the report asks for it; it
// offers printing to a file), then the pages chosen there. Produces the report, running its
// events. Returns the number of pages printed; 0 when the user cancelled the dialog.
int printReport(valto::report::Report& report, QWidget* dialogParent);

} // namespace valto::shipping_mapping
