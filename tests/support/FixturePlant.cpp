/*
 * Fills an empty reference database with a small, fixed plant whose rows are chosen to sit on the
 * edges of date, age, line and result conditions. Registers are written first, then slaughter
 * records, then the sides shipped from them, and last the transfers between companies, since later
 * rows refer to earlier ones by number. One FixtureBuilder passes through the last two steps and
 * hands out the running numbers. Record and box numbers are fixed by hand, so a test can name a
 * single case.
 */
#include "support/FixturePlant.h"

#include "platform/core/DateTime.h"
#include "platform/demoplant/Logo.h"
#include "platform/demoplant/PlantWriter.h"

#include <QTime>

namespace valto::refserver {

namespace {

// Gives a moment as a number of days with the time as its fraction, so 06:00 adds 0.25. Without a
// time it is midnight, the first instant of the day.
double at(const QDate& day, const QTime& time = QTime(0, 0))
{
    return DateTime::fromQDateTime(QDateTime(day, time)).days();
}

// Keeps the running numbers next to the writer, so that a row and the rows referring to it get the
// same number. Two builders on one database would both start at 1 and repeat numbers.
class FixtureBuilder {
public:
    explicit FixtureBuilder(sqlite3* db) : w(db) {}

    // One quartered side with its box, shipped once.
    qint64 side(qint64 record, int side, int line, int product, int box, int sif, int warehouse, double shipped,
                std::optional<qint64> receiptItem = std::nullopt)
    {
        // The lot comes first because the quartering row stores its number.
        const qint64 lot = shippedLot(box, product, sif, warehouse, shipped, receiptItem);
        w.quartering(++m_quartering, record, side, lot, line);
        return lot;
    }
    // Another lot of an existing box (moved to another warehouse) that was shipped too.
    qint64 shippedLot(int box, int product, int sif, int warehouse, double shipped,
                      std::optional<qint64> receiptItem = std::nullopt)
    {
        // A new order item is made for each lot, so two lots of one box can carry different
        // shipping times.
        ++m_orderItem;
        w.orderItem(m_orderItem, 5000 + int(m_orderItem), shipped);
        w.lot(++m_lot, box, product, sif, warehouse, m_orderItem, receiptItem);
        return m_lot;
    }

    demoplant::PlantWriter w;

private:
    // Incremented before use, so numbering starts at 1. Order items and lots advance together,
    // while quarterings fall behind when a lot is added without a side.
    qint64 m_quartering = 0;
    qint64 m_orderItem = 0;
    qint64 m_lot = 0;
};

// Companies, warehouses, lines, ages and products.
void writeRegisters(demoplant::PlantWriter& w)
{
    // The three companies cover a bitmap logo, a PNG logo and none. The numbers 1234, 4321 and 777
    // come back as the sif argument of their sides below.
    w.company(1, QStringLiteral("Frigorífico Valto Ltda"), 1234, QStringLiteral("Campo Grande"), QStringLiteral("MS"),
              demoplant::drawLogo(QStringLiteral("FV"), QColor(0, 51, 128), "BMP"));
    w.company(2, QStringLiteral("Frigorífico São João S.A."), 4321, QStringLiteral("Goiânia"), QStringLiteral("GO"),
              demoplant::drawLogo(QStringLiteral("SJ"), QColor(128, 0, 0), "PNG"));
    w.company(3, QStringLiteral("Valto Carnes Norte Ltda"), 777, QStringLiteral("Araguaína"), QStringLiteral("TO"),
              QByteArray());

    // Warehouse numbers repeat between companies, so a warehouse is identified by number and
    // company together.
    w.warehouse(1, 1, QStringLiteral("CAMARA DE ESTOCAGEM"));
    w.warehouse(2, 1, QStringLiteral("EXPEDICAO"));
    w.warehouse(1, 2, QStringLiteral("ESTOQUE GOIANIA"));
    w.warehouse(1, 3, QStringLiteral("ESTOQUE NORTE"));

    w.line(10, QStringLiteral("ABATE BOVINOS"), 1, true);
    w.line(11, QStringLiteral("DESOSSA ANTIGA"), 1, false);
    w.line(20, QStringLiteral("QUARTEIO"), 2, true);
    w.line(30, QStringLiteral("LINHA NORTE"), 3, true);

    // The bands join without gap or overlap: 24 months falls in the first and 25 in the second.
    w.age(1, QStringLiteral("ATE 24 MESES"), 0, 24);
    w.age(2, QStringLiteral("25 A 36 MESES"), 25, 36);
    w.age(3, QStringLiteral("37 A 48 MESES"), 37, 48);
    w.age(4, QStringLiteral("ACIMA DE 48 MESES"), 49, 120);

    w.beefMaterials();
    w.product(1000, QStringLiteral("TRASEIRO BOI CAIXA"), 100);
    w.product(2000, QStringLiteral("PONTA DE AGULHA BOI CAIXA"), 200);
    w.product(3000, QStringLiteral("DIANTEIRO BOI CAIXA"), 300);
    w.product(4000, QStringLiteral("MIUDOS BOI CAIXA"), 400);
    w.product(5000, QStringLiteral("KIT TRASEIRO + DIANTEIRO"), 500);
    // Product 5000 is made of 1000 and 3000, and 6000 of 2000 and 3000. Boxes 12 and 13 hold these
    // two kits.
    w.composition(5000, 1000);
    w.composition(5000, 3000);
    w.product(6000, QStringLiteral("KIT ROMANEIO"), 100, true);
    w.composition(6000, 2000);
    w.composition(6000, 3000);
}

// Chamber openings and slaughter records.
void writeSlaughter(demoplant::PlantWriter& w)
{
    const QDate d0 = fixture::slaughterDay();
    const QDate d1 = fixture::secondSlaughterDay();
    w.opening(1, 1, 1, at(d1, QTime(6, 0)), true);
    w.opening(2, 1, 2, at(d1, QTime(6, 0)), false);
    w.opening(3, 2, 1, at(d1, QTime(6, 0)), false);
    w.opening(4, 3, 1, at(d1, QTime(6, 0)), false);

    struct Record {
        qint64 id;
        int company;
        QDate day;
        int sequence;
        std::optional<int> age;
    };
    // Records 3 and 4 have no age. Sequences are unique only within a company and day: record 19
    // reuses 101 of record 1 on the second day.
    const Record records[] = {
        {1, 1, d0, 101, 1},  {2, 1, d0, 102, 3},  {3, 1, d0, 103, {}},  {4, 1, d0, 104, {}},
        {5, 1, d0, 105, 2},  {6, 1, d0, 106, 1},  {7, 1, d0, 107, 1},   {8, 1, d0, 108, 1},
        {9, 1, d0, 109, 1},  {10, 1, d0, 110, 1}, {11, 2, d0, 201, 1},  {12, 3, d0, 301, 1},
        {13, 1, d0, 111, 1}, {14, 2, d0, 202, 1}, {15, 2, d0, 203, 1},  {16, 2, d0, 204, 3},
        {17, 2, d0, 205, 1}, {18, 2, d0, 206, 1}, {19, 1, d1, 101, 1},  {20, 1, d0, 112, 1},
    };
    for (const Record& r : records)
        w.slaughter(r.id, r.company, at(r.day), r.sequence, r.age);
}

// The sides quartered from the records, each with its box, and when each was shipped.
void writeShippedSides(FixtureBuilder& b)
{
    demoplant::PlantWriter& w = b.w;
    const QDate d0 = fixture::slaughterDay();
    const QDate s1 = fixture::firstShippingDay();
    const QDate s2 = fixture::lastShippingDay();
    // Eight o'clock on the first shipping day is the ordinary case, so a side with another time is
    // there to test that time.
    const double S1 = at(s1, QTime(8, 0));
    const QString ex = QStringLiteral("EX");
    // Chamber openings: (opening, record, side, result), then the side's box.
    w.openingItem(2, 1, 1, ex);
    // Shipped at midnight, the very first instant of the first shipping day.
    b.side(1, 1, 10, 1000, 1, 1234, 1, at(s1));
    w.openingItem(2, 1, 2, ex);
    b.side(1, 2, 10, 3000, 2, 1234, 1, S1);
    w.openingItem(2, 2, 1, ex);
    b.side(2, 1, 10, 1000, 3, 1234, 1, S1);
    // The sides of record 2 belong to different openings, 2 and 1, so an opening cannot be derived
    // from the record alone.
    w.openingItem(1, 2, 2, ex);
    b.side(2, 2, 10, 1000, 4, 1234, 1, S1);
    w.openingItem(2, 3, 1, ex);
    b.side(3, 1, 10, 1000, 5, 1234, 1, S1);
    w.openingItem(2, 3, 2, QStringLiteral("B"));
    b.side(3, 2, 10, 1000, 6, 1234, 1, S1);
    w.openingItem(1, 4, 1, ex);
    b.side(4, 1, 10, 1000, 7, 1234, 1, S1);
    w.openingItem(2, 5, 1, ex);
    b.side(5, 1, 10, 1000, 8, 1234, 1, at(s2, QTime(23, 59, 59)));
    w.openingItem(2, 5, 2, ex);
    // One second after box 8, but already on the day following the last shipping day.
    b.side(5, 2, 10, 1000, 9, 1234, 1, at(s2.addDays(1)));
    w.openingItem(2, 6, 1, QStringLiteral("C"));
    b.side(6, 1, 10, 1000, 10, 1234, 1, S1);
    // Box 10 now has two shipped lots but a single quartering row. From here the numbers part: box
    // 11 gets quartering 11 and lot 12.
    b.shippedLot(10, 1000, 1234, 2, at(s1, QTime(9, 0)));
    w.openingItem(2, 6, 2, QStringLiteral("C"));
    b.side(6, 2, 10, 1000, 11, 1234, 1, S1);
    w.openingItem(2, 7, 1, ex);
    b.side(7, 1, 10, 5000, 12, 1234, 1, S1);
    w.openingItem(2, 7, 2, ex);
    b.side(7, 2, 10, 6000, 13, 1234, 1, S1);
    w.openingItem(2, 8, 1, ex);
    b.side(8, 1, 10, 4000, 14, 1234, 1, S1);
    // The opening item exists but has no result, which is a different case from a side without an
    // item.
    w.openingItem(2, 8, 2, std::nullopt);
    b.side(8, 2, 10, 1000, 15, 1234, 1, S1);
    w.openingItem(2, 9, 1, ex);
    // The sif 9999 belongs to none of the three companies.
    b.side(9, 1, 10, 1000, 16, 9999, 1, S1);
    w.openingItem(2, 10, 1, ex);
    b.side(10, 1, 11, 1000, 17, 1234, 1, S1);
    w.openingItem(3, 11, 1, ex);
    b.side(11, 1, 20, 2000, 18, 4321, 1, S1);
    w.openingItem(4, 12, 1, ex);
    b.side(12, 1, 30, 1000, 19, 777, 1, S1);
    w.openingItem(2, 19, 1, ex);
    // Boxes 20 to 25 are left out here because the transfers use them.
    b.side(19, 1, 10, 1000, 26, 1234, 1, at(s2, QTime(10, 0)));
    w.openingItem(2, 20, 1, ex);
    // Shipped in the last second of the slaughter day itself.
    b.side(20, 1, 10, 1000, 27, 1234, 1, at(d0, QTime(23, 59, 59)));
}

void writeTransfers(FixtureBuilder& b)
{
    const QString ex = QStringLiteral("EX");
    const double S1 = at(fixture::firstShippingDay(), QTime(8, 0));
    // Traced transfers received on line 20: (check, receipt item, record, side, result, sanitary maturation, line).
    struct Transfer {
        qint64 record;
        QString result;
        std::optional<int> maturation;
        std::optional<int> line;
        int box;
    };
    // Maturation covers 0, 1, 2 and none. Record 17 has no line and record 18 another result.
    // Record 13 was slaughtered by company 1, the others by company 2.
    const Transfer transfers[] = {
        {13, ex, 1, 20, 20},  {14, ex, 2, 20, 21},  {15, ex, {}, 20, 22},
        {16, ex, 0, 20, 23},  {17, ex, 0, {}, 24},  {18, QStringLiteral("D"), {}, 20, 25},
    };
    qint64 check = 0;
    for (const Transfer& t : transfers) {
        // The same number goes to the check and to the lot, which links the shipped box to its
        // receipt: record 13 gives 9013.
        const qint64 receiptItem = 9000 + t.record;
        b.w.receivingCheck(++check, receiptItem, t.record, 1, t.result, t.maturation, t.line);
        b.side(t.record, 1, 20, 1000, t.box, 4321, 1, S1, receiptItem);
    }
}

} // namespace

// Expects a database without plant rows, because the numbers are fixed or start at 1 and a second
// run would repeat them.
void writeFixturePlant(sqlite3* db)
{
    FixtureBuilder b(db);
    writeRegisters(b.w);
    writeSlaughter(b.w);
    writeShippedSides(b);
    writeTransfers(b);
}

} // namespace valto::refserver
