/*
 * Report is complete here, as m_child's unique_ptr needs to create and delete it.
 */
#include "platform/report/Element.h"

#include "platform/report/Report.h"

namespace valto::report {

SubReport::SubReport(const Box& b) : Element(b), m_child(std::make_unique<Report>()) {}

SubReport::~SubReport() = default;

} // namespace valto::report
