/*
 * Checks how a run's choice of dates, line and warehouse break becomes named query parameters, for
 * the whole master, for one piece of it and for the lists of one day. Most cases turn on two ends:
 * data_final, which does not pass the run's last day, and dia_limite, the exclusive end of the
 * days wanted. The header captions and the footer setting read from an ini file are checked
 * separately.
 */
#include "reports/shipping_mapping/RunParameters.h"

#include "reports/shipping_mapping/ReportLayout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace valto;
using namespace valto::shipping_mapping;
using valto::db::FieldType;

namespace {

// The fraction is the part of the day gone by: 0.75 is 18:00. The tests use it to show that times
// are cut from the bounds.
DateTime at(int y, int m, int d, double fraction = 0)
{
    return DateTime(DateTime::fromDate(QDate(y, m, d)).days() + fraction);
}

QVariant valueOf(const ParamValues& values, const char* name)
{
    for (const ParamValue& v : values)
        if (v.name == QLatin1String(name))
            return v.value;
    // An absent name must fail here, since the invalid QVariant returned below is also null and
    // would satisfy the isNull checks.
    ADD_FAILURE() << "no parameter " << name;
    return {};
}

} // namespace

TEST(RunParameters, MasterBindsOneValuePerNameFromTheChoice)
{
    struct Case {
        double line;
        bool warehouse;
        double expectedLine, expectedBreak;
    } cases[] = {{0, false, 0, 0}, {0, true, 0, 1}, {20, false, 20, 0}, {10, true, 10, 1}};
    for (const Case& c : cases) {
        // Both dates carry a time, 18:00 and 12:00, and the bounds expected below are the bare
        // days.
        RunChoice choice{at(2024, 3, 5, 0.75), at(2024, 3, 6, 0.5), c.line, c.warehouse};
        const ParamValues p = masterParameters(choice);
        ASSERT_EQ(p.size(), 6u);
        EXPECT_TRUE(valueOf(p, "dia").isNull()); // every day of the range
        EXPECT_TRUE(valueOf(p, "dia_limite").isNull());
        EXPECT_EQ(valueOf(p, "id_linha_producao").toDouble(), c.expectedLine);
        EXPECT_EQ(valueOf(p, "quebrar_almoxarifado").toDouble(), c.expectedBreak);
        // Dates go as days: the query adds the end of the last day itself.
        EXPECT_EQ(valueOf(p, "data_inicial").toDouble(), at(2024, 3, 5).days());
        EXPECT_EQ(valueOf(p, "data_final").toDouble(), at(2024, 3, 6).days());
        EXPECT_EQ(p[0].type, FieldType::DateTime);
        EXPECT_EQ(p[2].type, FieldType::Float);
    }
}

TEST(RunParameters, ListsOfOneDayEndWhereTheMasterEnds)
{
    // The run ends at noon on the 7th, yet the expected end for that day is the 7th at 00:00.
    const RunChoice choice{at(2024, 3, 5), at(2024, 3, 7, 0.5), 20, true};
    struct Case {
        DateTime day;
        double expectedEnd;
    } cases[] = {
        {at(2024, 3, 5, 0.4), at(2024, 3, 6).days()}, // the next day's range covers the day's last instants
        {at(2024, 3, 7), at(2024, 3, 7).days()},      // the run's last day: the master's own end
    };
    for (const Case& c : cases) {
        // A line of 0 falls back to the run's own line, hence the 20 expected below. For 5 March
        // at 0.4 the bounds are the 5th and 6th; for 7 March data_final stays at the 7th while
        // dia_limite moves to the 8th.
        const ParamValues p = listParameters(choice, 0, DayRange::of(c.day), true);
        EXPECT_EQ(valueOf(p, "data_inicial").toDouble(), c.day.truncated().days());
        EXPECT_EQ(valueOf(p, "data_final").toDouble(), c.expectedEnd);
        EXPECT_EQ(valueOf(p, "dia").toDouble(), c.day.truncated().days());
        EXPECT_EQ(valueOf(p, "dia_limite").toDouble(), c.day.truncated().days() + 1);
        EXPECT_EQ(valueOf(p, "id_linha_producao").toDouble(), 20.0);
        EXPECT_EQ(valueOf(p, "quebrar_almoxarifado").toDouble(), 1.0);
        EXPECT_EQ(valueOf(p, "exibir_sif").toDouble(), 1.0);
    }
    // One line of a run on every line.
    const RunChoice everyLine{at(2024, 3, 5), at(2024, 3, 7), 0, false};
    // A nonzero line narrows a run made over every line: 30 is bound although the choice holds 0.
    EXPECT_EQ(valueOf(listParameters(everyLine, 30, DayRange::of(at(2024, 3, 6)), false), "id_linha_producao").toDouble(), 30.0);
    EXPECT_EQ(valueOf(listParameters(everyLine, 0, DayRange::of(at(2024, 3, 6)), false), "id_linha_producao").toDouble(), 0.0);
}

TEST(RunParameters, MasterPiecesReachPastTheirLastDayAndAreCutByTheirLimit)
{
    // A piece's statement reaches past its last day, and is cut by [dia, dia_limite); the last
    // piece ends where the master does.
    const RunChoice run{at(2024, 3, 18), at(2024, 3, 24), 0, false};
    // The piece covers the 19th and 20th, its limit of the 21st being exclusive. As the run goes
    // on to the 24th, data_final may reach the 21st.
    const ParamValues second = masterParameters(run, {at(2024, 3, 19).days(), at(2024, 3, 21).days()});
    EXPECT_EQ(valueOf(second, "data_inicial").toDouble(), at(2024, 3, 19).days());
    EXPECT_EQ(valueOf(second, "data_final").toDouble(), at(2024, 3, 21).days());
    EXPECT_EQ(valueOf(second, "dia").toDouble(), at(2024, 3, 19).days());
    EXPECT_EQ(valueOf(second, "dia_limite").toDouble(), at(2024, 3, 21).days());
    // Here the limit is the 25th, one day past the run, so data_final is held at the 24th and only
    // dia_limite keeps the 25th.
    const ParamValues last = masterParameters(run, {at(2024, 3, 21).days(), at(2024, 3, 25).days()});
    EXPECT_EQ(valueOf(last, "data_final").toDouble(), at(2024, 3, 24).days());
    EXPECT_EQ(valueOf(last, "dia_limite").toDouble(), at(2024, 3, 25).days());
    EXPECT_EQ(valueOf(last, "id_linha_producao").toDouble(), 0.0);
    EXPECT_EQ(last.size(), masterParameters(run).size());
}

TEST(RunParameters, HeaderCaptions)
{
    EXPECT_EQ(lineCaption(QStringLiteral("<Todas>")), QStringLiteral("Linha de Produção: <Todas>"));
    EXPECT_EQ(lineCaption(QStringLiteral("10 - ABATE")), QStringLiteral("Linha de Produção: 10 - ABATE"));
    EXPECT_EQ(dateCaption(at(2024, 3, 5, 0.9), at(2024, 12, 31)),
              QStringLiteral("Data Expedição: 05/03/2024 a 31/12/2024"));
}

TEST(RunParameters, FooterBrandComesFromTheDeploymentSettings)
{
    QTemporaryDir dir;
    const QString ini = QDir(dir.path()).filePath(QStringLiteral("valto.ini"));
    EXPECT_EQ(footerBrandSetting(ini), QStringLiteral("TERVINCO Software")); // no file
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[database]\ndriver=ORACLE\n[report]\nfooter_brand=Frigorifico Modelo\n");
    f.close();
    // The same path gives a new answer after the file is written, so the earlier default was not
    // kept.
    EXPECT_EQ(footerBrandSetting(ini), QStringLiteral("Frigorifico Modelo"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[report]\nfooter_brand=\n");
    f.close();
    // A key present with an empty value counts as unset and gives the same default as a missing
    // file.
    EXPECT_EQ(footerBrandSetting(ini), QStringLiteral("TERVINCO Software"));
}
