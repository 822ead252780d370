#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <optional>
#include <vector>

// The widget-free rules of the lookup dialogs: how a search condition, the wrapped statement and
// the orderings are written, and how the multi-select lookup binds its grid and builds its result.
namespace valto::lookup {

inline const QString kWhereMarker = QStringLiteral("/* Clausula WHERE */");
inline const QString kOrderByMarker = QStringLiteral("/* Clausula ORDER BY */");

// Letter case of ASCII a-z / A-Z only, as the server's session compares; accented letters stay.
QString asciiUpper(const QString& text);
QString asciiLower(const QString& text);

// Text between single quotes, each quote inside doubled.
QString quotedLiteral(const QString& text);
// Name between double quotes, each double quote inside doubled.
QString quotedName(const QString& name);

// The comparison written after a field expression: LIKE patterns for "Contendo", "Iniciado" and
// "Finalizado" (names compared exactly), otherwise the operator itself; the value is trimmed of
// blanks and control characters and always quoted. The result ends with one blank.
QString Predicado(const QString& operador, const QString& valor);

// Operator lists, in the order each dialog shows them.
QStringList operatorsContendoFirst();   // TF_PesquisaGlobal2
QStringList operatorsIniciadoFirst();   // TF_PesquisaGlobal5, TF_PesquisaGlobal5Report

enum class CaseMode { Upper, Lower, Identical };
QString fieldExpression(const QString& fieldName, CaseMode mode);
QString caseValue(const QString& text, CaseMode mode);
// A value typed against a numeric column reads as the grid shows numbers: a comma is the
// decimal separator, and so is a full stop; there are no thousands separators. The server
// would take the comma for no number at all, and under LIKE the column's text has a full stop.
QString numericValue(const QString& text);
// "WHERE <field expression> <Predicado>".
QString conditionLine(const QString& fieldName, CaseMode mode, const QString& operador, const QString& text,
                      bool numericColumn = false);

// The caller's statement wrapped as a derived table with the two marker lines after it.
enum class WrapKind { Plain, Report };
QStringList wrappedStatement(const QString& sql, WrapKind kind, const QString& orderField = {});

// The search step's rewrite: the old WHERE marker and condition line (everything from the last
// WHERE marker up to the last ORDER BY marker) give way to the marker and the new condition.
QStringList searchStatement(const QStringList& lines, const QString& condition);

// Re-ordering of the word-search dialogs: from the last ORDER BY marker (index 0 without one) to
// the end is replaced by the marker and "ORDER BY "<field>"".
QStringList reorderedStatement(const QStringList& lines, const QString& fieldName);

// The statement as OrdenaGridPorColuna rewrites it for a click on fieldName: split at the first
// "where" and "order by" (any case), the condition kept, the order set to the field ascending or,
// when it already stood ascending, descending. `joined` is the statement as one text, each line
// followed by CR LF.
QString joinedStatement(const QStringList& lines);
QString orderedByColumn(const QString& joined, const QString& fieldName);

// The basic dialog's LIKE pattern for its WordSearch parameter.
enum class MatchMode { Contains, StartsWith, EndsWith };
QString wordSearchPattern(const QString& text, MatchMode mode);

// The multi-select lookup's situation line, or nothing to search when neither box is checked.
std::optional<QString> situationLine(const QString& activeField, bool ativos, bool inativos);

// Active-flag field: the caller's name, or "ATIVO" when the statement merely contains those letters.
QString activeFieldFor(const QString& sql, const QString& nomeCampoAtivo);

// How the multi-select lookup lays its fields on the grid's slots and its field list.
inline constexpr int kSlotCount = 11;     // 0 mark, 1..9 visible, 10 hidden (active flag)
inline constexpr int kHiddenSlot = 10;
struct SlotPlan {
    std::array<int, kSlotCount> slotField;   // field index bound to each slot, -1 for none
    std::array<bool, kSlotCount> slotVisible;
    QStringList fieldList;                   // the field list offered for searching
    int flagPosition = -1;
    int markPosition = -1;
    bool sizeToContent = false;              // more than three fields: columns keep their widths
    int selectedField = -1;                  // in fieldList, -1 for none
    int selectedOperator = -1;
};
// Fails (EDatabaseError) when a field would need a slot beyond the last one.
SlotPlan planSlots(const QStringList& fieldNames, bool multiSelect, const QString& activeField, int defaultField,
                   int defaultOperator, int operatorCount);

// The returned list: in multi-select mode the single row's value when there is exactly one row,
// else the values of the rows whose mark is 1; in single mode the current row's value. Nulls read
// as empty text.
QStringList resultList(bool multiSelect, const std::vector<QVariant>& values, const std::vector<QVariant>& marks,
                       int currentRow);

} // namespace valto::lookup
