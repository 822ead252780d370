/*
 * Fills a SQLite database with an invented meat plant and returns a summary of what a report over
 * it should find. One Generator does the work: it writes the reference data first, then walks day
 * by day and company by company through slaughter, quartering, box lots and shipping. Rows go out
 * through the PlantWriter while the same steps tally the summary, so both must change together.
 * All chance comes from one seeded generator drawn in a fixed order, so an added or removed draw
 * shifts everything generated after it.
 */
#include "platform/demoplant/DemoPlant.h"

#include "platform/core/DateTime.h"
#include "platform/demoplant/Logo.h"
#include "platform/demoplant/PlantWriter.h"

#include <QTime>

#include <array>
#include <optional>

namespace valto::demoplant {

// Adds up the counters that quarterSide fills, which go up once per shipped lot and primal-cut
// reference; a kit box with two references therefore weighs two.
qint64 DemoSummary::shippedSides() const
{
    qint64 total = 0;
    for (qint64 n : shippedSidesByClassification)
        total += n;
    return total;
}

namespace {

// splitmix64: small, fast and the same on every platform, so a seed always gives the same plant.
class Random {
public:
    // Multiplying by an odd number and adding a constant, both modulo 2^64, keeps different seeds
    // on different states, and seed 0 works like the others.
    explicit Random(quint64 seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, as many as a double holds exactly, so the result lies from 0 up to
    // but not including 1.
    double uniform() { return double(next() >> 11) * 0x1.0p-53; }
    // Uses up one draw whatever p is, so changing a probability here does not itself shift the
    // sequence.
    bool chance(double p) { return uniform() < p; }
    // Gives 0 to n - 1. n must be positive: zero would divide by zero, and a negative one would
    // turn into a huge unsigned number.
    int below(int n) { return int(next() % quint64(n)); }

private:
    quint64 m_state;
};

constexpr int kDays = 28;
// At scale 1, three companies over 28 days make 3 * 28 * 12 = 1008 slaughter records and 2016
// sides.
constexpr int kAnimalsPerCompanyDay = 12;

constexpr int kTraseiro = 1000, kPonta = 2000, kDianteiro = 3000, kMiudos = 4000, kKit = 5000, kRomaneio = 6000;

// The codes must run from 1 in list order, since quarterSide finds a company by its code as an
// index. The line list must not be empty, as one of its entries is drawn for each side.
struct CompanyPlan {
    int code;
    QString name;
    int sif;
    QString city, state;
    QColor color;
    const char* logo;        // nullptr: no logo
    QList<int> activeLines;
};

const QString kEx = QStringLiteral("EX");
const QString kExMat = QStringLiteral("EX / MATURADO");

class Generator {
public:
    Generator(sqlite3* db, const DemoOptions& o) : w(db), rnd(o.seed), scale(qMax(1, o.scale)) {}

    // The reference data has to come first, because it also fills the companies that the day loop
    // walks. Ids and tallies pile up in the members, so each run needs a fresh Generator.
    DemoSummary run()
    {
        referenceData();
        // A fixed start keeps the output independent of the clock; with 28 days the last slaughter
        // falls on 31 March 2024.
        const QDate first(2024, 3, 4);
        s.firstSlaughter = first;
        s.lastSlaughter = first.addDays(kDays - 1);
        for (int dayIndex = 0; dayIndex < kDays; ++dayIndex) {
            const QDate day = first.addDays(dayIndex);
            for (const CompanyPlan& c : companies)
                slaughterDay(c, day, dayIndex);
        }
        return s;
    }

private:
    void referenceData()
    {
        companies = {
            {1, QStringLiteral("Frigorífico Valto S.A. - Unidade Campo Grande"), 2979, QStringLiteral("Campo Grande"),
             QStringLiteral("MS"), QColor(0, 51, 128), "BMP", {101, 102}},
            {2, QStringLiteral("Frigorífico Valto S.A. - Unidade Araguaína"), 4507, QStringLiteral("Araguaína"),
             QStringLiteral("TO"), QColor(128, 0, 0), "PNG", {201}},
            {3, QStringLiteral("Frigorífico São João Ltda"), 3250, QStringLiteral("Barretos"), QStringLiteral("SP"),
             QColor(0, 96, 48), nullptr, {301}},
        };
        for (const CompanyPlan& c : companies) {
            QByteArray logo;
            if (c.logo)
                logo = drawLogo(c.code == 3 ? QStringLiteral("SJ") : QStringLiteral("VALTO"), c.color, c.logo);
            w.company(c.code, c.name, c.sif, c.city, c.state, logo);
            // The summary repeats what was just written, with an empty logo format for a company
            // that has no logo.
            s.companies.append({c.code, c.name, c.sif, c.city, c.state, c.logo ? QString::fromLatin1(c.logo) : QString()});
            w.warehouse(1, c.code, QStringLiteral("CAMARA FRIA %1").arg(c.code));
            w.warehouse(2, c.code, QStringLiteral("EXPEDICAO %1").arg(c.code));
        }
        // The hundreds of a line number are its company's code, and quarterSide relies on that
        // when it divides by 100.
        w.line(101, QStringLiteral("ABATE E QUARTEIO"), 1, true);
        w.line(102, QStringLiteral("QUARTEIO 2"), 1, true);
        w.line(103, QStringLiteral("DESOSSA (DESATIVADA)"), 1, false);
        w.line(201, QStringLiteral("QUARTEIO ARAGUAINA"), 2, true);
        w.line(301, QStringLiteral("QUARTEIO BARRETOS"), 3, true);
        // These two are counted by hand and must follow the line calls above: five lines, of which
        // 103 is inactive.
        s.lines = 5;
        s.inactiveLines = 1;

        w.age(1, QStringLiteral("0 A 24 MESES"), 0, 24);
        w.age(2, QStringLiteral("25 A 36 MESES"), 25, 36);
        w.age(3, QStringLiteral("37 A 48 MESES"), 37, 48);
        w.age(4, QStringLiteral("ACIMA DE 48 MESES"), 49, 240);

        w.beefMaterials();
        w.product(kTraseiro, QStringLiteral("TRASEIRO BOI COM OSSO"), 100);
        w.product(kPonta, QStringLiteral("PONTA DE AGULHA BOI"), 200);
        w.product(kDianteiro, QStringLiteral("DIANTEIRO BOI COM OSSO"), 300);
        w.product(kMiudos, QStringLiteral("MIUDOS BOI CONGELADOS"), 400);
        w.product(kKit, QStringLiteral("KIT TRASEIRO + DIANTEIRO"), 500);
        w.composition(kKit, kTraseiro);
        w.composition(kKit, kDianteiro);
        w.product(kRomaneio, QStringLiteral("TRASEIRO BOI ROMANEIO"), 100, true);
        w.composition(kRomaneio, kPonta);
        w.composition(kRomaneio, kDianteiro);
    }

    // A moment is a count of days with the time as a fraction: 43200 seconds add 0.5, and 86399
    // still stay within the same day.
    static double at(const QDate& day, int seconds)
    {
        return DateTime::fromDate(day).days() + double(seconds) / 86400.0;
    }

    // A shipping moment one to five days after slaughter; a few exactly at the day's edges.
    double shippingTime(const QDate& slaughterDay)
    {
        const QDate day = slaughterDay.addDays(1 + rnd.below(5));
        // Gives a time from 06:00:00 to 21:59:59, so the edge times below come only from their own
        // branches.
        int seconds = 6 * 3600 + rnd.below(16 * 3600);
        if (rnd.chance(0.01)) {
            seconds = 86399;
            ++s.cases[QStringLiteral("caixa expedida às 23:59:59")];
        } else if (rnd.chance(0.01)) {
            seconds = 0;
            ++s.cases[QStringLiteral("caixa expedida às 00:00:00")];
        }
        // An invalid date means nothing has shipped yet, so the first call sets both ends of the
        // range.
        if (!s.firstShipping.isValid() || day < s.firstShipping)
            s.firstShipping = day;
        if (!s.lastShipping.isValid() || day > s.lastShipping)
            s.lastShipping = day;
        return at(day, seconds);
    }

    std::optional<int> drawAge()
    {
        // The limits are cumulative: 6% have no age, then 34%, 25%, 20% and 15% fall into classes
        // 1 to 4.
        const double u = rnd.uniform();
        if (u < 0.06)
            return std::nullopt;
        if (u < 0.40)
            return 1;
        if (u < 0.65)
            return 2;
        if (u < 0.85)
            return 3;
        return 4;
    }

    QString drawResult()
    {
        // Cumulative again: 70% EX, 10% C, 8% B, 6% DN, 4% SEM CLASS, and the last 2% a null
        // string, which callers tell apart with isNull.
        const double u = rnd.uniform();
        if (u < 0.70)
            return kEx;
        if (u < 0.80)
            return QStringLiteral("C");
        if (u < 0.88)
            return QStringLiteral("B");
        if (u < 0.94)
            return QStringLiteral("DN");
        if (u < 0.98)
            return QStringLiteral("SEM CLASS");
        return QString();   // null: recorded without a result
    }

    // The group the report puts a classified side into, or nothing.
    static std::optional<QString> chamberGroup(const QString& result, bool maturation, bool hasAge)
    {
        // The order of the tests matters: a result other than EX is its own group whatever the
        // age, matured EX needs no age either, and plain EX without an age gets no group.
        if (result.isNull())
            return std::nullopt;
        if (result != kEx)
            return result;
        if (maturation)
            return kExMat;
        if (!hasAge)
            return std::nullopt;
        return kEx;
    }
    // Works like chamberGroup, but a sanitary value above 0 takes the place of maturation and a
    // missing one counts as 0. Plain EX needs both an age and a line on the check.
    static std::optional<QString> transferGroup(const QString& result, std::optional<int> sanitary, bool hasAge,
                                                bool hasLine)
    {
        if (result.isNull())
            return std::nullopt;
        if (result != kEx)
            return result;
        if (sanitary.value_or(0) > 0)
            return kExMat;
        if (hasAge && hasLine)
            return kEx;
        return std::nullopt;
    }

    // Tallies the report branch a side falls under. A transferred EX side of age class 2 lands in
    // "EX / PRECOCE / Transferencia Rastreada", and one of class 3 in "EX / Transferencia
    // Rastreada".
    void countBranch(bool transfer, const QString& group, std::optional<int> age)
    {
        QString branch;
        if (group == kExMat)
            branch = QStringLiteral("EX / Maturados");
        else if (group == kEx)
            branch = (age && *age <= 2) ? QStringLiteral("EX / PRECOCE") : QStringLiteral("EX");
        else
            branch = QStringLiteral("DEMAIS");
        if (transfer)
            branch += QStringLiteral(" / Transferencia Rastreada");
        ++s.cases[branch];
    }

    // The box lots of one side's quartering: (product, primal-cut references it reports under).
    struct Cut {
        int product;
        QList<int> references;
    };
    // Whichever way the draws fall, the cuts cover references 1, 2 and 3 once each: the kit box
    // stands for 1 and 3, so only the cut for 2 joins it.
    QList<Cut> drawCuts()
    {
        QList<Cut> cuts;
        if (rnd.chance(0.05)) {
            cuts << Cut{kKit, {1, 3}} << Cut{kPonta, {2}};
            ++s.cases[QStringLiteral("caixa de produto composto")];
        } else {
            // Drawn only when the kit was not, so it comes to 2% of 95%, or 1.9% of the sides.
            if (rnd.chance(0.02)) {
                cuts << Cut{kRomaneio, {1}};
                ++s.cases[QStringLiteral("caixa de kit de romaneio")];
            } else {
                cuts << Cut{kTraseiro, {1}};
            }
            cuts << Cut{kPonta, {2}} << Cut{kDianteiro, {3}};
        }
        // With no references, this box is written as a lot but adds nothing to the classification
        // counts.
        if (rnd.chance(0.03))
            cuts << Cut{kMiudos, {}};
        return cuts;
    }

    // Writes two openings for the company's day, then each animal with its two sides. The openings
    // come first because the sides are booked under their ids.
    void slaughterDay(const CompanyPlan& c, const QDate& day, int dayIndex)
    {
        const double slaughterDate = DateTime::fromDate(day).days();
        const qint64 openingPlain = ++openingId;
        const qint64 openingMatured = ++openingId;
        // The quarter is six hours, so the plain opening falls one day and six hours after the
        // slaughter date, and the matured one three days and six hours after it.
        w.opening(openingPlain, c.code, 1, slaughterDate + 1.25, false);
        w.opening(openingMatured, c.code, 2, slaughterDate + 3.25, true);

        const int animals = kAnimalsPerCompanyDay * scale;
        for (int sequence = 1; sequence <= animals; ++sequence) {
            const qint64 record = ++recordId;
            const std::optional<int> age = drawAge();
            w.slaughter(record, c.code, slaughterDate, sequence, age);
            ++s.slaughterRecords;
            if (!age)
                ++s.cases[QStringLiteral("registro sem classe de idade")];
            for (int side = 1; side <= 2; ++side)
                quarterSide(c, day, dayIndex, record, side, age, openingPlain, openingMatured);
        }
    }

    // Follows one side from its line and classification to its box lots, writing the rows and
    // working out from the same values whether and where the report counts it. A transfer gets a
    // receiving check, any other side an opening item, and the group comes from the matching
    // function.
    void quarterSide(const CompanyPlan& c, const QDate& day, int dayIndex, qint64 record, int side,
                     std::optional<int> age, qint64 openingPlain, qint64 openingMatured)
    {
        // Where the side is quartered: usually its own plant; traced transfers go to another
        // line, most of them of the same company, some of another one.
        const bool transfer = rnd.chance(0.12);
        int line = c.activeLines[rnd.below(int(c.activeLines.size()))];
        if (c.code == 1 && dayIndex < 7 && rnd.chance(0.3)) {
            line = 103;
            ++s.cases[QStringLiteral("meia-carcaça na linha inativa")];
        }
        if (transfer && rnd.chance(0.3)) {
            const CompanyPlan& other = companies[(c.code % 3)];   // 1 -> 2, 2 -> 3, 3 -> 1
            line = other.activeLines.first();
            ++s.cases[QStringLiteral("transferência de registro de outra empresa")];
        }
        // Whole division gives the owner of the line: 103 / 100 is 1, 201 / 100 is 2.
        const int lineCompany = line / 100;

        const QString result = drawResult();
        std::optional<QString> group;
        std::optional<qint64> receiptItem;
        if (transfer) {
            // About 35% have no sanitary value, 32.5% have 0, and 32.5% have 1 to 3.
            const std::optional<int> sanitary =
                rnd.chance(0.35) ? std::optional<int>() : std::optional<int>(rnd.chance(0.5) ? 0 : 1 + rnd.below(3));
            const bool checkHasLine = !rnd.chance(0.05);
            receiptItem = ++receiptItemId;
            // A transfer without a result gets no check row, though its receipt item still goes
            // onto the lots; a chamber side without one is written with an empty result instead.
            if (!result.isNull())
                w.receivingCheck(++checkId, *receiptItem, record, side, result, sanitary,
                                 checkHasLine ? std::optional<int>(line) : std::nullopt);
            group = transferGroup(result, sanitary, age.has_value(), checkHasLine);
        } else {
            const bool matured = rnd.chance(0.2);
            w.openingItem(matured ? openingMatured : openingPlain, record, side,
                          result.isNull() ? std::nullopt : std::optional<QString>(result));
            group = chamberGroup(result, matured, age.has_value());
        }

        const int sif = companies[c.code - 1].sif;
        for (const Cut& cut : drawCuts()) {
            const int box = ++boxNumber;
            const bool shipped = !rnd.chance(0.08);
            std::optional<qint64> orderItem;
            if (shipped) {
                orderItem = ++orderItemId;
                // Whole division puts neighbouring items into one order: items 1 to 39 go to
                // 100000, 40 to 79 to 100001.
                w.orderItem(*orderItem, 100000 + int(*orderItem / 40), shippingTime(day));
            }
            const int warehouse = 1;
            const qint64 lot = ++lotId;
            // An unshipped box is written too, with an empty order item, and stays out of the
            // shipped counts.
            w.lot(lot, box, cut.product, sif, warehouse, orderItem, receiptItem);
            w.quartering(++quarteringId, record, side, lot, line);
            ++s.lots;
            int shippedLots = shipped ? 1 : 0;
            // The same box again, moved to the shipping warehouse and shipped from there.
            if (shipped && rnd.chance(0.03)) {
                // The second lot keeps the box number but takes its own lot id, order item and
                // shipping time; the quartering row was written for the first lot only.
                const qint64 item = ++orderItemId;
                w.orderItem(item, 100000 + int(item / 40), shippingTime(day));
                w.lot(++lotId, box, cut.product, sif, 2, item, receiptItem);
                ++s.lots;
                ++shippedLots;
                ++s.cases[QStringLiteral("caixa em dois almoxarifados")];
            }
            // The lots are already written at this point, so leaving early affects the expected
            // counts and not the data.
            if (!group || lineCompany == 0)
                continue;
            // A chamber side is reported only on a line of its own company.
            if (!transfer && lineCompany != c.code)
                continue;
            // Counts each shipped lot once per reference: a kit box in two warehouses gives 2 * 2
            // = 4.
            for (int i = 0; i < shippedLots; ++i) {
                for (int r = 0; r < cut.references.size(); ++r) {
                    s.shippedSidesByClassification[*group] += 1;
                    countBranch(transfer, *group, age);
                }
            }
        }
    }

    PlantWriter w;
    Random rnd;
    int scale;
    QList<CompanyPlan> companies;
    DemoSummary s;
    // Each counter is raised before use, so ids start at 1 and 0 is never given out.
    qint64 recordId = 0, openingId = 0, lotId = 0, quarteringId = 0, orderItemId = 0, receiptItemId = 0,
           checkId = 0;
    int boxNumber = 0;
};

} // namespace

// Builds a new Generator for each call, so ids start again from 1 and nothing carries over from an
// earlier plant.
DemoSummary writeDemoPlant(sqlite3* db, const DemoOptions& options)
{
    return Generator(db, options).run();
}

} // namespace valto::demoplant
