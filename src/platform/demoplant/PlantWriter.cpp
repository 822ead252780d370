/*
 * Fills the tables of a demo plant, one row per call, through INSERT statements that are prepared
 * when the writer is built and then reused. A call binds its arguments by position to the question
 * marks of its statement and runs it, so the bind numbers must follow the column list in the SQL.
 * beefMaterials stands on top of this and calls the row methods with fixed codes. The tables must
 * exist before a PlantWriter is constructed, and the connection must outlive it. Callers choose
 * all other ids and use them again to link rows.
 */
#include "platform/demoplant/PlantWriter.h"

namespace valto::demoplant {

namespace {
// Binds the value, or SQL NULL when there is none. The empty case needs its own bind: SQLite keeps
// bound values when a statement is reset, so skipping it could carry the previous row's value into
// this one.
template <class T>
void bindOptional(db::sqlite::Statement& st, int i, const std::optional<T>& v)
{
    if (v)
        st.bind(i, *v);
    else
        st.bindNull(i);
}
} // namespace

// Holds one prepared statement per table. To add a column, change the column list, the question
// marks and the bind calls of the matching method together, because the numbers are all that
// connects them.
struct PlantWriter::Statements {
    explicit Statements(sqlite3* db)
        : company(db, QStringLiteral("INSERT INTO valto_fis__empresa (codigo_empresa, razao_social, sif, cidade, uf, logotipo) VALUES (?,?,?,?,?,?)"))
        , warehouse(db, QStringLiteral("INSERT INTO valto_mat__almoxarifado (codigo_almoxarifado, codigo_empresa, nome) VALUES (?,?,?)"))
        , line(db, QStringLiteral("INSERT INTO valto_pcp__linha_producao (id_linha_producao, descricao, codigo_empresa, ativa) VALUES (?,?,?,?)"))
        , age(db, QStringLiteral("INSERT INTO valto_pec__idade (id_idade, descricao, meses_inicio, meses_fim) VALUES (?,?,?,?)"))
        , material(db, QStringLiteral("INSERT INTO valto_mat__material (codigo_material, descricao) VALUES (?,?)"))
        , family(db, QStringLiteral("INSERT INTO valto_pcp__familia (id_familia, descricao, referencia_rastreabilidade) VALUES (?,?,?)"))
        , materialFamily(db, QStringLiteral("INSERT INTO valto_pcp__familia_materia_prima (codigo_material, id_familia) VALUES (?,?)"))
        , product(db, QStringLiteral("INSERT INTO valto_ven__produto (sequencial_produto, descricao, codigo_material, romaneio_composicao) VALUES (?,?,?,?)"))
        , composition(db, QStringLiteral("INSERT INTO valto_ven__composicao_rastreabilidade (sequencial_produto, sequencial_produto_filho) VALUES (?,?)"))
        , slaughter(db, QStringLiteral("INSERT INTO valto_pec__registro_abate (id_registro_abate, codigo_empresa, data_abate, sequencia_abate, id_idade) VALUES (?,?,?,?,?)"))
        , opening(db, QStringLiteral("INSERT INTO valto_pec__historico_abertura_camara (id_historico_abertura_camara, codigo_empresa, numero_camara, data_abertura, maturacao) VALUES (?,?,?,?,?)"))
        , openingItem(db, QStringLiteral("INSERT INTO valto_pec__historico_abertura_camara_item (id_historico_abertura_camara, id_registro_abate, banda, resultado_classificacao) VALUES (?,?,?,?)"))
        , orderItem(db, QStringLiteral("INSERT INTO valto_ven__item_pedido_lote (id_item_pedido_lote, numero_pedido, data_movimentacao) VALUES (?,?,?)"))
        , lot(db, QStringLiteral("INSERT INTO valto_pcp__lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, codigo_sif, codigo_almoxarifado, id_item_pedido_lote, id_item_recepcao_produto) VALUES (?,?,?,?,?,?,?)"))
        , quartering(db, QStringLiteral("INSERT INTO valto_pcp__quarteio (id_quarteio, id_registro_abate, banda, id_lote_entrada, id_linha_producao) VALUES (?,?,?,?,?)"))
        , receivingCheck(db, QStringLiteral("INSERT INTO valto_ven__consistencia_item_recepcao (id_consistencia_item_recepcao, id_item_recepcao_produto, id_registro_abate, banda, resultado_classificacao, maturacao_sanitaria, id_linha_producao) VALUES (?,?,?,?,?,?,?)"))
    {
    }
    // C++ initialises these members in the order declared here, whatever the order of the
    // constructor's list, so keep the two in step when adding one.
    db::sqlite::Statement company, warehouse, line, age, material, family, materialFamily, product, composition,
        slaughter, opening, openingItem, orderItem, lot, quartering, receivingCheck;
};

// Prepares all statements at once, so a missing table or column shows up here and not at the first
// insert.
PlantWriter::PlantWriter(sqlite3* db) : m(std::make_unique<Statements>(db)) {}
// Defined here because the unique_ptr can delete Statements only where that type is complete; the
// header merely declares it.
PlantWriter::~PlantWriter() = default;

void PlantWriter::company(int code, const QString& name, int sif, const QString& city, const QString& state,
                          const QByteArray& logo)
{
    m->company.bind(1, code).bind(2, name).bind(3, sif).bind(4, city).bind(5, state).bindBlob(6, logo);
    m->company.run();
}

void PlantWriter::warehouse(int code, int company, const QString& name)
{
    m->warehouse.bind(1, code).bind(2, company).bind(3, name);
    m->warehouse.run();
}

// SQLite has no boolean type, so the flag is stored as 1 or 0.
void PlantWriter::line(int id, const QString& description, int company, bool active)
{
    m->line.bind(1, id).bind(2, description).bind(3, company).bind(4, active ? 1 : 0);
    m->line.run();
}

void PlantWriter::age(int id, const QString& description, int monthsFrom, int monthsTo)
{
    m->age.bind(1, id).bind(2, description).bind(3, monthsFrom).bind(4, monthsTo);
    m->age.run();
}

void PlantWriter::material(int code, const QString& description)
{
    m->material.bind(1, code).bind(2, description);
    m->material.run();
}

// Without a reference the column becomes NULL, which keeps "no reference" apart from a reference
// numbered 0.
void PlantWriter::family(int id, const QString& description, std::optional<int> reference)
{
    m->family.bind(1, id).bind(2, description);
    bindOptional(m->family, 3, reference);
    m->family.run();
}

void PlantWriter::materialFamily(int material, int family)
{
    m->materialFamily.bind(1, material).bind(2, family);
    m->materialFamily.run();
}

void PlantWriter::product(int id, const QString& description, int material, bool packingListComposition)
{
    m->product.bind(1, id).bind(2, description).bind(3, material).bind(4, packingListComposition ? 1 : 0);
    m->product.run();
}

// Writes one parent and child pair, so a product with three components takes three calls with the
// same product id.
void PlantWriter::composition(int product, int component)
{
    m->composition.bind(1, product).bind(2, component);
    m->composition.run();
}

// The date is a day count with the time as its fraction: 2.25 is 1900-01-01 at 06:00. An animal
// without an age class gets NULL in the last column.
void PlantWriter::slaughter(qint64 id, int company, double date, int sequence, std::optional<int> age)
{
    m->slaughter.bind(1, id).bind(2, company).bind(3, date).bind(4, sequence);
    bindOptional(m->slaughter, 5, age);
    m->slaughter.run();
}

void PlantWriter::opening(qint64 id, int company, int chamber, double date, bool maturation)
{
    m->opening.bind(1, id).bind(2, company).bind(3, chamber).bind(4, date).bind(5, maturation ? 1 : 0);
    m->opening.run();
}

// The row has no id of its own; opening, slaughter record and side together say what it belongs
// to. Whether the result is NULL depends on the optional being empty, not on the string being
// empty.
void PlantWriter::openingItem(qint64 opening, qint64 slaughter, int side, const std::optional<QString>& result)
{
    m->openingItem.bind(1, opening).bind(2, slaughter).bind(3, side);
    bindOptional(m->openingItem, 4, result);
    m->openingItem.run();
}

// The shipping time belongs to the order item, so lots that share one orderItem id also share its
// date and time.
void PlantWriter::orderItem(qint64 id, int order, double shipped)
{
    m->orderItem.bind(1, id).bind(2, order).bind(3, shipped);
    m->orderItem.run();
}

// The two links are independent and either may be NULL; no combination is rejected here. A
// receiptItem given here must be the same number that is passed to receivingCheck, since that
// column is what joins a received lot to its checks.
void PlantWriter::lot(qint64 id, int box, int product, int sif, int warehouse, std::optional<qint64> orderItem,
                      std::optional<qint64> receiptItem)
{
    m->lot.bind(1, id).bind(2, box).bind(3, product).bind(4, sif).bind(5, warehouse);
    bindOptional(m->lot, 6, orderItem);
    bindOptional(m->lot, 7, receiptItem);
    m->lot.run();
}

// Ties one side of a slaughtered animal to the lot that holds it. Several rows may name the same
// lot, each with its own quartering id.
void PlantWriter::quartering(qint64 id, qint64 slaughter, int side, qint64 lot, int line)
{
    m->quartering.bind(1, id).bind(2, slaughter).bind(3, side).bind(4, lot).bind(5, line);
    m->quartering.run();
}

// Unlike openingItem, the result is required here, while the line may be missing, which quartering
// does not allow.
void PlantWriter::receivingCheck(qint64 id, qint64 receiptItem, qint64 slaughter, int side, const QString& result,
                                 std::optional<int> sanitaryMaturation, std::optional<int> line)
{
    m->receivingCheck.bind(1, id).bind(2, receiptItem).bind(3, slaughter).bind(4, side).bind(5, result);
    bindOptional(m->receivingCheck, 6, sanitaryMaturation);
    bindOptional(m->receivingCheck, 7, line);
    m->receivingCheck.run();
}

// Uses fixed ids, so call it once per database and keep these codes free for it. Materials and
// families are inserted before the rows that link them, so the order also suits a schema that
// enforces foreign keys.
void PlantWriter::beefMaterials()
{
    material(100, QStringLiteral("TRASEIRO BOVINO"));
    material(200, QStringLiteral("PONTA DE AGULHA BOVINA"));
    material(300, QStringLiteral("DIANTEIRO BOVINO"));
    material(400, QStringLiteral("MIUDOS BOVINOS"));
    material(500, QStringLiteral("KIT TRASEIRO E DIANTEIRO"));
    family(1, QStringLiteral("TRASEIRO"), 1);
    family(2, QStringLiteral("PONTA DE AGULHA"), 2);
    family(3, QStringLiteral("DIANTEIRO"), 3);
    family(4, QStringLiteral("MIUDOS"), std::nullopt);
    // Material 300 goes to family 3, for example. The kit, 500, gets no family of its own.
    materialFamily(100, 1);
    materialFamily(200, 2);
    materialFamily(300, 3);
    materialFamily(400, 4);
}

} // namespace valto::demoplant
