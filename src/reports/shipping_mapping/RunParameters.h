#pragma once

#include "platform/core/DateTime.h"
#include "platform/db/FieldType.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace valto::db { class Query; }

namespace valto::shipping_mapping {

// One value for a parameter name of a query; it binds every place where the name stands.
struct ParamValue {
    QString name;
    QVariant value;
    valto::db::FieldType type;
    bool operator==(const ParamValue&) const = default;
};
using ParamValues = std::vector<ParamValue>;

// What the user chose in the parameter window.
struct RunChoice {
    valto::DateTime startDate;
    valto::DateTime endDate;
    double lineId = 0;          // 0: every line ("<Todas>")
    bool breakByWarehouse = false;
};

// The master row values the detail query is bound from. Read from an empty master they are
// an empty text, zero numbers and zero dates.
struct MasterRow {
    QString classification;     // RESULTADO_CLASSIFICACAO
    double reference = 0;       // REFERENCIA_RASTREABILIDADE
    valto::DateTime slaughterDate;
    valto::DateTime shippingDay;
    double lineId = 0;          // ID_LINHA_PRODUCAO
    double warehouseCode = 0;   // CODIGO_ALMOXARIFADO

    // The current row of the master query (zeros when it has none).
    static MasterRow current(valto::db::Query& master);
};

// Shipping days [first, limit) of a run, as day numbers (valto::DateTime days).
struct DayRange {
    double first = 0;
    double limit = 0;
    bool contains(double day) const { return day >= first && day < limit; }
    bool operator==(const DayRange&) const = default;
    // The one day of this date-time.
    static DayRange of(valto::DateTime day)
    {
        const double first = day.truncated().days();
        return {first, first + 1};
    }
};

// Parameters of the master query for a run: every day of it.
ParamValues masterParameters(const RunChoice& choice);
// Parameters of the master query for the days of one piece of the run.
ParamValues masterParameters(const RunChoice& choice, DayRange piece);
// Parameters of the piece statement for the days of one piece of the run: the master's, and
// whether the lists are split by origin SIF.
ParamValues pieceParameters(const RunChoice& choice, DayRange piece, bool bySif);
// Parameters of the lists statement for shipping days of a run, on line `lineId` (0: the
// run's lines). The statement's range reaches the day after the last one, so that the last
// fraction of a second is read as the master reads it, except at the run's end, where the
// master's own end stands.
ParamValues listParameters(const RunChoice& choice, double lineId, DayRange days, bool bySif);
// Sets each value on the query's parameter of that name (unknown names are an error).
void bindParameters(valto::db::Query& query, const ParamValues& values);

// Captions of the page header, rebuilt on every production of the report.
QString lineCaption(const QString& lineSelectorText);
QString dateCaption(valto::DateTime start, valto::DateTime end);

} // namespace valto::shipping_mapping
