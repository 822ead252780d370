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

// Letter case of ASCII a-z / A-Z only, for names the statement itself holds (ROWID, SEL, ATIVO).
QString asciiUpper(const QString& text);
QString asciiLower(const QString& text);

// Text between single quotes, each quote inside doubled.
QString quotedLiteral(const QString& text);
// Name between double quotes, each double quote inside doubled.
QString quotedName(const QString& name);

// The value a typed text is bound as. No stored text holds a NUL (PostgreSQL's cannot, and a
// text parameter ends at one), so a text with a NUL is bound as null: it then matches nothing,
// whatever the operator, as a value that matches nothing does.
QVariant boundText(const QString& text);

// Name of the parameter that carries a search's typed value: one the statement does not use
// itself (its lines are searched, the condition line of an earlier search excepted).
inline const QString kSearchParam = QStringLiteral("ValorPesquisa");
QString searchParamName(const QStringList& statementLines);

// The comparison written after a field expression: LIKE patterns for "Contendo", "Iniciado"
// and "Finalizado" (names compared exactly), otherwise the operator itself; the value is
// trimmed of blanks and control characters and bound as a text parameter, never written into
// the statement.
struct BoundPredicate {
    QString op;       // "LIKE" or the operator
    QString typed;    // the pattern or value as the server compares it
    QVariant value;   // what is bound: boundText(typed)

    // "<op> :<param> ", ending with one blank.
    QString text(const QString& param = kSearchParam) const;
    // The same comparison with the value written in as a quoted literal; for checks only.
    QString inlined() const;
};
BoundPredicate Predicado(const QString& operador, const QString& valor);

// Operator lists, in the order each dialog shows them.
QStringList operatorsContendoFirst();   // TF_PesquisaGlobal2
QStringList operatorsIniciadoFirst();   // TF_PesquisaGlobal5, TF_PesquisaGlobal5Report

enum class CaseMode { Upper, Lower, Identical };
QString fieldExpression(const QString& fieldName, CaseMode mode);
// Upper: every letter, accented ones included, as the server's Upper( ) maps the column;
// Lower: ASCII A-Z only; Identical: as typed.
QString caseValue(const QString& text, CaseMode mode);
// A value typed against a numeric column reads as the grid shows numbers: a comma is the
// decimal separator, and so is a full stop; there are no thousands separators. The server
// would take the comma for no number at all, and under LIKE the column's text has a full stop.
QString numericValue(const QString& text);

// "WHERE <field expression> <operator> :<param> " and the value bound to the parameter.
struct SearchCondition {
    QString field;    // the field expression
    QString param;
    BoundPredicate predicate;

    QString line() const;
    QString inlined() const;   // the value as a quoted literal; for checks only
};
SearchCondition conditionLine(const QString& fieldName, CaseMode mode, const QString& operador, const QString& text,
                              bool numericColumn = false, const QString& param = kSearchParam);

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

// The basic dialog's LIKE pattern for its WordSearch parameter: the text with every letter
// upper-cased, trimmed. Bound with boundText.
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
