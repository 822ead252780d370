/*
 * Turns the user's choices for a run into the named, typed parameters its statements take, and
 * binds them to a query. The whole-run, piece and list variants share their names, and the ranged
 * ones are built by one helper so that they cut days the same way. It also copies the current
 * master row into a plain struct and composes the two header captions.
 */
#include "reports/shipping_mapping/RunParameters.h"

#include "platform/db/Query.h"
#include "platform/core/DisplayFormat.h"


namespace valto::shipping_mapping {

using valto::db::FieldType;

namespace {

// A date parameter carries the day only.
QVariant day(valto::DateTime value)
{
    // The time of day is dropped, so a start chosen at 15:00 still takes in that whole day.
    return value.truncated().days();
}

double numberOf(valto::db::Query& q, const char* name)
{
    return q.fieldByName(QString::fromLatin1(name)).asFloat();
}

// A range of days within the run. The statement's own range ends a little before midnight of
// its last day (the run's end), so a piece that ends earlier takes the next day as its last
// one and is cut at its limit by [dia, dia_limite).
ParamValues rangeParameters(const RunChoice& choice, double lineId, DayRange range)
{
    const double end = choice.endDate.truncated().days();
    // For a run of days 100 to 110, piece [100, 103) gets data_final 103 and is cut by dia_limite
    // 103, while the last piece, with limit 111, gets data_final 110. A `lineId` of 0 stands for
    // the run's own line choice.
    return {
        {QStringLiteral("data_inicial"), range.first, FieldType::DateTime},
        {QStringLiteral("data_final"), range.limit < end ? range.limit : end, FieldType::DateTime},
        {QStringLiteral("id_linha_producao"), lineId != 0 ? lineId : choice.lineId, FieldType::Float},
        {QStringLiteral("quebrar_almoxarifado"), choice.breakByWarehouse ? 1.0 : 0.0, FieldType::Float},
        {QStringLiteral("dia"), range.first, FieldType::DateTime},
        {QStringLiteral("dia_limite"), range.limit, FieldType::DateTime},
    };
}

} // namespace

MasterRow MasterRow::current(valto::db::Query& master)
{
    MasterRow row;
    // Without rows there is no current record to read, so the caller gets a row of default values.
    if (master.isEmpty())
        return row;
    row.classification = master.fieldByName(QStringLiteral("RESULTADO_CLASSIFICACAO")).asString();
    row.reference = numberOf(master, "REFERENCIA_RASTREABILIDADE");
    row.slaughterDate = master.fieldByName(QStringLiteral("DATA_ABATE")).asDateTime();
    row.shippingDay = master.fieldByName(QStringLiteral("DATA_MOVIMENTACAO")).asDateTime();
    row.lineId = numberOf(master, "ID_LINHA_PRODUCAO");
    row.warehouseCode = numberOf(master, "CODIGO_ALMOXARIFADO");
    return row;
}

ParamValues masterParameters(const RunChoice& choice)
{
    return {
        {QStringLiteral("data_inicial"), day(choice.startDate), FieldType::DateTime},
        {QStringLiteral("data_final"), day(choice.endDate), FieldType::DateTime},
        {QStringLiteral("id_linha_producao"), choice.lineId, FieldType::Float},
        {QStringLiteral("quebrar_almoxarifado"), choice.breakByWarehouse ? 1.0 : 0.0, FieldType::Float},
        {QStringLiteral("dia"), QVariant(), FieldType::DateTime},        // every day of the range
        {QStringLiteral("dia_limite"), QVariant(), FieldType::DateTime},
    };
}

ParamValues masterParameters(const RunChoice& choice, DayRange piece)
{
    // The 0 keeps the run's line choice.
    return rangeParameters(choice, 0, piece);
}

ParamValues listParameters(const RunChoice& choice, double lineId, DayRange days, bool bySif)
{
    ParamValues values = rangeParameters(choice, lineId, days);
    // The list parameters are the range's six plus this switch, which the master's own parameters
    // do not have.
    values.push_back({QStringLiteral("exibir_sif"), bySif ? 1.0 : 0.0, FieldType::Float});
    return values;
}

ParamValues pieceParameters(const RunChoice& choice, DayRange piece, bool bySif)
{
    // A piece's statement reads master rows and sides together, so it needs the list's parameters
    // too.
    return listParameters(choice, 0, piece, bySif);
}

void bindParameters(valto::db::Query& query, const ParamValues& values)
{
    for (const ParamValue& v : values)
        query.paramByName(v.name).setValue(v.value, v.type);
}

QString lineCaption(const QString& lineSelectorText)
{
    return QStringLiteral("Linha de Produção: ") + lineSelectorText;
}

QString dateCaption(valto::DateTime start, valto::DateTime end)
{
    const auto& f = valto::formats();
    return QStringLiteral("Data Expedição: ") + f.formatDate(start) + QStringLiteral(" a ") + f.formatDate(end);
}

} // namespace valto::shipping_mapping
