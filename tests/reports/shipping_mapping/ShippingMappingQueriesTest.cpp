// The report's three queries on the reference server's fixture plant (FixturePlant.h), a
// small plant of traced transfers written here, and a demo plant. Expected rows are counted
// by hand from the plants' sides and the business rules; beyond that, the master must equal
// the literal master statement kept in LiteralQueries, and the lists must hold exactly what
// the master counts.

#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/demoplant/DemoPlant.h"
#include "platform/demoplant/PlantWriter.h"
#include "platform/refserver/ReferenceDatabase.h"
#include "platform/refserver/Server.h"
#include "reports/shipping_mapping/LiteralQueries.h"
#include "reports/shipping_mapping/MasterPieces.h"
#include "reports/shipping_mapping/RunParameters.h"
#include "reports/shipping_mapping/ShippingMappingQueries.h"
#include "reports/shipping_mapping/SideLists.h"
#include "support/FixturePlant.h"
#include "support/TestServer.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace valto;
using namespace valto::shipping_mapping;
namespace fixture = valto::refserver::fixture;

namespace {

QString day(const QDate& d)
{
    return d.toString(Qt::ISODate);
}

// Reads the field as a day number and drops any time within the day, so shipments at different
// hours of one day compare equal.
QString dayOf(db::Field& f)
{
    return day(DateTime(f.asFloat()).date());
}


// ---- the production statements against the literal ones and against each other ----------

struct RunSpec {
    // Both days are included in the run. A line of 0 means every line, and byWarehouse is 0 or 1
    // because it is bound as an integer.
    QDate from, to;
    int line = 0;
    int byWarehouse = 0;
};

void bindRun(db::Query& q, const RunSpec& run)
{
    q.paramByName(QStringLiteral("data_inicial")).setAsDateTime(DateTime::fromDate(run.from));
    q.paramByName(QStringLiteral("data_final")).setAsDateTime(DateTime::fromDate(run.to));
    q.paramByName(QStringLiteral("id_linha_producao")).setAsInteger(run.line);
    q.paramByName(QStringLiteral("quebrar_almoxarifado")).setAsInteger(run.byWarehouse);
    // Looked up with findParam because the literal master goes through this function too, and a
    // statement without these two parameters must still be bindable. The null keeps a date type.
    for (const char* name : {"dia", "dia_limite"})
        if (db::Param* day = q.findParam(QString::fromLatin1(name)))
            day->setValue(QVariant(), db::FieldType::DateTime); // every day of the range
}

// Writes null as "<null>", so a null column and an empty string do not compare as equal.
QString text(const db::Query& q, int row, int column)
{
    const QVariant v = q.valueAt(row, column);
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

// Finds the column by name whatever its case, then uses the overload above. An unknown name fails
// the test and yields an empty string, so the caller carries on with its comparison.
QString text(db::Query& q, int row, const char* field)
{
    for (int c = 0; c < q.fieldCount(); ++c)
        if (q.field(c).fieldName().compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
            return text(q, row, c);
    ADD_FAILURE() << "no field " << field;
    return {};
}

// Every column of every row, in order.
QStringList masterRows(const QString& alias, const QStringList& sql, const RunSpec& run)
{
    db::Query q(alias);
    q.sql() = sql;
    bindRun(q, run);
    q.open();
    QStringList out;
    for (int r = 0; r < q.recordCount(); ++r) {
        QStringList cells;
        // Each cell carries its column name in upper case, as in "CODIGO_SIF=1234". Two statements
        // therefore match only with the same columns in the same order, but may differ in how they
        // case the names.
        for (int c = 0; c < q.fieldCount(); ++c)
            cells << q.field(c).fieldName().toUpper() + QLatin1Char('=') + text(q, r, c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The master as the report reads it, piece by piece: every column of every row, in order,
// with the grand total the report prints and the pieces read.
struct PiecedMaster {
    QStringList rows;
    QVariant grandTotal;
    int pieces = 0;
};

// Where two row lists part, for a readable failure.
std::string firstDifference(const QStringList& a, const QStringList& b)
{
    // Stops at the end of the shorter list. If the shared part is equal, the message falls back to
    // the two row counts.
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return QStringLiteral("row %1:\n%2\n%3").arg(i).arg(a[i], b[i]).toStdString();
    return QStringLiteral("%1 rows against %2").arg(a.size()).arg(b.size()).toStdString();
}

// Walks MasterPieces to its end and writes each row as masterRows does, so that both results can
// be compared directly. The run's total is known only after the last row, so its column is filled
// in afterwards.
PiecedMaster piecedRows(const QString& alias, const RunSpec& run)
{
    db::Query statement(alias);
    statement.sql() = qRelatorioSql();
    // Pieces of 1, 2, 4 ... days, however few sides: many pieces.
    MasterPieces master(statement, qRelatorioLinhasSql(), qRelatorioPecaSql(),
                        {DateTime::fromDate(run.from), DateTime::fromDate(run.to), double(run.line), run.byWarehouse != 0},
                        false, {}, RunBudget{0, kPieceSidesAtMost});
    PiecedMaster out;
    // Placeholder for the total column. In a run of 22 sides each row first holds "TOTAL_GERAL=%1"
    // and ends as "TOTAL_GERAL=22", the text masterRows gives.
    const QString totalCell = QStringLiteral("TOTAL_GERAL=%1");
    for (master.first(); !master.eof(); master.next()) {
        // Fetched again for each row, because moving on may pass into another piece with its own
        // query; recNo is the row within that one.
        db::Query& q = *master.current();
        QStringList cells;
        for (int c = 0; c < q.fieldCount(); ++c) {
            // A piece's own total stands in its column; the run's is checked below.
            const bool total = q.field(c).fieldName().compare(QLatin1String("TOTAL_GERAL"), Qt::CaseInsensitive) == 0;
            cells << (total ? totalCell : q.field(c).fieldName().toUpper() + QLatin1Char('=') + text(q, q.recNo(), c));
        }
        out.rows << cells.join(QLatin1Char('|'));
        // What the summary prints: the last row's value.
        out.grandTotal = master.value(QStringLiteral("TOTAL_GERAL"));
    }
    // Read after the loop, when the walk has gone through the pieces it needed.
    out.pieces = master.piecesRead();
    EXPECT_EQ(master.rowCount(), out.rows.size());
    EXPECT_EQ(master.grandTotal(), out.grandTotal);
    // A run without rows skips the loop and leaves the total null, which is also what grandTotal()
    // has to return then.
    const QString total = out.grandTotal.isNull() ? QStringLiteral("<null>") : out.grandTotal.toString();
    for (QString& row : out.rows)
        row.replace(totalCell, totalCell.arg(total));
    return out;
}

// Picks columns by name, so the piece statement can be compared with the master and lists
// statements although their columns are not laid out alike.
QString cellsOf(const db::Query& q, int row, const QStringList& columns)
{
    QStringList cells;
    for (const QString& name : columns)
        cells << name + QLatin1Char('=') + text(q, row, q.fieldByName(name).index());
    return cells.join(QLatin1Char('|'));
}

// One piece over the run's days, as a run reads it: its master part must be the master's
// rows and its sides part the lists statement's, column for column and in order.
void expectPieceIsMasterThenLists(const QString& alias, const RunSpec& run, bool bySif)
{
    SCOPED_TRACE(bySif ? "by origin SIF" : "one list per group");
    const RunChoice choice{DateTime::fromDate(run.from), DateTime::fromDate(run.to), double(run.line),
                           run.byWarehouse != 0};
    // The range's end is exclusive, so one day is added to include the run's last day: a run
    // ending on the 6th gets the limit 7.
    const DayRange days{choice.startDate.days(), choice.endDate.days() + 1};
    // Opens one statement with its own parameter set. The three results stay open together, since
    // rows are read from them by index below.
    const auto open = [&](const QStringList& sql, const ParamValues& values) {
        auto q = std::make_unique<db::Query>(alias);
        q->sql() = sql;
        bindParameters(*q, values);
        q->open();
        return q;
    };
    // The three statements get the same choice and the same days; any difference in rows then
    // comes from the statements themselves.
    const auto piece = open(qRelatorioPecaSql(), pieceParameters(choice, days, bySif));
    const auto master = open(qRelatorioSql(), masterParameters(choice, days));
    const auto lists = open(qRelatorioItemSql(), listParameters(choice, 0, days, bySif));
    // Requires more sides than master rows, so the lists part is not empty and at least one row
    // stands for several sides.
    ASSERT_GT(lists->recordCount(), master->recordCount());
    QStringList fromPiece, fromMaster, fromLists;
    int r = 0;
    // Master rows have PARTE 0 and come first. The index is declared outside the loop because the
    // sides part continues from where this stops.
    for (; r < piece->recordCount() && text(*piece, r, "PARTE").toInt() == 0; ++r)
        fromPiece << cellsOf(*piece, r, pieceMasterColumns());
    for (int m = 0; m < master->recordCount(); ++m)
        fromMaster << cellsOf(*master, m, pieceMasterColumns());
    EXPECT_TRUE(fromPiece == fromMaster) << firstDifference(fromPiece, fromMaster);
    fromPiece.clear();
    // The warehouse and company codes are added to the columns the piece's lists declare, so a
    // side attributed to the wrong one shows up as a difference.
    const QStringList listColumns = pieceListColumns() + QStringList{"CODIGO_ALMOXARIFADO", "CODIGO_EMPRESA"};
    for (; r < piece->recordCount(); ++r) {
        // After the first side no master row may follow; a later PARTE of 0 would mean the two
        // parts are mixed.
        EXPECT_EQ(text(*piece, r, "PARTE").toInt(), 1);
        fromPiece << cellsOf(*piece, r, listColumns);
    }
    for (int l = 0; l < lists->recordCount(); ++l)
        fromLists << cellsOf(*lists, l, listColumns);
    EXPECT_TRUE(fromPiece == fromLists) << firstDifference(fromPiece, fromLists);
}

// The fields that make one group. Origin SIF and company are left out on purpose: master rows that
// differ only in those belong to the same group and share its total.
const char* const kGroupFields[] = {"ID_LINHA_PRODUCAO", "DATA_MOVIMENTACAO", "DATA_ABATE", "ALMOXARIFADO",
                                    "REFERENCIA_RASTREABILIDADE", "RESULTADO_CLASSIFICACAO"};

// Joins the six values with slashes, giving for example "10/<shipping day>/<slaughter
// day>/<null>/1/EX". The warehouse is "<null>" when the run is not broken by warehouse. The
// classification may hold a slash itself, as "EX / MATURADO" does, and stands last.
QString groupKey(db::Query& q, int row)
{
    QStringList k;
    for (const char* f : kGroupFields)
        k << text(q, row, f);
    return k.join(QLatin1Char('/'));
}

// What checkLists gathers for one run. byGroup is filled from the lists statement and groups from
// the master, so comparing their sizes shows whether a group has no list.
struct ListsCheck {
    QMap<QString, QStringList> byGroup;   // group key -> "SEQUENCIA|CODIGO_SIF|CODIGO_ALMOXARIFADO", as listed
    int groups = 0;
    int completeInLiteral = 0;            // groups the literal detail listed completely (and equally)
    int partialInLiteral = 0;             // groups where it left sides out
};

// What the master counts per row, per group, and the order of its lists.
struct MasterCounts {
    QMap<QString, qint64> perRow;   // group#sif#company -> sides
    QMap<QString, qint64> perGroup;
    QStringList listOrder;
    QMap<QString, int> firstRowOfGroup;
};

MasterCounts countMaster(db::Query& m, bool bySif)
{
    MasterCounts counts;
    for (int r = 0; r < m.recordCount(); ++r) {
        const QString g = groupKey(m, r);
        const QString sif = text(m, r, "CODIGO_SIF");
        const qint64 n = text(m, r, "TOTAL_CLASSIFICACAO").toLongLong();
        counts.perRow[g + QLatin1Char('#') + sif + QLatin1Char('#') + text(m, r, "CODIGO_EMPRESA")] += n;
        counts.perGroup[g] += n;
        // By origin SIF those two "EX" rows are two lists; otherwise they are one, and the check
        // below folds neighbouring rows of the same list together.
        const QString list = bySif ? g + QLatin1Char('#') + sif : g;
        if (counts.listOrder.isEmpty() || counts.listOrder.last() != list)
            counts.listOrder << list;
        // The first row is enough to bind the literal detail later, since the fields it needs are
        // the same throughout a group, apart from the warehouse code, which is bound only when the
        // group is split by warehouse.
        if (!counts.firstRowOfGroup.contains(g))
            counts.firstRowOfGroup[g] = r;
    }
    // Only neighbours were folded, so a list whose rows were interrupted by another would stand
    // twice in the order and make the set smaller than the list.
    EXPECT_EQ(QSet<QString>(counts.listOrder.begin(), counts.listOrder.end()).size(), counts.listOrder.size())
        << "each list is one run of master rows";
    return counts;
}

// The lists hold exactly what the master counts, in its order; each group's sides go to out.
void checkListRows(db::Query& l, const MasterCounts& counts, bool bySif, ListsCheck& out)
{
    QMap<QString, qint64> listedPerRow;
    QStringList seenLists;
    int lastSequence = -1;
    for (int r = 0; r < l.recordCount(); ++r) {
        const QString g = groupKey(l, r);
        const QString sif = text(l, r, "CODIGO_SIF");
        const QString list = bySif ? g + QLatin1Char('#') + sif : g;
        const QString sequence = text(l, r, "SEQUENCIA");
        // Drops the side letter, so "101A" gives 101. Comparing as numbers puts 99 before 101,
        // which comparing as text would not.
        const int number = sequence.left(sequence.size() - 1).toInt();
        if (seenLists.isEmpty() || seenLists.last() != list) {
            seenLists << list;
            // Sequences start over with each list, so the last number of one list must not be held
            // against the first of the next.
            lastSequence = -1;
        }
        // Equal numbers are allowed: the A and B sides of one animal share theirs, and a side in
        // two warehouses comes twice.
        EXPECT_GE(number, lastSequence) << "sides by sequence within a list: " << qPrintable(sequence);
        lastSequence = number;
        ++listedPerRow[g + QLatin1Char('#') + sif + QLatin1Char('#') + text(l, r, "CODIGO_EMPRESA")];
        EXPECT_EQ(text(l, r, "TOTAL").toLongLong(), counts.perGroup.value(g)) << qPrintable(g);
        out.byGroup[g] << sequence + QLatin1Char('|') + sif + QLatin1Char('|') + text(l, r, "CODIGO_ALMOXARIFADO");
    }
    EXPECT_EQ(seenLists, counts.listOrder) << "the lists come in the master's order, each once";
    // Comparing whole maps works both ways: a master row without sides and a side without a master
    // row both fail, as does a different count.
    EXPECT_EQ(listedPerRow, counts.perRow) << "every master row's count is what its lists hold";
}

// Identifies a side by group, sequence, origin SIF and company, enough to compare two readings of
// the lists row by row and in order.
QString listedSide(db::Query& q, int row)
{
    return groupKey(q, row) + QLatin1Char('|') + text(q, row, "SEQUENCIA") + QLatin1Char('|')
           + text(q, row, "CODIGO_SIF") + QLatin1Char('|') + text(q, row, "CODIGO_EMPRESA");
}

// Read per shipping day as the report reads them, each line's part taken where the master
// reaches it, the lists are the same rows.
void checkListsPerDay(const QString& alias, db::Query& m, db::Query& l, const RunSpec& run, bool bySif)
{
    // One reading takes the lists of the whole run at once, the other collects them day by day.
    // Both must end up as the same rows in the same order.
    QStringList whole, perDay;
    for (int r = 0; r < l.recordCount(); ++r)
        whole << listedSide(l, r);
    QString block;
    const RunChoice choice{DateTime::fromDate(run.from), DateTime::fromDate(run.to), double(run.line),
                           run.byWarehouse != 0};
    for (int r = 0; r < m.recordCount(); ++r) {
        const QString line = text(m, r, "ID_LINHA_PRODUCAO");
        // Neighbouring master rows with the same line and shipping day form a block, and the day's
        // lists are read once per block instead of once per row.
        const QString here = line + QLatin1Char('/') + text(m, r, "DATA_MOVIMENTACAO");
        if (here == block)
            continue;
        block = here;
        db::Query day(alias);
        day.sql() = qRelatorioItemSql();
        // The line passed is 0, so the day comes back for every line of the run.
        bindParameters(day, listParameters(choice, 0, DayRange::of(DateTime(text(m, r, "DATA_MOVIMENTACAO").toDouble())), bySif));
        day.open();
        for (int i = 0; i < day.recordCount(); ++i)
            if (text(day, i, "ID_LINHA_PRODUCAO") == line)
                perDay << listedSide(day, i);
    }
    EXPECT_EQ(perDay, whole);
}

// The literal detail of master row r's group, bound as the window bound it.
QStringList literalSides(const QString& alias, db::Query& m, int r, const RunSpec& run)
{
    // The literal detail takes one group at a time, so its parameters come from the master row's
    // own columns rather than from the run.
    db::Query d(alias);
    d.sql() = reference::literalRelatorioItemSql();
    d.paramByName(QStringLiteral("classificacao")).setAsString(text(m, r, "RESULTADO_CLASSIFICACAO"));
    d.paramByName(QStringLiteral("referencia")).setAsInteger(text(m, r, "REFERENCIA_RASTREABILIDADE").toInt());
    d.paramByName(QStringLiteral("data_abate")).setAsDateTime(DateTime(text(m, r, "DATA_ABATE").toDouble()));
    d.paramByName(QStringLiteral("data_movimentacao")).setAsDateTime(DateTime(text(m, r, "DATA_MOVIMENTACAO").toDouble()));
    d.paramByName(QStringLiteral("ID_LINHA_PRODUCAO")).setAsInteger(text(m, r, "ID_LINHA_PRODUCAO").toInt());
    d.paramByName(QStringLiteral("CODIGO_ALMOXARIFADO"))
        .setAsInteger(run.byWarehouse ? text(m, r, "CODIGO_ALMOXARIFADO").toInt() : 0);
    d.open();
    QStringList literal;
    for (int i = 0; i < d.recordCount(); ++i)
        literal << text(d, i, "SEQUENCIA") + QLatin1Char('|') + text(d, i, "CODIGO_SIF") + QLatin1Char('|')
                       + text(d, i, "CODIGO_ALMOXARIFADO");
    return literal;
}

// Holds each group's list against the literal detail, once per group.
void checkAgainstLiteral(const QString& alias, db::Query& m, const RunSpec& run, const MasterCounts& counts,
                         ListsCheck& out)
{
    for (auto it = counts.firstRowOfGroup.cbegin(); it != counts.firstRowOfGroup.cend(); ++it) {
        QStringList literal = literalSides(alias, m, it.value(), run);
        QStringList listed = out.byGroup.value(it.key());
        // Both lists are sorted because only their content is compared here; the order was already
        // checked against the master.
        literal.sort();
        listed.sort();
        // The master's count decides which rule holds. With as many literal sides as counted, the
        // lists must be equal.
        if (literal.size() == counts.perGroup.value(it.key())) {
            EXPECT_EQ(listed, literal) << qPrintable(it.key());
            ++out.completeInLiteral;
        } else {
            for (const QString& side : std::as_const(literal))
                EXPECT_TRUE(listed.contains(side)) << qPrintable(side) << " of the literal list is listed";
            ++out.partialInLiteral;
        }
    }
}

// Reads the master and the lists of a run and checks that the lists hold exactly what the
// master counts, in its order; then holds each group's list against the literal detail.
ListsCheck checkLists(const QString& alias, const RunSpec& run, bool bySif)
{
    ListsCheck out;
    db::Query m(alias);
    m.sql() = qRelatorioSql();
    bindRun(m, run);
    m.open();
    db::Query l(alias);
    l.sql() = qRelatorioItemSql();
    bindRun(l, run);
    // Bound here because bindRun sets only the parameters the master shares with the lists.
    l.paramByName(QStringLiteral("exibir_sif")).setAsInteger(bySif ? 1 : 0);
    l.open();

    // The order matters: the counts are what the lists are checked against, and checkListRows
    // fills the groups that checkAgainstLiteral reads further down.
    const MasterCounts counts = countMaster(m, bySif);
    checkListRows(l, counts, bySif, out);
    checkListsPerDay(alias, m, l, run, bySif);
    out.groups = int(counts.perGroup.size());
    checkAgainstLiteral(alias, m, run, counts, out);
    return out;
}

// Gives each test a reference server with the fixture plant and an open connection. The helpers
// open their queries under the name "Data_Base", so calling connect again changes the account they
// run as without touching them.
class ShippingMappingQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        refserver::install();
        connect(false);
    }

    void connect(bool restricted)
    {
        // The assignment destroys the previous connection before the new one takes its name, so a
        // test can switch between the full and the restricted account midway.
        database = std::make_unique<db::Database>();
        database->setDatabaseName(QStringLiteral("Data_Base"));
        database->setDriverName(QStringLiteral("ORACLE"));
        database->setParams(server.connectionParams(restricted));
        database->open();
        // A role belongs to the session that sets it, so it is set again after each connection.
        db::Query role(QStringLiteral("Data_Base"));
        role.setSql(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY ") + server.rolePassword());
        role.execSql();
    }

    QStringList lines()
    {
        db::Query q(QStringLiteral("Data_Base"));
        q.sql() = qLinhaSql();
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << QStringLiteral("%1|%2").arg(q.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).asInteger())
                       .arg(q.fieldByName(QStringLiteral("DESCRICAO")).asString());
        return out;
    }

    // Rows as "line|shipped|slaughtered|warehouse|ref|cut|class|count|sif|whcode|company|wh total";
    // the fixed columns (SIF line, user, grand total) are checked once per row.
    QStringList master(const QDate& from, const QDate& to, int line, int breakByWarehouse, int* grandTotal = nullptr)
    {
        db::Query q(QStringLiteral("Data_Base"));
        q.sql() = qRelatorioSql();
        q.paramByName(QStringLiteral("data_inicial")).setAsDateTime(DateTime::fromDate(from));
        q.paramByName(QStringLiteral("data_final")).setAsDateTime(DateTime::fromDate(to));
        q.paramByName(QStringLiteral("id_linha_producao")).setAsInteger(line);
        q.paramByName(QStringLiteral("quebrar_almoxarifado")).setAsInteger(breakByWarehouse);
        q.paramByName(QStringLiteral("dia")).setValue(QVariant(), db::FieldType::DateTime);
        q.paramByName(QStringLiteral("dia_limite")).setValue(QVariant(), db::FieldType::DateTime);
        q.open();
        // The order counts as well as the names, because the comparison is made on the list of
        // columns as the statement returns them.
        const QStringList expectedColumns = {
            QStringLiteral("SIF"), QStringLiteral("NOME_USUARIO"), QStringLiteral("DESCRICAO_LINHA"),
            QStringLiteral("DATA_MOVIMENTACAO"), QStringLiteral("DATA_ABATE"), QStringLiteral("ALMOXARIFADO"),
            QStringLiteral("REFERENCIA_RASTREABILIDADE"), QStringLiteral("DESCRICAO"),
            QStringLiteral("RESULTADO_CLASSIFICACAO"), QStringLiteral("TOTAL_CLASSIFICACAO"),
            QStringLiteral("TOTAL_GERAL"), QStringLiteral("CODIGO_SIF"), QStringLiteral("CODIGO_ALMOXARIFADO"),
            QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("ID_LINHA_PRODUCAO"), QStringLiteral("TOTAL_ALMOXARIFADO")};
        QStringList columns;
        for (int i = 0; i < q.fieldCount(); ++i)
            columns << q.field(i).fieldName().toUpper();
        EXPECT_EQ(columns, expectedColumns);

        QStringList out;
        int sum = 0;
        // Marks that no row has been read. The first row sets the value, and the following rows
        // must repeat it.
        int grand = -1;
        for (q.first(); !q.eof(); q.next()) {
            const auto f = [&](const char* name) -> db::Field& { return q.fieldByName(QString::fromLatin1(name)); };
            const int lineId = int(f("ID_LINHA_PRODUCAO").asInteger());
            const QString sif = f("SIF").asString();
            EXPECT_EQ(sif, lineId == 20
                               ? QStringLiteral("Serviço de Inspeção Federal - SIF 4321           Goiânia - GO")
                               : QStringLiteral("Serviço de Inspeção Federal - SIF 1234           Campo Grande - MS"));
            EXPECT_EQ(f("NOME_USUARIO").asString(), database->paramValue(QStringLiteral("USER NAME")));
            EXPECT_TRUE(f("DESCRICAO_LINHA").asString().startsWith(QStringLiteral(" %1 - ").arg(lineId, 8, 10, QLatin1Char('0'))));
            if (grand < 0)
                grand = int(f("TOTAL_GERAL").asInteger());
            EXPECT_EQ(f("TOTAL_GERAL").asInteger(), grand);
            sum += int(f("TOTAL_CLASSIFICACAO").asInteger());
            out << QStringList{QString::number(lineId), dayOf(f("DATA_MOVIMENTACAO")), dayOf(f("DATA_ABATE")),
                               f("ALMOXARIFADO").isNull() ? QStringLiteral("-") : f("ALMOXARIFADO").asString(),
                               f("REFERENCIA_RASTREABILIDADE").asString(), f("DESCRICAO").asString(),
                               f("RESULTADO_CLASSIFICACAO").asString(), f("TOTAL_CLASSIFICACAO").asString(),
                               f("CODIGO_SIF").asString(), f("CODIGO_ALMOXARIFADO").asString(),
                               f("CODIGO_EMPRESA").asString(), f("TOTAL_ALMOXARIFADO").asString()}
                       .join(QLatin1Char('|'));
        }
        // Without rows the marker is still -1 and the sum 0, so the comparison makes sense only
        // when something was read.
        if (!out.isEmpty()) {
            EXPECT_EQ(grand, sum) << "grand total is the sum of the group counts";
        }
        // An empty run reports 0, since there is no row to take a total from.
        if (grandTotal)
            *grandTotal = out.isEmpty() ? 0 : grand;
        return out;
    }

    // "sequence|sif|warehouse" lines, and the TOTAL column (the same on every row).
    QStringList literalItems(const QString& classification, int reference, const QDate& slaughtered, const QDate& shipped,
                      int warehouse, int line, int* total = nullptr)
    {
        db::Query q(QStringLiteral("Data_Base"));
        q.sql() = reference::literalRelatorioItemSql();
        q.paramByName(QStringLiteral("classificacao")).setAsString(classification);
        q.paramByName(QStringLiteral("referencia")).setAsInteger(reference);
        q.paramByName(QStringLiteral("data_abate")).setAsDateTime(DateTime::fromDate(slaughtered));
        q.paramByName(QStringLiteral("data_movimentacao")).setAsDateTime(DateTime::fromDate(shipped));
        q.paramByName(QStringLiteral("CODIGO_ALMOXARIFADO")).setAsInteger(warehouse);
        q.paramByName(QStringLiteral("ID_LINHA_PRODUCAO")).setAsInteger(line);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next()) {
            out << QStringLiteral("%1|%2|%3").arg(q.fieldByName(QStringLiteral("SEQUENCIA")).asString(),
                                                  q.fieldByName(QStringLiteral("CODIGO_SIF")).asString(),
                                                  q.fieldByName(QStringLiteral("CODIGO_ALMOXARIFADO")).asString());
            EXPECT_EQ(q.fieldByName(QStringLiteral("TOTAL")).asInteger(), q.recordCount());
        }
        // Taken from the number of rows because an empty result has no TOTAL column to read; the
        // loop has checked that both agree when there are rows.
        if (total)
            *total = q.recordCount();
        return out;
    }

    // Declared before the connection, so it is destroyed after it and outlives the open session.
    refserver::TestServer server;
    std::unique_ptr<db::Database> database;
    const QString S1 = day(fixture::firstShippingDay());
    const QString S2 = day(fixture::lastShippingDay());
    const QString D0 = day(fixture::slaughterDay());
    const QString D1 = day(fixture::secondSlaughterDay());
};

TEST_F(ShippingMappingQueries, QueriesCarryTheMarkerComment)
{
    EXPECT_TRUE(qLinhaSql().first().startsWith(QStringLiteral("select /*PRG #8183*/")));
    // A count of exactly one fails both when the marker is gone and when it is repeated in a
    // subquery.
    EXPECT_EQ(qRelatorioItemSql().join(QLatin1Char('\n')).count(QStringLiteral("SELECT /*PRG #8183*/")), 1);
    EXPECT_EQ(qRelatorioSql().join(QLatin1Char('\n')).count(QStringLiteral("SELECT /*PRG #8183*/")), 1);
    EXPECT_EQ(qRelatorioPecaSql().join(QLatin1Char('\n')).count(QStringLiteral("/*PRG #8183*/")), 1);
}

TEST_F(ShippingMappingQueries, LineSelectorListsActiveLinesOfPermittedCompanies)
{
    // 11 is inactive, 30 belongs to a company this account may not see.
    EXPECT_EQ(lines(), (QStringList{"0|<Todas>", "10|10 - ABATE BOVINOS", "20|20 - QUARTEIO"}));
    connect(true);
    EXPECT_EQ(lines(), (QStringList{"0|<Todas>", "10|10 - ABATE BOVINOS"}));
}

TEST_F(ShippingMappingQueries, MasterForAllLinesCountsEachSideOncePerGroup)
{
    int grand = 0;
    const QStringList rows = master(fixture::firstShippingDay(), fixture::lastShippingDay(), 0, 0, &grand);
    // The shared middle of a row: origin SIF, warehouse code and company. The code is 0 because
    // the run is not broken by warehouse, and the number appended after it is the warehouse total.
    const QString c1 = QStringLiteral("|1234|0|1|"), c2 = QStringLiteral("|4321|0|2|");
    // The last number is the total of one line, shipping day and slaughter day: 2 + 1 + 3 + 4 + 1
    // + 2 = 13 for the first six rows. The order of the rows is part of the expectation.
    const QStringList expected = {
        // line 10, shipped S1, slaughtered D0: 13 sides.
        "10|" + S1 + "|" + D0 + "|-|3|DIANTEIRO|EX|2" + c1 + "13",           // 101B, 107A (kit)
        "10|" + S1 + "|" + D0 + "|-|1|TRASEIRO|B|1" + c1 + "13",             // 103B: no age class is fine here
        "10|" + S1 + "|" + D0 + "|-|1|TRASEIRO|C|3" + c1 + "13",             // 106A in two warehouses, 106B
        "10|" + S1 + "|" + D0 + "|-|1|TRASEIRO|EX|4" + c1 + "13",            // 101A (00:00:00), 102A (48 m), 107A, 107B
        "10|" + S1 + "|" + D0 + "|-|1|TRASEIRO|EX|1|9999|0|1|13",            // 109A, other origin SIF
        "10|" + S1 + "|" + D0 + "|-|1|TRASEIRO|EX / MATURADO|2" + c1 + "13", // 102B, 104A (no age class)
        "10|" + S2 + "|" + D0 + "|-|1|TRASEIRO|EX|1" + c1 + "1",             // 105A at 23:59:59
        "10|" + S2 + "|" + D1 + "|-|1|TRASEIRO|EX|1" + c1 + "1",             // 101A of the second day
        "11|" + S1 + "|" + D0 + "|-|1|TRASEIRO|EX|1" + c1 + "1",             // inactive line, still reported
        "20|" + S1 + "|" + D0 + "|-|2|PONTA DE AGULHA|EX|1" + c2 + "6",      // 201A
        "20|" + S1 + "|" + D0 + "|-|1|TRASEIRO|D|1" + c2 + "6",              // 206A transfer
        "20|" + S1 + "|" + D0 + "|-|1|TRASEIRO|EX|2" + c2 + "6",             // 203A, 204A transfers
        "20|" + S1 + "|" + D0 + "|-|1|TRASEIRO|EX / MATURADO|1|4321|0|1|6",  // 111A: record of company 1
        "20|" + S1 + "|" + D0 + "|-|1|TRASEIRO|EX / MATURADO|1" + c2 + "6",  // 202A
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(grand, 22);
}

TEST_F(ShippingMappingQueries, MasterBrokenByWarehouseSplitsGroupsAndWarehouseTotals)
{
    const QStringList rows = master(fixture::firstShippingDay(), fixture::firstShippingDay(), 10, 1);
    // The warehouse name now takes the place of the "-", and the code further along is 1 or 2
    // instead of 0.
    const QString w1 = QStringLiteral("|1 - CAMARA DE ESTOCAGEM|"), w2 = QStringLiteral("|2 - EXPEDICAO|");
    // The three "C" sides of the unbroken run become 2 and 1, as 106A lies in both warehouses. The
    // totals of 12 and 1 still add up to the 13 of that block.
    const QStringList expected = {
        "10|" + S1 + "|" + D0 + w1 + "3|DIANTEIRO|EX|2|1234|1|1|12",
        "10|" + S1 + "|" + D0 + w1 + "1|TRASEIRO|B|1|1234|1|1|12",
        "10|" + S1 + "|" + D0 + w1 + "1|TRASEIRO|C|2|1234|1|1|12",
        "10|" + S1 + "|" + D0 + w1 + "1|TRASEIRO|EX|4|1234|1|1|12",
        "10|" + S1 + "|" + D0 + w1 + "1|TRASEIRO|EX|1|9999|1|1|12",
        "10|" + S1 + "|" + D0 + w1 + "1|TRASEIRO|EX / MATURADO|2|1234|1|1|12",
        "10|" + S1 + "|" + D0 + w2 + "1|TRASEIRO|C|1|1234|2|1|1",
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(ShippingMappingQueries, MasterFiltersLinesCompaniesAndShippingDays)
{
    struct Case {
        const char* what;
        QDate from, to;
        int line;
        bool restricted;
        int rows, grand;
    };
    const QDate s1 = fixture::firstShippingDay(), s2 = fixture::lastShippingDay(), d0 = fixture::slaughterDay();
    const Case cases[] = {
        {"line 20 only", s1, s2, 20, false, 5, 6},
        {"inactive line chosen directly", s1, s2, 11, false, 1, 1},
        {"line of a company not permitted", s1, s2, 30, false, 0, 0},
        {"account limited to company 1", s1, s2, 0, true, 9, 16},
        {"first day only: S2 and the day before are out", s1, s1, 0, false, 12, 20},
        {"last day: 23:59:59 in, next 00:00:00 out", s2, s2, 0, false, 2, 2},
        {"day before: its 23:59:59 box", d0, d0, 0, false, 1, 1},
        {"range after everything", s2.addDays(2), s2.addDays(9), 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connect(c.restricted);
        // Starts at a value no case expects, so a total that was not written cannot pass for an
        // empty run's 0.
        int grand = -1;
        EXPECT_EQ(master(c.from, c.to, c.line, 0, &grand).size(), c.rows);
        EXPECT_EQ(grand, c.grand);
    }
}

// The literal detail, the reference the lists are held against: what it leaves out shows
// where a group's list used to be partial.
TEST_F(ShippingMappingQueries, LiteralDetailListsTheSidesOfOneGroup)
{
    struct Case {
        const char* what;
        QString classification;
        int reference;
        QDate slaughtered, shipped;
        int warehouse, line;
        QStringList expected;
    };
    const QDate s1 = fixture::firstShippingDay(), s2 = fixture::lastShippingDay();
    const QDate d0 = fixture::slaughterDay(), d1 = fixture::secondSlaughterDay();
    const Case cases[] = {
        {"EX of both age ranges, every origin SIF, components of a kit", "EX", 1, d0, s1, 0, 10,
         {"101A|1234|1", "102A|1234|1", "107A|1234|1", "107B|1234|1", "109A|9999|1"}},
        {"kit listed under its other component's cut", "EX", 3, d0, s1, 0, 10, {"101B|1234|1", "107A|1234|1"}},
        {"matured, the side without age class left out", "EX / MATURADO", 1, d0, s1, 0, 10, {"102B|1234|1"}},
        {"other result, once per warehouse", "C", 1, d0, s1, 0, 10, {"106A|1234|1", "106A|1234|2", "106B|1234|1"}},
        {"one warehouse", "C", 1, d0, s1, 2, 10, {"106A|1234|2"}},
        {"other result without age class", "B", 1, d0, s1, 0, 10, {}},
        {"end of the shipping day", "EX", 1, d0, s2, 0, 10, {"105A|1234|1"}},
        {"sequences restart per slaughter day", "EX", 1, d1, s2, 0, 10, {"101A|1234|1"}},
        {"inactive line", "EX", 1, d0, s1, 0, 11, {"110A|1234|1"}},
        {"transfers: a matured side is not listed under EX", "EX", 1, d0, s1, 0, 20, {"203A|4321|1", "204A|4321|1"}},
        {"transfers: record of another company not listed", "EX / MATURADO", 1, d0, s1, 0, 20, {"202A|4321|1"}},
        {"transfers: other result", "D", 1, d0, s1, 0, 20, {"206A|4321|1"}},
        {"chamber opening on line 20", "EX", 2, d0, s1, 0, 20, {"201A|4321|1"}},
        {"empty classification", "", 1, d0, s1, 0, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int total = -1;
        EXPECT_EQ(literalItems(c.classification, c.reference, c.slaughtered, c.shipped, c.warehouse, c.line, &total),
                  c.expected);
        EXPECT_EQ(total, c.expected.size());
    }
}

TEST_F(ShippingMappingQueries, MasterEqualsTheLiteralMaster)
{
    const QDate s1 = fixture::firstShippingDay(), s2 = fixture::lastShippingDay(), d0 = fixture::slaughterDay();
    // The runs cover every line and single lines, with and without the warehouse break, one day
    // and several, and a last range with no shipments where the results must agree on being empty.
    const RunSpec runs[] = {{d0, s2.addDays(2), 0, 0}, {d0, s2.addDays(2), 0, 1}, {s1, s1, 10, 1},
                        {s1, s2, 20, 0},         {s2, s2, 0, 1},            {s2.addDays(3), s2.addDays(9), 0, 0}};
    // Each run is repeated under both accounts, so the company restriction must act the same in
    // the production, literal and piecewise readings.
    for (const bool restricted : {false, true}) {
        connect(restricted);
        for (const RunSpec& run : runs) {
            SCOPED_TRACE(QStringLiteral("line %1, by warehouse %2, restricted %3, %4")
                             .arg(run.line).arg(run.byWarehouse).arg(restricted).arg(day(run.from)).toStdString());
            const QStringList whole = masterRows(QStringLiteral("Data_Base"), qRelatorioSql(), run);
            EXPECT_EQ(whole, masterRows(QStringLiteral("Data_Base"), reference::literalRelatorioSql(), run));
            const PiecedMaster pieced = piecedRows(QStringLiteral("Data_Base"), run);
            EXPECT_TRUE(pieced.rows == whole) << firstDifference(pieced.rows, whole);
            // The total is null exactly when the run has no rows; a 0 in an empty run would fail
            // here.
            EXPECT_EQ(pieced.grandTotal.isNull(), whole.isEmpty());
        }
    }
}

TEST_F(ShippingMappingQueries, ListsHoldEverySideTheMasterCounts)
{
    // Starts a day before the first shipping day, which brings in the one box shipped on the
    // slaughter day itself.
    const RunSpec run{fixture::slaughterDay(), fixture::lastShippingDay(), 0, 0};
    for (const bool bySif : {false, true}) {
        SCOPED_TRACE(bySif ? "by origin SIF" : "one list per group");
        const ListsCheck lists = checkLists(QStringLiteral("Data_Base"), run, bySif);
        EXPECT_EQ(lists.groups, 13);
        // "EX / MATURADO" and "B" on line 10 lost their sides without age class, "EX / MATURADO"
        // on line 20 its transfer of another company's animal.
        EXPECT_EQ(lists.partialInLiteral, 3);
        // Built by hand in the form of groupKey, up to the classification that each check appends.
        // Whole day numbers print without decimals, as they do in the key.
        const QString g = "10/" + QString::number(DateTime::fromDate(fixture::firstShippingDay()).days()) + "/"
                          + QString::number(DateTime::fromDate(fixture::slaughterDay()).days()) + "/<null>/1/";
        EXPECT_EQ(lists.byGroup.value(g + "EX / MATURADO"), (QStringList{"102B|1234|1", "104A|1234|1"}));
        EXPECT_EQ(lists.byGroup.value(g + "B"), (QStringList{"103B|1234|1"}));
        // Swaps the leading "10" for "20"; the rest of the key is the same for both lines.
        const QString g20 = QString(g).replace(0, 2, QStringLiteral("20"));
        EXPECT_EQ(lists.byGroup.value(g20 + "EX / MATURADO"), (QStringList{"111A|4321|1", "202A|4321|1"}));
        // A side in two warehouses is listed once per warehouse, as it is counted.
        EXPECT_EQ(lists.byGroup.value(g + "C"), (QStringList{"106A|1234|1", "106A|1234|2", "106B|1234|1"}));
    }
    const ListsCheck byWarehouse = checkLists(QStringLiteral("Data_Base"), {run.from, run.to, 0, 1}, false);
    EXPECT_EQ(byWarehouse.groups, 14);
}

TEST_F(ShippingMappingQueries, APieceIsTheMasterThenItsLists)
{
    // Four combinations, because the warehouse break changes the groups and the origin SIF changes
    // how their sides are divided into lists.
    for (const int byWarehouse : {0, 1}) {
        const RunSpec run{fixture::slaughterDay(), fixture::lastShippingDay(), 0, byWarehouse};
        for (const bool bySif : {false, true})
            expectPieceIsMasterThenLists(QStringLiteral("Data_Base"), run, bySif);
    }
}

// The lists a run keeps, read back list by list as the master reaches them: each list once,
// with its sides in order and its group's total, and a list asked out of turn is an error.
TEST_F(ShippingMappingQueries, KeptListsGiveEachListsSidesInTurn)
{
    const RunChoice choice{DateTime::fromDate(fixture::slaughterDay()), DateTime::fromDate(fixture::lastShippingDay()),
                           0, false};
    const DayRange days{choice.startDate.days(), choice.endDate.days() + 1};
    db::Query rows(QStringLiteral("Data_Base"));
    rows.sql() = qRelatorioItemSql();
    bindParameters(rows, listParameters(choice, 0, days, false));
    rows.open();
    const QStringList keyFields = listKeyFields(false);
    // Takes the rows from 0 up to the row count, here the full result, and cuts them into lists
    // where the key fields change.
    const SideLists lists(rows, 0, rows.recordCount(), keyFields);
    EXPECT_EQ(lists.sideCount(), rows.recordCount());
    // The checks on order further down ask for a second list, so a single one would not do.
    ASSERT_GT(lists.listCount(), 1);

    SideListPipeline pipeline;
    pipeline.setKeyFields(keyFields);
    const double firstLine = rows.valueAt(0, rows.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).index()).toDouble();
    // Lists are found by whole day, so any time within the shipping day is cut off.
    const double firstDay = std::floor(rows.valueAt(0, rows.fieldByName(QStringLiteral("DATA_MOVIMENTACAO")).index()).toDouble());
    pipeline.attach(lists, lists.firstListOf(firstLine, firstDay));
    // The list count serves as the answer for "none", one past the last valid index.
    EXPECT_EQ(lists.firstListOf(firstLine, firstDay + 1000), lists.listCount()) << "a day without lists";
    EXPECT_TRUE(pipeline.eof()) << "no list before the first seek";

    // Every row read back through the pipeline, list after list, as the statement gave them.
    int row = 0;
    // The row index runs on across the lists while the pipeline starts over in each, so a side
    // skipped, repeated or placed in the wrong list shifts the comparisons after it.
    for (int l = 0; l < lists.listCount(); ++l) {
        pipeline.seek(lists.list(l).key);
        for (pipeline.first(); !pipeline.eof(); pipeline.next(), ++row) {
            EXPECT_EQ(pipeline.value(QStringLiteral("SEQUENCIA")), rows.valueAt(row, rows.fieldByName(QStringLiteral("SEQUENCIA")).index()));
            EXPECT_EQ(pipeline.total(), text(rows, row, "TOTAL"));
            EXPECT_EQ(pipeline.value(QStringLiteral("RESULTADO_CLASSIFICACAO")).toString(),
                      text(rows, row, "RESULTADO_CLASSIFICACAO"));
        }
    }
    // Catches sides missing at the end, which the comparisons inside the loop cannot notice.
    EXPECT_EQ(row, rows.recordCount());
    EXPECT_THROW(pipeline.seek(lists.list(0).key), Exception) << "past the last list";
    pipeline.restart();
    // Restarting goes back to before the first list, so asking for the second skips one and is
    // refused.
    EXPECT_THROW(pipeline.seek(lists.list(1).key), Exception) << "the second list before the first";
    // Works without another restart, so the refused request has not moved the position.
    pipeline.seek(lists.list(0).key);
    EXPECT_FALSE(pipeline.eof());
}

// Traced transfers the literal detail could not list: a box number quartered from two animals,
// received for a third animal of another company; a transfer whose receiving check has no line
// and whose animal has no age class; one group under two origin SIF codes.
void writeTransferPlant(sqlite3* db)
{
    demoplant::PlantWriter w(db);
    w.company(1, QStringLiteral("Frigorífico Origem"), 1234, QStringLiteral("Campo Grande"), QStringLiteral("MS"), {});
    w.company(2, QStringLiteral("Frigorífico Destino"), 4321, QStringLiteral("Goiânia"), QStringLiteral("GO"), {});
    w.warehouse(1, 2, QStringLiteral("ESTOQUE"));
    w.line(20, QStringLiteral("QUARTEIO"), 2, true);
    w.age(1, QStringLiteral("ATE 24 MESES"), 0, 24);
    w.beefMaterials();
    w.product(1000, QStringLiteral("TRASEIRO BOI CAIXA"), 100);
    // Slaughter is dated at midnight and shipping at 08:00, so the shipping date carries a time
    // that the day-based parameters have to cover.
    const double d0 = DateTime::fromDate(fixture::slaughterDay()).days();
    const double shipped = DateTime::fromQDateTime(QDateTime(fixture::firstShippingDay(), QTime(8, 0))).days();
    // The second argument is the company and the last the age class: only animal 3 belongs to
    // company 1, and only animal 4 has no age class.
    w.slaughter(1, 2, d0, 1, 1);
    w.slaughter(2, 2, d0, 2, 1);
    w.slaughter(3, 1, d0, 3, 1);
    w.slaughter(4, 2, d0, 4, std::nullopt);
    w.slaughter(5, 2, d0, 5, 1);
    // Box 50 quartered from sides 1A and 2B; received as the box of animal 3 (company 1).
    w.lot(1, 50, 1000, 4321, 1, std::nullopt, std::nullopt);
    w.quartering(1, 1, 1, 1, 20);
    // A second lot under box number 50, from another animal. The one receiving record for that
    // number then meets two quartered sides, which is why a count of 2 is expected.
    w.lot(2, 50, 1000, 4321, 1, std::nullopt, std::nullopt);
    w.quartering(2, 2, 2, 2, 20);
    w.orderItem(1, 5001, shipped);
    w.lot(3, 50, 1000, 4321, 1, 1, 9003);
    w.receivingCheck(1, 9003, 3, 1, QStringLiteral("EX"), 1, 20);
    // Animal 4: no age class, no line on its receiving check, origin SIF 9999.
    w.lot(4, 60, 1000, 9999, 1, std::nullopt, std::nullopt);
    w.quartering(3, 4, 1, 4, 20);
    w.orderItem(2, 5002, shipped);
    w.lot(5, 60, 1000, 9999, 1, 2, 9004);
    w.receivingCheck(2, 9004, 4, 1, QStringLiteral("D"), std::nullopt, std::nullopt);
    // Animal 5: the same group "D" under SIF 4321.
    w.lot(6, 70, 1000, 4321, 1, std::nullopt, std::nullopt);
    w.quartering(4, 5, 1, 6, 20);
    w.orderItem(3, 5003, shipped);
    w.lot(7, 70, 1000, 4321, 1, 3, 9005);
    w.receivingCheck(3, 9005, 5, 1, QStringLiteral("D"), std::nullopt, 20);
}

TEST(ShippingMappingTransfers, EveryCountedTransferIsListed)
{
    refserver::install();
    // Declared before the connection, so the directory is removed only after the database inside
    // it is closed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("transfers.db"));
    refserver::createReferenceDatabase(path, QStringLiteral("ROLEPW"), {{QStringLiteral("ALL"), QStringLiteral("PW"), {1, 2}}},
                                       writeTransferPlant);
    db::Database database;
    database.setDatabaseName(QStringLiteral("Transfers"));
    database.setParams({QStringLiteral("SERVER NAME=") + path, QStringLiteral("USER NAME=ALL"), QStringLiteral("PASSWORD=PW")});
    database.open();
    db::Query role(QStringLiteral("Transfers"));
    role.setSql(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY ROLEPW"));
    role.execSql();

    const RunSpec run{fixture::firstShippingDay(), fixture::firstShippingDay(), 0, 0};
    const QStringList rows = masterRows(QStringLiteral("Transfers"), qRelatorioSql(), run);
    EXPECT_EQ(rows, masterRows(QStringLiteral("Transfers"), reference::literalRelatorioSql(), run));
    // "D" under two SIF codes; "EX / MATURADO" counts box 50 once per quartered side, both
    // under the received animal's sequence.
    QStringList counted;
    // Keeps classification, count, origin SIF and company, by their position in the master's
    // columns. The pattern strips the names, so "TOTAL_CLASSIFICACAO=1" becomes "1".
    for (const QString& r : rows) {
        const QStringList c = r.split(QLatin1Char('|'));
        counted << QStringList{c[8], c[9], c[11], c[13]}.join(QLatin1Char('|')).remove(QRegularExpression(QStringLiteral("[A-Z_]+=")));
    }
    EXPECT_EQ(counted, (QStringList{"D|1|4321|2", "D|1|9999|2", "EX / MATURADO|2|4321|1"}));

    const QString g = "20/" + QString::number(DateTime::fromDate(fixture::firstShippingDay()).days()) + "/"
                      + QString::number(DateTime::fromDate(fixture::slaughterDay()).days()) + "/<null>/1/";
    const ListsCheck one = checkLists(QStringLiteral("Transfers"), run, false);
    // Both groups of this plant are partial: the literal detail leaves sides out of "D" and out of
    // "EX / MATURADO".
    EXPECT_EQ(one.partialInLiteral, 2);
    EXPECT_EQ(one.byGroup.value(g + "D"), (QStringList{"4A|9999|1", "5A|4321|1"}));
    // The number is that of animal 3, which was received, and the letters are those of the two
    // quartered sides, 1A and 2B.
    EXPECT_EQ(one.byGroup.value(g + "EX / MATURADO"), (QStringList{"3A|4321|1", "3B|4321|1"}));
    const ListsCheck bySif = checkLists(QStringLiteral("Transfers"), run, true);
    // Split by origin SIF, the list for 4321 comes before the one for 9999, so 5A now precedes 4A;
    // in one list the sequence alone decided.
    EXPECT_EQ(bySif.byGroup.value(g + "D"), (QStringList{"5A|4321|1", "4A|9999|1"}));
}

// The demo generator counts, as it writes, what the report will count; the master query over
// its whole period must agree, group by group.
TEST(ShippingMappingDemoPlant, MasterTotalsMatchWhatTheGeneratorWrote)
{
    refserver::install();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.db"));
    // Filled by the callback while the database is being created, so it can be read only after
    // that call returns.
    demoplant::DemoSummary summary;
    refserver::createReferenceDatabase(path, QStringLiteral("ROLEPW"), {{QStringLiteral("ALL"), QStringLiteral("PW"), {1, 2, 3}}},
                                       [&](sqlite3* db) { summary = demoplant::writeDemoPlant(db, {7, 1}); });
    // Each branch of the classification must occur in the generated data; otherwise the agreement
    // checked below would say nothing about it.
    for (const char* branch : {"EX / Maturados", "EX / Maturados / Transferencia Rastreada", "EX / PRECOCE",
                                  "EX / PRECOCE / Transferencia Rastreada", "EX", "EX / Transferencia Rastreada",
                                  "DEMAIS", "DEMAIS / Transferencia Rastreada"})
        EXPECT_GT(summary.cases.value(QString::fromUtf8(branch)), 0) << branch;

    db::Database database;
    database.setDatabaseName(QStringLiteral("Demo"));
    database.setParams({QStringLiteral("SERVER NAME=") + path, QStringLiteral("USER NAME=ALL"), QStringLiteral("PASSWORD=PW")});
    database.open();
    db::Query role(QStringLiteral("Demo"));
    role.setSql(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY ROLEPW"));
    role.execSql();

    db::Query q(QStringLiteral("Demo"));
    q.sql() = qRelatorioSql();
    q.paramByName(QStringLiteral("data_inicial")).setAsDateTime(DateTime::fromDate(summary.firstShipping));
    q.paramByName(QStringLiteral("data_final")).setAsDateTime(DateTime::fromDate(summary.lastShipping));
    q.paramByName(QStringLiteral("id_linha_producao")).setAsInteger(0);
    // The warehouse break divides the groups further, but the sums per classification and the
    // grand total do not depend on it.
    q.paramByName(QStringLiteral("quebrar_almoxarifado")).setAsInteger(1);
    q.paramByName(QStringLiteral("dia")).setValue(QVariant(), db::FieldType::DateTime);
    q.paramByName(QStringLiteral("dia_limite")).setValue(QVariant(), db::FieldType::DateTime);
    q.open();
    ASSERT_FALSE(q.isEmpty());
    QMap<QString, qint64> byClass;
    for (q.first(); !q.eof(); q.next())
        byClass[q.fieldByName(QStringLiteral("RESULTADO_CLASSIFICACAO")).asString()] +=
            q.fieldByName(QStringLiteral("TOTAL_CLASSIFICACAO")).asInteger();
    // The loop above ended past the last row, so the query is moved back to a row before its total
    // is read.
    q.first();
    EXPECT_EQ(q.fieldByName(QStringLiteral("TOTAL_GERAL")).asInteger(), summary.shippedSides());
    // Whole maps are compared, so a classification known to only one side fails as well as a wrong
    // count.
    EXPECT_EQ(byClass, summary.shippedSidesByClassification);

    // The literal master agrees row for row, and no group's list is empty or partial, where
    // the literal detail left some out.
    const RunSpec run{summary.firstShipping, summary.lastShipping, 0, 1};
    const QStringList whole = masterRows(QStringLiteral("Demo"), qRelatorioSql(), run);
    EXPECT_EQ(whole, masterRows(QStringLiteral("Demo"), reference::literalRelatorioSql(), run));
    // Read in pieces of days as the report reads it, line by line across the pieces: the same
    // rows in the same order, and the same grand total.
    const PiecedMaster pieced = piecedRows(QStringLiteral("Demo"), run);
    // Makes sure the run really was divided; read as a single piece, the comparison below would
    // not test how pieces are joined.
    EXPECT_GT(pieced.pieces, 3);
    EXPECT_TRUE(pieced.rows == whole) << firstDifference(pieced.rows, whole);
    EXPECT_EQ(pieced.grandTotal.toLongLong(), summary.shippedSides());
    const ListsCheck lists = checkLists(QStringLiteral("Demo"), run, false);
    // The left side counts groups with listed sides and the right side the master's groups, so a
    // group without a list would make them differ.
    EXPECT_EQ(lists.byGroup.size(), lists.groups);
    // Shows that the demo plant holds sides the literal detail misses, so the lists were tested on
    // such cases here too.
    EXPECT_GT(lists.partialInLiteral, 0);
    for (const bool bySif : {false, true})
        expectPieceIsMasterThenLists(QStringLiteral("Demo"), run, bySif);
}

} // namespace
