#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

struct sqlite3;

namespace valto::demoplant {

struct DemoOptions {
    quint64 seed = 1;
    int scale = 1;   // about 5,000 shipped sides per unit of scale
};

// What the generator wrote, counted as it went (not read back from the database).
struct DemoSummary {
    struct Company {
        int code = 0;
        QString name;
        int sif = 0;
        QString city, state;
        QString logoFormat;   // "BMP", "PNG" or empty
    };
    QList<Company> companies;
    int lines = 0;
    int inactiveLines = 0;
    qint64 slaughterRecords = 0;
    qint64 lots = 0;
    QDate firstSlaughter, lastSlaughter, firstShipping, lastShipping;
    // Shipped sides as the report counts them over every company, line and day: one per
    // side, primal cut and shipped box lot, under its classification group.
    QMap<QString, qint64> shippedSidesByClassification;
    // How often each source branch of the report and each special case occurs.
    QMap<QString, qint64> cases;

    qint64 shippedSides() const;
};

// Writes a deterministic (per seed and scale) meat-processing plant: three companies
// (plants) with SIF numbers and logos (one without), production lines (one inactive),
// warehouses, age classes, primal-cut families, products (one made of components, one
// packing-list kit), slaughter records with daily sequences (some without age class),
// quartering into sides A/B, boxes shipped on order items over several days (some in two
// warehouses, some at 23:59:59 or 00:00:00), chamber openings with and without maturation,
// and traced transfers with receiving checks (some from another company than the line).
// The caller owns the transaction; indexes come afterwards.
DemoSummary writeDemoPlant(sqlite3* db, const DemoOptions& options);

} // namespace valto::demoplant
