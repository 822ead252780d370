#pragma once

#include "platform/report/Report.h"

#include <QString>

namespace valto::report {
class Image;
class Label;
class Pipeline;
class SubReport;
} // namespace valto::report

namespace valto::shipping_mapping {

// Left edges of the 17 sequence columns (mm); the third starts 12.7 after the second.
inline constexpr double kSequenceColumns[17] = {0,     10.16,  22.86,  33.02,  43.18,  53.34,
                                                63.5,  73.66,  83.82,  93.98,  104.14, 114.3,
                                                124.46, 134.62, 144.78, 154.94, 165.1};
// The narrowest step between two columns, and the widest a sequence may print: an entry wider
// than that is drawn smaller (down to 5 points), so it never runs into the entry on its left.
inline constexpr double kSequencePitch = 10.16;
inline constexpr double kSequenceGap = 0.4;
inline constexpr double kSequenceMaxWidth = kSequencePitch - kSequenceGap;
inline constexpr double kSequenceMinPoints = 5;

// Default brand printed at the left of every page footer; a site may set its own.
QString defaultFooterBrand();
// The brand of a deployment: key footer_brand of group [report] in its settings INI; the
// default when the file or the key is missing or empty.
QString footerBrandSetting(const QString& iniPath);
// The site's choice of preview aids ([report] outline, text_search); both stay off without it.
void applyPreviewSettings(valto::report::Report& report, const QString& iniPath);

// The shipping mapping report built on the engine: page settings, bands, groups and
// elements. It knows no window and no query: the master pipeline drives it and its groups,
// the detail pipeline feeds the sequence list of each detail band.
// The window binds the events (report start, classification header, after detail).
class ReportLayout {
public:
    ReportLayout(valto::report::Pipeline& master, valto::report::Pipeline& detail,
                 const QString& footerBrand = defaultFooterBrand());
    ReportLayout(const ReportLayout&) = delete;
    ReportLayout& operator=(const ReportLayout&) = delete;

    valto::report::Report ppRelatorio;

    valto::report::Image* ppImage1 = nullptr;
    valto::report::Label* ppLabel20 = nullptr;  // line caption
    valto::report::Label* ppLabel24 = nullptr;  // date caption
    valto::report::Label* ppLblTotalClassificacao = nullptr;
    valto::report::Label* brandLabel = nullptr;

    // Groups in nesting order: line, shipping day, slaughter date, warehouse, reference,
    // classification, origin SIF.
    valto::report::Group* ppGroup1 = nullptr;
    valto::report::Group* ppGroup3 = nullptr;
    valto::report::Group* ppGroup2 = nullptr;
    valto::report::Group* ppGroup6 = nullptr;
    valto::report::Group* ppGroup4 = nullptr;
    valto::report::Group* ppGroup5 = nullptr;
    valto::report::Group* ppGroup7 = nullptr;

    valto::report::Band* ppGroupHeaderBand5 = nullptr;
    valto::report::Band* ppGroupHeaderBand6 = nullptr;
    valto::report::Band* ppGroupFooterBand6 = nullptr;
    valto::report::Band* ppGroupHeaderBand7 = nullptr;
    valto::report::Band* ppGroupFooterBand7 = nullptr;
    valto::report::Band* ppDetailBand1 = nullptr;
    valto::report::SubReport* ppSubReport1 = nullptr;

    // The pipelines the next production reads: the master rows and the current row's list.
    void setPipelines(valto::report::Pipeline& master, valto::report::Pipeline& detail);

    // The two optional group band pairs.
    void setWarehouseBandsVisible(bool on);
    void setOriginSifBandsVisible(bool on);
    // Whether the current master row's detail band prints its list.
    void setListShown(bool on);

private:
    void setUpPage(valto::report::Pipeline& master);
    void buildPageHeader();
    void buildGroups();
    void buildDetail(valto::report::Pipeline& detail);
    void buildSummary();
    void buildPageFooter(const QString& footerBrand);
};

} // namespace valto::shipping_mapping
