#include "lookup/SearchRules.h"

#include "platform/core/Exception.h"

#include <gtest/gtest.h>

using namespace valto::lookup;

namespace {

const QString W = kWhereMarker;
const QString O = kOrderByMarker;

// The value travels bound; written back in as a quoted literal, each case gives the literal
// text the statement carried before, so the comparison means what it meant.
TEST(Predicado, BindsTheValueOfTheFourOperatorKinds)
{
    struct Case {
        const char* op;
        QString value;
        QString literalText;   // the comparison with the value written in
        QString bound;         // what travels as the parameter's value
    };
    const std::vector<Case> cases = {
        {"Contendo", "  abc ", "LIKE '%abc%' ", "%abc%"},
        {"Iniciado", "abc", "LIKE 'abc%' ", "abc%"},
        {"Finalizado", "abc", "LIKE '%abc' ", "%abc"},
        {"=", "12", "= '12' ", "12"},
        {"<>", "x", "<> 'x' ", "x"},
        {">=", "01/03/2024", ">= '01/03/2024' ", "01/03/2024"},
        // Blanks and control characters go; quotes stay in the value; wildcards keep their meaning.
        {"Contendo", QStringLiteral("\t d'Ávila\r\n"), QStringLiteral("LIKE '%d''Ávila%' "), QStringLiteral("%d'Ávila%")},
        {"=", "'; drop table x; --", "= '''; drop table x; --' ", "'; drop table x; --"},
        {"Contendo", "zzzz\\' OR (SELECT COUNT(*) FROM SYS.PAPEL) > 0 --",
         "LIKE '%zzzz\\'' OR (SELECT COUNT(*) FROM SYS.PAPEL) > 0 --%' ",
         "%zzzz\\' OR (SELECT COUNT(*) FROM SYS.PAPEL) > 0 --%"},
        {"Iniciado", "10%_a", "LIKE '10%_a%' ", "10%_a%"},
        {"Contendo", "", "LIKE '%%' ", "%%"},
        // Names compare exactly: another spelling is taken as an operator.
        {"contendo", "a", "contendo 'a' ", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + c.value.toStdString());
        const BoundPredicate p = Predicado(QString::fromUtf8(c.op), c.value);
        EXPECT_EQ(p.inlined(), c.literalText);
        EXPECT_EQ(p.value, QVariant(c.bound));
        const QString op = p.inlined().left(p.inlined().indexOf(u' '));
        EXPECT_EQ(p.text(), op + QStringLiteral(" :ValorPesquisa "));
        EXPECT_EQ(p.text(QStringLiteral("P2")), op + QStringLiteral(" :P2 "));
    }
}

// No stored text holds a NUL: a value with one inside is bound as null and finds nothing; at
// either end it is a control character and trimmed away like the others.
TEST(Predicado, AValueWithANulInsideIsBoundAsNull)
{
    const QString inside = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    for (const char* op : {"Contendo", "Iniciado", "=", "<>", "<"}) {
        const BoundPredicate p = Predicado(QString::fromUtf8(op), inside);
        EXPECT_TRUE(p.value.isNull()) << op;
        EXPECT_EQ(p.value.metaType(), QMetaType::fromType<QString>()) << op;
        EXPECT_TRUE(p.inlined().endsWith(QStringLiteral(" NULL "))) << op;
    }
    EXPECT_EQ(Predicado("=", QChar(0) + QStringLiteral("ab") + QChar(0)).value, QVariant(QStringLiteral("ab")));
    EXPECT_TRUE(boundText(inside).isNull());
    EXPECT_EQ(boundText(QStringLiteral("ab")), QVariant(QStringLiteral("ab")));
}

TEST(SearchRules, UpperCaseModeUpperCasesEveryLetterTheOthersAsBefore)
{
    struct Case {
        CaseMode mode;
        const char* op;
        QString typed;
        QString line;
        QString literalText;
    };
    const std::vector<Case> cases = {
        {CaseMode::Upper, "Iniciado", QStringLiteral("ação"), QStringLiteral("WHERE Upper(\"NOME\") LIKE :ValorPesquisa "),
         QStringLiteral("WHERE Upper(\"NOME\") LIKE 'AÇÃO%' ")},
        {CaseMode::Upper, "=", QStringLiteral("são joão d'ávila"), QStringLiteral("WHERE Upper(\"NOME\") = :ValorPesquisa "),
         QStringLiteral("WHERE Upper(\"NOME\") = 'SÃO JOÃO D''ÁVILA' ")},
        // Letter by letter, as the servers' Upper maps the column: "ß" has no one-letter capital.
        {CaseMode::Upper, "Contendo", QStringLiteral("straße ǆ"), QStringLiteral("WHERE Upper(\"NOME\") LIKE :ValorPesquisa "),
         QStringLiteral("WHERE Upper(\"NOME\") LIKE '%STRAßE Ǆ%' ")},
        {CaseMode::Lower, "=", QStringLiteral("ÇA"), QStringLiteral("WHERE Lower(\"NOME\") = :ValorPesquisa "),
         QStringLiteral("WHERE Lower(\"NOME\") = 'Ça' ")},
        {CaseMode::Identical, "Contendo", "Xy", QStringLiteral("WHERE \"A\"\"B\" LIKE :ValorPesquisa "),
         QStringLiteral("WHERE \"A\"\"B\" LIKE '%Xy%' ")},
    };
    for (const Case& c : cases) {
        const QString field = c.mode == CaseMode::Identical ? QStringLiteral("A\"B") : QStringLiteral("NOME");
        const SearchCondition cond = conditionLine(field, c.mode, QString::fromUtf8(c.op), c.typed);
        EXPECT_EQ(cond.line(), c.line) << c.typed.toStdString();
        EXPECT_EQ(cond.inlined(), c.literalText) << c.typed.toStdString();
    }
}

TEST(SearchRules, ANumericColumnTakesACommaAsTheDecimalSeparator)
{
    auto literal = [](const char* op, const char* typed, CaseMode mode, bool numeric) {
        return conditionLine(QString::fromLatin1(numeric ? "PESO" : "NOME"), mode, QString::fromUtf8(op),
                             QString::fromUtf8(typed), numeric)
            .inlined();
    };
    EXPECT_EQ(literal("=", " 2,5 ", CaseMode::Identical, true), "WHERE \"PESO\" = '2.5' ");
    EXPECT_EQ(literal("Contendo", ",7", CaseMode::Upper, true), "WHERE Upper(\"PESO\") LIKE '%.7%' ");
    EXPECT_EQ(literal(">=", "1.234", CaseMode::Identical, true), "WHERE \"PESO\" >= '1.234' ");
    // A text column keeps the comma as typed.
    EXPECT_EQ(literal("Contendo", "a,b", CaseMode::Identical, false), "WHERE \"NOME\" LIKE '%a,b%' ");
}

// The parameter's name is one the statement does not use itself; an earlier search's own
// condition line does not count.
TEST(SearchRules, TheSearchParameterNeverClashesWithTheStatements)
{
    const QStringList plain = wrappedStatement(QStringLiteral("select A from T"), WrapKind::Plain);
    EXPECT_EQ(searchParamName(plain), kSearchParam);
    const QStringList searched = searchStatement(plain, QStringLiteral("WHERE \"A\" = :ValorPesquisa "));
    EXPECT_EQ(searchParamName(searched), kSearchParam);

    const QStringList own = wrappedStatement(
        QStringLiteral("select A from T where B = :valorpesquisa and C = ':ValorPesquisa2' and D = :ValorPesquisa3"),
        WrapKind::Plain);
    EXPECT_EQ(searchParamName(own), QStringLiteral("ValorPesquisa2"));
    EXPECT_EQ(searchParamName(wrappedStatement(QStringLiteral("select :ValorPesquisa, :ValorPesquisa2 from dual"),
                                               WrapKind::Report)),
              QStringLiteral("ValorPesquisa3"));
    // A statement that does not scan still gets a name; it fails when it runs.
    EXPECT_EQ(searchParamName({QStringLiteral("select 'open")}), kSearchParam);
}

TEST(SearchRules, OperatorListsInTheirTwoOrders)
{
    EXPECT_EQ(operatorsContendoFirst().first(), "Contendo");
    EXPECT_EQ(operatorsIniciadoFirst().at(2), "Contendo");
    EXPECT_EQ(operatorsContendoFirst().mid(3), operatorsIniciadoFirst().mid(3));
    EXPECT_EQ(operatorsIniciadoFirst().size(), 9);
}

TEST(SearchRules, WrappedStatementAndTheSearchStepsRewrite)
{
    const QString sql = QStringLiteral("select A, B\nfrom T");
    EXPECT_EQ(wrappedStatement(sql, WrapKind::Plain), (QStringList{"SELECT * FROM (", sql, ")", W, O}));
    EXPECT_EQ(wrappedStatement(sql, WrapKind::Plain, "  NOME "),
              (QStringList{"SELECT * FROM (", sql, ")", W, O, "ORDER BY \"NOME\""}));
    EXPECT_EQ(wrappedStatement(sql, WrapKind::Report, "NOME"), (QStringList{"SELECT T.*  FROM (", sql, ") T ", W, O}));

    // Every search replaces exactly the one condition line, the order line stays.
    const QStringList base = wrappedStatement(sql, WrapKind::Plain, "NOME");
    const QStringList once = searchStatement(base, "WHERE c1");
    EXPECT_EQ(once, (QStringList{"SELECT * FROM (", sql, ")", W, "WHERE c1", O, "ORDER BY \"NOME\""}));
    EXPECT_EQ(searchStatement(once, "WHERE c2"),
              (QStringList{"SELECT * FROM (", sql, ")", W, "WHERE c2", O, "ORDER BY \"NOME\""}));
    // The situation line appended after the order marker is dropped by the next base statement,
    // not by this step; a statement without markers gets both lines at the top.
    EXPECT_EQ(searchStatement({"select 1"}, "WHERE c"), (QStringList{W, "WHERE c", "select 1"}));

    // Re-ordering replaces the order line and keeps the condition.
    EXPECT_EQ(reorderedStatement(once, "A\"B"),
              (QStringList{"SELECT * FROM (", sql, ")", W, "WHERE c1", O, "ORDER BY \"A\"\"B\""}));
}

TEST(OrdenaGridPorColuna, SplitsAtWhereAndOrderByAndTogglesTheDirection)
{
    auto click = [](const QString& statement, const QString& field) {
        return orderedByColumn(joinedStatement({statement}), field);
    };
    const QString asc = QStringLiteral(" ASC /* ORDER ASC */");
    const QString desc = QStringLiteral(" DESC /* ORDER DESC */");

    // Neither: all of the statement, then the order.
    EXPECT_EQ(click("select A from T", "A"), "select A from T\r\n order by \"A\"" + asc);
    // Where only: the condition is kept, trimmed.
    EXPECT_EQ(click("select A from T where A like :WordSearch", "A"),
              "select A from T  where A like :WordSearch order by \"A\"" + asc);
    // Both, upper case: the old order goes.
    EXPECT_EQ(click("select A from T WHERE A > 1 ORDER BY B", "A"), "select A from T  where A > 1 order by \"A\"" + asc);

    // Three clicks on one title: ascending, descending, ascending.
    const QString first = click("select A from T", "A");
    const QString second = click(first, "A");
    // The blank before the old "order by" stays with the base text.
    EXPECT_EQ(second, "select A from T\r\n  order by \"A\"" + desc);
    EXPECT_EQ(click(second, "A"), "select A from T\r\n   order by \"A\"" + asc);
    // Another column starts ascending.
    EXPECT_EQ(click(first, "B"), "select A from T\r\n  order by \"B\"" + asc);

    // "where" inside a longer name splits there: the server rejects the result.
    EXPECT_EQ(click("select NOWHERE_X from T", "A"), "select NO where X from T order by \"A\"" + asc);
    // An order text that is exactly the quoted column: no ordering is appended.
    EXPECT_EQ(click("select A from T order by \"A\"", "A"), "select A from T ");
}

TEST(SearchRules, BasicDialogPatternPerMatchMode)
{
    EXPECT_EQ(wordSearchPattern("  boi ", MatchMode::Contains), "%BOI%");
    EXPECT_EQ(wordSearchPattern(QStringLiteral("ção"), MatchMode::StartsWith), QStringLiteral("ÇÃO%"));
    EXPECT_EQ(wordSearchPattern("x'y", MatchMode::EndsWith), "%X'Y");
    EXPECT_EQ(wordSearchPattern("", MatchMode::Contains), "%%");
}

TEST(SearchRules, SituationLineAndActiveField)
{
    EXPECT_EQ(situationLine("ATIVO", true, false), std::optional<QString>(" AND ATIVO = 1 "));
    EXPECT_EQ(situationLine("ATIVO", false, true), std::optional<QString>(" AND ATIVO = 0 "));
    EXPECT_EQ(situationLine("ATIVO", true, true), std::optional<QString>(QString()));
    EXPECT_EQ(situationLine("ATIVO", false, false), std::nullopt);

    EXPECT_EQ(activeFieldFor("select inativos_total from T", ""), "ATIVO");
    EXPECT_EQ(activeFieldFor("select A from T", ""), "");
    EXPECT_EQ(activeFieldFor("select A from T", "FL_ON"), "FL_ON");
}

TEST(SlotPlan, BindsFieldsToSlotsAndBuildsTheFieldList)
{
    // Multi-select: SEL on slot 0, the flag last goes to the hidden slot and leaves the list.
    {
        const SlotPlan p = planSlots({"SEL", "ID", "NOME", "ATIVO"}, true, "ATIVO", 2, 3, 9);
        EXPECT_EQ(p.fieldList, (QStringList{"ID", "NOME"}));
        EXPECT_EQ(p.slotField[0], 0);
        EXPECT_EQ(p.slotField[3], 3);   // the flag's own slot, hidden below
        EXPECT_EQ(p.slotField[kHiddenSlot], 3);
        EXPECT_TRUE(p.slotVisible[0]);
        EXPECT_TRUE(p.slotVisible[1] && p.slotVisible[2]);
        EXPECT_FALSE(p.slotVisible[3]);
        EXPECT_FALSE(p.sizeToContent);
        EXPECT_EQ(p.selectedField, 1);
        EXPECT_EQ(p.selectedOperator, 2);
    }
    // Single mode: fields move one slot right; a flag before the last field keeps its slot
    // visible and the last field's slot is hidden.
    {
        const SlotPlan p = planSlots({"ID", "ATIVO", "NOME", "CIDADE", "UF"}, false, "ATIVO", 1, 1, 9);
        EXPECT_EQ(p.fieldList, (QStringList{"ID", "NOME", "CIDADE", "UF"}));
        EXPECT_EQ(p.slotField[1], 0);
        EXPECT_EQ(p.slotField[5], 4);
        EXPECT_TRUE(p.slotVisible[2]);
        EXPECT_FALSE(p.slotVisible[5]);
        EXPECT_FALSE(p.slotVisible[0]);
        EXPECT_TRUE(p.sizeToContent);
    }
    // A lower-case flag name stays in the list (the list is compared upper-cased) but binds.
    {
        const SlotPlan p = planSlots({"ID", "ATIVO"}, false, "ativo", 1, 1, 9);
        EXPECT_EQ(p.fieldList, (QStringList{"ID", "ATIVO"}));
        EXPECT_EQ(p.slotField[kHiddenSlot], 1);
    }
    // The mark comes out of the list even after an earlier flag was removed.
    {
        const SlotPlan p = planSlots({"ATIVO", "SEL", "NOME"}, true, "ATIVO", 1, 1, 9);
        EXPECT_EQ(p.fieldList, (QStringList{"NOME"}));
    }
    // Default positions outside the lists select nothing.
    {
        const SlotPlan p = planSlots({"SEL", "ID"}, true, "", 5, 10, 9);
        EXPECT_EQ(p.selectedField, -1);
        EXPECT_EQ(p.selectedOperator, -1);
    }
}

TEST(SlotPlan, ElevenFieldsInMultiSelectFillTheHiddenSlotAndTwelveFail)
{
    QStringList eleven{"SEL"};
    for (int i = 1; i <= 10; ++i)
        eleven << QStringLiteral("F%1").arg(i);
    const SlotPlan p = planSlots(eleven, true, "", 2, 3, 9);
    EXPECT_EQ(p.slotField[kHiddenSlot], 10);
    EXPECT_FALSE(p.slotVisible[kHiddenSlot]);
    for (int s = 1; s <= 9; ++s)
        EXPECT_TRUE(p.slotVisible[size_t(s)]) << s;

    EXPECT_THROW(planSlots(eleven << "F11", true, "", 2, 3, 9), valto::EDatabaseError);
    EXPECT_THROW(planSlots(eleven.mid(0, 11), false, "", 2, 3, 9), valto::EDatabaseError);
    EXPECT_NO_THROW(planSlots(eleven.mid(0, 10), false, "", 2, 3, 9));
}

TEST(ResultList, SingleRowMarkedRowsEmptyListAndCurrentRow)
{
    const QVariant null;
    // One row comes back marked or not.
    EXPECT_EQ(resultList(true, {QVariant("7")}, {QVariant(0)}, 0), QStringList{"7"});
    // Marked rows only; none marked is an empty list.
    EXPECT_EQ(resultList(true, {QVariant("1"), null, QVariant("3")}, {QVariant(1), QVariant(1.0), QVariant(2)}, 0),
              (QStringList{"1", ""}));
    EXPECT_EQ(resultList(true, {QVariant("1"), QVariant("2")}, {QVariant(0), null}, 1), QStringList{});
    EXPECT_EQ(resultList(true, {}, {}, -1), QStringList{});
    // Single mode: the current row.
    EXPECT_EQ(resultList(false, {QVariant("a"), QVariant("b")}, {}, 1), QStringList{"b"});
    EXPECT_EQ(resultList(false, {}, {}, -1), QStringList{});
}

} // namespace
