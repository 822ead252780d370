/*
 * Builds a synthetic report whose rows are computed from their position instead of being stored.
 * The constructor binds the master rows to the report and the item rows to a list inside the
 * detail band, then lays out the bands. Each master row is one classification: its header hook
 * moves the shared item rows on to the next 765 sequences, the list walks them, and the detail's
 * hook puts their count into the footer. The report keeps plain pointers to both row sources, so
 * Data must be alive whenever it runs.
 */
#include "ShippingShape.h"

using namespace valto::report;

// The row sources are nested, not file-local: a member of a type the header declares must not
// have a type of an anonymous namespace (-Wsubobject-linkage).
struct ShippingShape::Data {
    // Declared ahead because MasterRows points to it; MasterRows::first() is defined below the
    // struct, where ItemRows is complete.
    class ItemRows;

    // Rows produced on the fly: the benchmark measures the engine, not a container.
    class MasterRows : public Pipeline {
    public:
        int rows = 0;
        int pos = 0;
        ItemRows* items = nullptr;
        void first() override;
        void next() override { ++pos; }
        bool eof() const override { return pos >= rows; }
        QVariant value(const QString& f) const override
        {
            const int p = std::min(pos, rows - 1);
            if (f == QLatin1String("LINHA"))
                return QStringLiteral("Linha %1").arg(p / 240 + 1);
            if (f == QLatin1String("DIA"))
                return 45000 + p / 24;
            if (f == QLatin1String("CLASSE"))
                return QStringLiteral("Classificação %1").arg(p % 24);
            if (f == QLatin1String("TOTAL_GERAL"))
                return rows * 765;
            if (f == QLatin1String("NOME_USUARIO"))
                return QStringLiteral("OPERADOR");
            return {};
        }
        FieldType fieldType(const QString& f) const override
        {
            // value() returns DIA as a bare integer; only this declaration marks it as a date for
            // the display format set on the day header.
            return f == QLatin1String("DIA") ? FieldType::DateTime : FieldType::Auto;
        }
    };

    class ItemRows : public Pipeline {
    public:
        int base = 0;
        int count = 0;
        int nextBase = 0; // sequences go on from one classification to the next
        int pos = 0;
        void first() override { pos = 0; }
        void next() override { ++pos; }
        bool eof() const override { return pos >= count; }
        QVariant value(const QString& f) const override
        {
            if (f == QLatin1String("TOTAL"))
                return count;
            // Any field but TOTAL gets the sequence text. Two sequences share a number, one per
            // side: 0 is "0A", 1 is "0B", and 765, the first of the second classification, is
            // "382B".
            const int seq = base + std::min(pos, count - 1);
            return QString::number(seq / 2) + QLatin1Char(seq % 2 ? 'B' : 'A');
        }
    };

    MasterRows master;
    ItemRows items;
};

// Every production of the report starts the sequences over, so that runs are alike.
void ShippingShape::Data::MasterRows::first()
{
    pos = 0;
    items->nextBase = 0;
}

ShippingShape::ShippingShape(int targetPages) : data(std::make_unique<Data>())
{
    Report& r = report;
    r.page().margins = {12.7, 12.7, 12.7, 12.7};
    // 765 sequences (45 lines) per classification: one classification per page
    data->master.rows = targetPages;
    // Must be set before the report runs, as first() writes through this pointer.
    data->master.items = &data->items;
    r.setPipeline(&data->master);

    const FontSpec i8 = FontSpec::arial(8).withItalic(), bi8 = i8.withBold(), bi10 = FontSpec::arial(10).withBold().withItalic();
    const QColor silver(0xC0, 0xC0, 0xC0);

    Band& head = r.pageHeader().setHeight(37.306).setCanGrow(true);
    head.image({2.117, 2.117, 47.89, 22.754}).setStretch(true);
    head.label(QStringLiteral("Rastreabilidade - Mapeamento de Expedição (Saída)"), {56.092, 0, 128.323, 0},
               FontSpec::arial(14).withBold(), Align::Right);
    head.label(QStringLiteral("Linha de Produção: <Todas>"), {2.117, 25.929, 120, 0}, FontSpec::arial(10));
    head.label(QStringLiteral("Data Expedição: 01/03/2024 a 31/03/2024"), {2.117, 30.427, 120, 0}, FontSpec::arial(10));
    head.line({0, 35.983, 184.6, 1});

    Group& line = r.addGroup("LINHA").setNewPage(true).setReprintHeader(true);
    line.header().setHeight(7.938).setCanGrow(true);
    line.header().label(QStringLiteral("Linha de Produção:"), {0, 3.9, 25, 0}, i8);
    line.header().data("LINHA", {25.665, 3.9, 80, 0}, i8);

    Group& day = r.addGroup("DIA").setNewPage(true).setReprintHeader(true);
    day.header().setHeight(4.233).line({0, 0, 184.6, 1});
    day.header().label(QStringLiteral("Data de Expedição:"), {0, 0.3, 29.633, 0}, bi8, Align::Right);
    day.header().data("DIA", {32.015, 0.3, 30, 0}, bi8).setDisplayFormat("dd/mm/yyyy");

    // Neighbouring rows never share a CLASSE (23 is followed by 0), so each master row opens and
    // closes a group of its own.
    Group& cls = r.addGroup("CLASSE");
    cls.header().setHeight(3.175).shape({0, 0, 184.6, 3.175}, silver, Qt::white);
    cls.header().data("CLASSE", {2.646, 0, 100, 0}, bi8);
    Label& total = cls.footer().setHeight(7.408).label("", {147.393, 1, 30, 0}, FontSpec::arial(10).withBold());
    cls.footer().shape({0, 0, 184.6, 7.408}, silver, Qt::white);
    cls.footer().label(QStringLiteral("Total por Classificação:"), {60, 1, 85.797, 0}, bi10, Align::Right);
    Data::ItemRows* items = &data->items;
    // Prepares the item rows before the detail's list reads them. Each call takes the next block
    // of 765, so bases run 0, 765, 1530; a second call for the same group would skip a block.
    cls.header().onBeforePrint([items](Band&) {
        items->base = items->nextBase;
        items->count = 765;
        items->nextBase += 765;
    });
    // The count is known once the header hook has run, and the caption has to be in place before
    // the footer prints. TOTAL does not depend on the position, so the finished walk does no harm.
    r.detail().onAfterPrint([items, &total](Band&) { total.setCaption(items->value("TOTAL").toString()); });

    r.detail().setHeight(5.027).setCanGrow(true);
    SubReport& list = r.detail().subReport({0, 0, 184.6, 5.027});
    // Seventeen columns by 45 lines hold the 765 sequences. The step is 10.16 except between the
    // second and third columns, where it is 12.7.
    list.setColumnPositions({0, 10.16, 22.86, 33.02, 43.18, 53.34, 63.5, 73.66, 83.82, 93.98, 104.14, 114.3, 124.46,
                             134.62, 144.78, 154.94, 165.1});
    list.report().setPipeline(items);
    list.report().columnHeader().setHeight(6.615).label("Seq.", {0, 1.323, 7.938, 0}, bi8, Align::Right);
    list.report().detail().setHeight(4.498).data("SEQUENCIA", {0, 0, 7.938, 0}, i8, Align::Right);

    r.summary().setHeight(7.408).shape({0, 0, 184.6, 7.408}, silver, Qt::white);
    r.summary().label(QStringLiteral("Total Geral:"), {60, 1, 85.786, 0}, bi10, Align::Right);
    r.summary().data("TOTAL_GERAL", {147.393, 1, 30, 0}, FontSpec::arial(10).withBold());

    Band& foot = r.pageFooter().setHeight(8.467);
    foot.line({0, 0, 184.6, 1});
    const FontSpec r9 = FontSpec::arial(9);
    foot.label(QStringLiteral("TERVINCO Software"), {0, 1.588, 40, 0}, r9);
    foot.label(QStringLiteral("Usuário:"), {46.831, 1.588, 13.494, 0}, r9, Align::Right);
    foot.data("NOME_USUARIO", {60.854, 1.588, 40, 0}, r9).setAutoSize(true);
    foot.label(QStringLiteral("Emissão:"), {121.444, 1.588, 13, 0}, r9);
    foot.systemVariable(SystemVar::PrintDateTime, {135.202, 1.588, 30, 0}, r9).setDisplayFormat("dd/mm/yyyy hh:mm");
    foot.label(QStringLiteral("Página:"), {166.019, 1.256, 10, 0}, r9);
    foot.systemVariable(SystemVar::PageNumber, {170, 1.256, 10.975, 0}, r9, Align::Right);
}

// Defaulted here rather than in the header, because unique_ptr needs the complete Data to delete
// it.
ShippingShape::~ShippingShape() = default;
