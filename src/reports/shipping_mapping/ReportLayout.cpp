/*
 * Builds the whole report definition in the constructor: page and output settings first, then the
 * page header, groups, detail list, summary and page footer. The master pipeline is bound to the
 * outer report and the detail pipeline to the report nested in the detail band; setPipelines
 * replaces both later. Elements that change after construction stay reachable through member
 * pointers into ppRelatorio, which the visibility setters use. Positions and sizes are in
 * millimetres, measured inside the page margins. The free functions read the site's brand and
 * preview choices from its settings INI.
 */
#include "reports/shipping_mapping/ReportLayout.h"

#include "platform/db/DeploymentSettings.h"
#include "platform/report/Element.h"
#include "platform/report/Pipeline.h"

#include <QFileInfo>

#include <iterator>

namespace valto::shipping_mapping {

using namespace valto::report;

namespace {

// 210 - 2 x 12.7 = 184.6, so this must change together with the paper size and margins in
// setUpPage.
constexpr double kWidth = 184.6; // printable width of A4 with 12.7 mm margins
// Height of a detail band that prints its list; setListShown goes back to it after a row without
// one.
constexpr double kDetailHeight = 5.027;
const QColor kSilver(192, 192, 192);

FontSpec regular(double pt) { return FontSpec::arial(pt); }
FontSpec italic(double pt) { return FontSpec::arial(pt).withItalic(); }
FontSpec boldItalic(double pt) { return FontSpec::arial(pt).withBold().withItalic(); }
FontSpec bold(double pt) { return FontSpec::arial(pt).withBold(); }

// Silver filled, outlined in white; `fill` stretches it to the band's height.
void silverBar(Band& band, double height, bool fill)
{
    // Without `fill` the bar keeps `height` even where the band is taller, as in the warehouse
    // footer.
    band.shape({0, 0, kWidth, height}, kSilver, Qt::white).setParentHeight(fill);
}

// A caption right-aligned so that it ends at `right`.
Label& endingAt(Band& band, const QString& text, double left, double right, double top, const FontSpec& font)
{
    // The box width comes from the two edges: left 90 and right 145.786 give 55.786 mm, which ends
    // 1.587 mm before a total placed at 147.373.
    return band.label(text, {left, top, right - left, 0}, font, Align::Right);
}

} // namespace

QString defaultFooterBrand()
{
    return QStringLiteral("TERVINCO Software");
}

QString footerBrandSetting(const QString& iniPath)
{
    // The file is loaded only when it exists; an empty path or a missing file gives the default
    // straight away.
    if (iniPath.isEmpty() || !QFileInfo::exists(iniPath))
        return defaultFooterBrand();
    const QString brand = valto::db::DeploymentSettings::load(iniPath).footerBrand;
    // An empty brand counts as not set, so a site cannot blank the footer this way.
    return brand.isEmpty() ? defaultFooterBrand() : brand;
}

void applyPreviewSettings(Report& report, const QString& iniPath)
{
    // Returning here leaves the preview flags as they stand. A ReportLayout has already turned
    // outline and text search off in setUpPage, so this function has to run after the layout is
    // built, or its choices would be overwritten.
    if (iniPath.isEmpty() || !QFileInfo::exists(iniPath))
        return;
    const valto::db::DeploymentSettings settings = valto::db::DeploymentSettings::load(iniPath);
    report.preview().outline = settings.reportOutline;
    report.preview().textSearch = settings.reportTextSearch;
}

ReportLayout::ReportLayout(Pipeline& master, Pipeline& detail, const QString& footerBrand)
{
    // The builders create the groups and the sub-report that the public setters dereference
    // without a null check, so each of them has to run before the constructor returns.
    setUpPage(master);
    buildPageHeader();
    buildGroups();
    buildDetail(detail);
    buildSummary();
    buildPageFooter(footerBrand);
}

void ReportLayout::setPipelines(Pipeline& master, Pipeline& detail)
{
    // Both pipelines are replaced in one call because the list belongs to the current master row.
    // The report is given their addresses, so the caller keeps ownership and has to keep them
    // alive while the report reads them.
    ppRelatorio.setPipeline(&master);
    ppSubReport1->report().setPipeline(&detail);
}

void ReportLayout::setUpPage(Pipeline& master)
{
    Report& r = ppRelatorio;
    r.setName(QStringLiteral("ppRelatorio"));
    r.setPipeline(&master);
    PageSettings& page = r.page();
    page.paperName = QStringLiteral("A4");
    page.paperSize = {210, 297};
    page.orientation = Orientation::Portrait;
    // The four equal margins fix the printable width that kWidth holds; bars and rules drawn at
    // kWidth would miss the right margin if these changed alone.
    page.margins = {12.7, 12.7, 12.7, 12.7};
    page.duplex = Duplex::None;
    page.jobName = QStringLiteral("Report");
    OutputSettings& out = r.output();
    out.deviceType = DeviceType::Screen;
    // printReport checks this flag before it sends the job to the file named in the output
    // settings.
    out.allowPrintToFile = true;
    out.allowPrintToArchive = true;
    out.defaultFileFormat = QStringLiteral("PDF");
    out.emailFileFormat = QStringLiteral("PDF");
    r.pdf().embedFontSubsets = true;
    r.pdf().imageCompressionLevel = 25;
    r.setCachePages(true);
    r.preview().thumbnails = true;
    // Outline and text search start off here; applyPreviewSettings turns them on where the site
    // asks for them.
    r.preview().outline = false;
    r.preview().textSearch = false;
}

void ReportLayout::buildPageHeader()
{
    Report& r = ppRelatorio;
    Band& header = r.pageHeader().setHeight(37.306).setCanGrow(true).setName(QStringLiteral("ppHeaderBand1"));
    ppImage1 = &header.image({2.117, 2.117, 47.89, 22.754});
    // The picture fills its 47.89 x 22.754 box exactly, so one of other proportions is distorted
    // rather than cropped or left with a gap.
    ppImage1->setStretch(true).setKeepAspectRatio(false);
    ppImage1->setName(QStringLiteral("ppImage1"));
    header.label(QStringLiteral("Rastreabilidade - Mapeamento de Expedição (Saída)"), {56.092, 2.117, 128.323, 0},
                 bold(14), Align::Right);
    // This caption and the date caption below are kept as members so that their text can be
    // replaced for each run. lineCaption and dateCaption in RunParameters.cpp build the full texts
    // with the same opening words, so a change of wording has to be made in both places.
    ppLabel20 = &header.label(QStringLiteral("Linha de Produção:"), {2.117, 25.929, 180, 0}, regular(10));
    ppLabel20->setName(QStringLiteral("ppLabel20"));
    ppLabel24 = &header.label(QStringLiteral("Data Expedição:"), {2.117, 30.427, 180, 0}, regular(10));
    ppLabel24->setName(QStringLiteral("ppLabel24"));
    header.line({0, 35.983, kWidth, 0});
}

// The groups that start pages are the outline's levels; classifications stay out of it.
void ReportLayout::buildGroups()
{
    // Groups nest in the order of the addGroup calls: 1, 3, 2, 6, 4, 5, 7. The numbers in their
    // names do not show the depth. Moving a call changes which breaks enclose which: a new
    // shipping day starts new slaughter date groups inside the same line, for example, and not the
    // other way round. The master's rows have to come sorted in this same order, or a group would
    // break more than once for the same value.
    Report& r = ppRelatorio;
    // Group 1: production line.
    ppGroup1 = &r.addGroup(QStringLiteral("DESCRICAO_LINHA")).setNewPage(true).setReprintHeader(true).setOutline(true);
    {
        Band& b = ppGroup1->header().setHeight(7.938).setCanGrow(true).setName(QStringLiteral("ppGroupHeaderBand1"));
        b.data(QStringLiteral("SIF"), {0, 0, 85.461, 0}, italic(8));
        b.label(QStringLiteral("Linha de Produção:"), {0, 3.969, 25.135, 0}, italic(8));
        b.data(QStringLiteral("DESCRICAO_LINHA"), {25.665, 3.969, 120, 0}, italic(8));
        // Only the warehouse, classification and origin SIF groups have footers with height; the
        // others set theirs to 0 so that nothing is spaced out between groups.
        ppGroup1->footer().setHeight(0).setName(QStringLiteral("ppGroupFooterBand1"));
    }

    // Group 3: shipping day.
    ppGroup3 = &r.addGroup(QStringLiteral("DATA_MOVIMENTACAO")).setNewPage(true).setReprintHeader(true).setOutline(true);
    {
        Band& b = ppGroup3->header().setHeight(4.233).setName(QStringLiteral("ppGroupHeaderBand3"));
        b.line({0, 0, kWidth, 0});
        endingAt(b, QStringLiteral("Data de Expedição:"), 0, 29.633, 0.529, boldItalic(8));
        // The value starts at 32.015, 2.382 mm after the right edge of its caption at 29.633.
        b.data(QStringLiteral("DATA_MOVIMENTACAO"), {32.015, 0.529, 30, 0}, boldItalic(8))
            .setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
        ppGroup3->footer().setHeight(0).setName(QStringLiteral("ppGroupFooterBand3"));
    }

    // Group 2: slaughter date.
    ppGroup2 = &r.addGroup(QStringLiteral("DATA_ABATE")).setNewPage(true).setReprintHeader(true).setOutline(true);
    {
        Band& b = ppGroup2->header().setHeight(4.498).setName(QStringLiteral("ppGroupHeaderBand2"));
        b.line({0, 0, kWidth, 0});
        endingAt(b, QStringLiteral("Data Abate:"), 6.35, 24.342, 0.529, boldItalic(8));
        b.data(QStringLiteral("DATA_ABATE"), {26.458, 0.529, 30, 0}, boldItalic(8))
            .setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
        ppGroup2->footer().setHeight(0).setName(QStringLiteral("ppGroupFooterBand2"));
    }

    // Group 6: warehouse (its bands only when breaking by warehouse).
    ppGroup6 = &r.addGroup(QStringLiteral("ALMOXARIFADO")).setNewPage(true).setReprintHeader(true).setOutline(true);
    {
        // The group itself is added whether or not the run breaks by warehouse;
        // setWarehouseBandsVisible decides about its header and footer.
        ppGroupHeaderBand6 = &ppGroup6->header().setHeight(3.969).setName(QStringLiteral("ppGroupHeaderBand6"));
        endingAt(*ppGroupHeaderBand6, QStringLiteral("Almoxarifado:"), 3.274, 24.176, 0, boldItalic(8));
        ppGroupHeaderBand6->data(QStringLiteral("ALMOXARIFADO"), {26.329, 0, 150, 0}, boldItalic(8));
        ppGroupFooterBand6 = &ppGroup6->footer().setHeight(7.673).setName(QStringLiteral("ppGroupFooterBand6"));
        // The bar is fixed at 7.408 in a band of 7.673, which leaves a strip of 0.265 mm under it.
        silverBar(*ppGroupFooterBand6, 7.408, false);
        endingAt(*ppGroupFooterBand6, QStringLiteral("Total por Almoxarifado:"), 90, 145.786, 1.323, boldItalic(10));
        // The total is a field of the master, so the layout does no summing and the value is as
        // good as the master's rows.
        ppGroupFooterBand6->data(QStringLiteral("TOTAL_ALMOXARIFADO"), {147.373, 1.323, 30, 0}, bold(10));
    }

    // Group 4: traceability reference, each on a new page, not repeated on continuation pages.
    ppGroup4 = &r.addGroup(QStringLiteral("DESCRICAO")).setNewPage(true).setReprintHeader(false).setOutline(true);
    {
        Band& b = ppGroup4->header().setHeight(4.498).setName(QStringLiteral("ppGroupHeaderBand4"));
        b.data(QStringLiteral("DESCRICAO"), {2.646, 0.529, 100, 0}, boldItalic(8));
        ppGroup4->footer().setHeight(0).setName(QStringLiteral("ppGroupFooterBand4"));
    }

    // Group 5: classification.
    ppGroup5 = &r.addGroup(QStringLiteral("RESULTADO_CLASSIFICACAO")).setNewPage(false).setReprintHeader(false);
    {
        ppGroupHeaderBand5 = &ppGroup5->header().setHeight(3.175).setName(QStringLiteral("ppGroupHeaderBand5"));
        // This bar follows the band's height, so the heading stays fully backed if the height is
        // changed.
        silverBar(*ppGroupHeaderBand5, 3.175, true);
        ppGroupHeaderBand5->data(QStringLiteral("RESULTADO_CLASSIFICACAO"), {2.646, 0, 100, 0}, boldItalic(8));
        Band& f = ppGroup5->footer().setHeight(7.408).setName(QStringLiteral("ppGroupFooterBand5"));
        silverBar(f, 7.408, true);
        endingAt(f, QStringLiteral("Total por Classificação:"), 90, 145.797, 1.323, boldItalic(10));
        // A label and not a data field: nothing in the layout computes the classification total,
        // so its text has to be set from outside before the footer prints.
        ppLblTotalClassificacao = &f.label(QStringLiteral("LblTotalClassificacao"), {147.393, 1.323, 30, 0}, bold(10));
        ppLblTotalClassificacao->setName(QStringLiteral("ppLblTotalClassificacao"));
    }

    // Group 7: origin SIF of the master row, so that each list stands under its own heading.
    ppGroup7 = &r.addGroup(QStringLiteral("CODIGO_SIF")).setNewPage(false).setReprintHeader(false);
    {
        ppGroupHeaderBand7 = &ppGroup7->header().setHeight(4.233).setName(QStringLiteral("ppGroupHeaderBand7"));
        ppGroupHeaderBand7->label(QStringLiteral("SIF Origem:"), {2.646, 0.529, 18, 0}, boldItalic(8));
        ppGroupHeaderBand7->data(QStringLiteral("CODIGO_SIF"), {21.163, 0.529, 30, 0}, boldItalic(8));
        // An empty footer that leaves 2.117 mm between one origin's list and the next heading.
        ppGroupFooterBand7 = &ppGroup7->footer().setHeight(2.117).setName(QStringLiteral("ppGroupFooterBand7"));
    }
}

// The classification group's sequences in 17 columns.
void ReportLayout::buildDetail(Pipeline& detail)
{
    Report& r = ppRelatorio;
    // The height is the starting one; the band grows with the number of sequences in its list.
    ppDetailBand1 = &r.detail().setHeight(kDetailHeight).setCanGrow(true).setName(QStringLiteral("ppDetailBand1"));
    ppSubReport1 = &ppDetailBand1->subReport({0, 0, kWidth, 5.027});
    ppSubReport1->setName(QStringLiteral("ppSubReport1"));
    // The positions are passed one by one because the columns are not evenly spaced. The last
    // starts at 165.1 and its 7.938 box ends at 173.038, inside the printable width.
    ppSubReport1->setColumnPositions({std::begin(kSequenceColumns), std::end(kSequenceColumns)});
    Report& list = ppSubReport1->report();
    list.setName(QStringLiteral("ppChildReport1"));
    list.setPipeline(&detail);
    list.columnHeader().setHeight(6.615).label(QStringLiteral("Seq."), {0, 1.323, 7.938, 0}, boldItalic(8), Align::Right);
    // The box is 7.938 wide but an entry may take 10.16 - 0.4 = 9.76 mm before it shrinks. Being
    // right-aligned, a wide entry reaches up to 1.822 mm to the left of its box, into the gap
    // between the columns.
    list.detail()
        .setHeight(4.498)
        .data(QStringLiteral("SEQUENCIA"), {0, 0, 7.938, 0}, italic(8), Align::Right)
        .setShrinkToWidth(kSequenceMaxWidth, kSequenceMinPoints);
    list.columnFooter().setHeight(0);
}

void ReportLayout::buildSummary()
{
    Report& r = ppRelatorio;
    Band& summary = r.summary().setHeight(7.408).setName(QStringLiteral("ppSummaryBand1"));
    silverBar(summary, 7.408, true);
    endingAt(summary, QStringLiteral("Total Geral:"), 90, 145.786, 1.323, boldItalic(10));
    // MasterPieces can give this field as null until the run's last row is reached; the summary
    // comes after that row, when the grand total is known.
    summary.data(QStringLiteral("TOTAL_GERAL"), {147.393, 1.323, 30, 0}, bold(10));
}

void ReportLayout::buildPageFooter(const QString& footerBrand)
{
    Report& r = ppRelatorio;
    Band& footer = r.pageFooter().setHeight(8.467).setName(QStringLiteral("ppFooterBand1"));
    footer.line({0, 0, kWidth, 0});
    // The brand's box ends at 46, just short of the user caption at 46.831, so a long brand has
    // little room to spare.
    brandLabel = &footer.label(footerBrand, {0, 1.588, 46, 0}, regular(9));
    endingAt(footer, QStringLiteral("Usuário:"), 46.831, 60.325, 1.588, regular(9));
    DataText& user = footer.data(QStringLiteral("NOME_USUARIO"), {60.854, 1.588, 10, 0}, regular(9));
    // The box starts 10 mm wide and follows the length of the name; the next caption starts at
    // 121.444.
    user.setAutoSize(true);
    footer.label(QStringLiteral("Emissão:"), {121.444, 1.588, 13.5, 0}, regular(9));
    footer.systemVariable(SystemVar::PrintDateTime, {135.202, 1.588, 30, 0}, regular(9))
        .setDisplayFormat(QStringLiteral("dd/mm/yyyy hh:mm"));
    // The caption ends just before a five-digit number, so page numbers from 100 up do not
    // run into it; the number keeps its right edge.
    footer.label(QStringLiteral("Página:"), {160.8, 1.256, 11, 0}, regular(9));
    footer.systemVariable(SystemVar::PageNumber, {171.775, 1.256, 9.2, 0}, regular(9), Align::Right);
}

void ReportLayout::setWarehouseBandsVisible(bool on)
{
    // Only the bands' visibility changes; the group keeps its field, page break and outline
    // settings.
    ppGroup6->setBandsVisible(on);
}

void ReportLayout::setOriginSifBandsVisible(bool on)
{
    // Header and footer go together, so hiding the origin heading also removes the space after its
    // list.
    ppGroup7->setBandsVisible(on);
}

void ReportLayout::setListShown(bool on)
{
    // A master row whose sides were listed with an earlier row of its list prints nothing.
    ppSubReport1->setVisible(on);
    // Hiding the list is not enough: the band would still take 5.027 mm for each such row and
    // leave blank stretches on the page. The setting lasts until the next call, so it has to be
    // made again whenever the following row differs.
    ppDetailBand1->setHeight(on ? kDetailHeight : 0);
}

} // namespace valto::shipping_mapping
