/*
 * Hides the concrete report form behind a plain QWidget pointer, so callers need not include its
 * header.
 */
#include "module/ReportWindow.h"

#include "reports/shipping_mapping/U_RMapeamentoExpedicaoSaida.h"

namespace valto::module {

QWidget* createShippingMappingWindow()
{
    using valto::shipping_mapping::TF_RMapeamentoExpedicaoSaida;
    return valto::framework::TF_Print_Form5::create<TF_RMapeamentoExpedicaoSaida>();
}

} // namespace valto::module
