#pragma once

class QWidget;

namespace valto::module {

// Creates the outbound shipping mapping window (form F_RMapeamentoExpedicaoSaida) with its
// creation handlers run. The caller hands it to the application object.
QWidget* createShippingMappingWindow();

} // namespace valto::module
