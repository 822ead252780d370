#pragma once

#include "platform/db/Sqlite.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace valto::demoplant {

// Inserts plant data with statements prepared once; the caller owns the transaction.
// Dates are days since 1899-12-30 (fraction = time of day).
class PlantWriter {
public:
    explicit PlantWriter(sqlite3* db);
    ~PlantWriter();

    void company(int code, const QString& name, int sif, const QString& city, const QString& state,
                 const QByteArray& logo);
    void warehouse(int code, int company, const QString& name);
    void line(int id, const QString& description, int company, bool active);
    void age(int id, const QString& description, int monthsFrom, int monthsTo);
    void material(int code, const QString& description);
    void family(int id, const QString& description, std::optional<int> reference);
    void materialFamily(int material, int family);
    void product(int id, const QString& description, int material, bool packingListComposition = false);
    void composition(int product, int component);
    // The beef materials every plant sells (100 traseiro, 200 ponta de agulha, 300 dianteiro,
    // 400 miúdos, 500 kit) and their families 1-4; miúdos have no traceability reference.
    void beefMaterials();
    void slaughter(qint64 id, int company, double date, int sequence, std::optional<int> age);
    void opening(qint64 id, int company, int chamber, double date, bool maturation);
    void openingItem(qint64 opening, qint64 slaughter, int side, const std::optional<QString>& result);
    void orderItem(qint64 id, int order, double shipped);
    void lot(qint64 id, int box, int product, int sif, int warehouse, std::optional<qint64> orderItem,
             std::optional<qint64> receiptItem);
    void quartering(qint64 id, qint64 slaughter, int side, qint64 lot, int line);
    void receivingCheck(qint64 id, qint64 receiptItem, qint64 slaughter, int side, const QString& result,
                        std::optional<int> sanitaryMaturation, std::optional<int> line);

private:
    struct Statements;
    std::unique_ptr<Statements> m;
};

} // namespace valto::demoplant
