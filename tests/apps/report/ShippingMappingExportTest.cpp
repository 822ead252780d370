// valto-report shipping-mapping --xlsx, run as the user runs it, the workbook read back by an
// independent reader.

#include "platform/db/DeploymentSettings.h"
#include "support/SheetReader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs shipping-mapping with --xlsx, --pdf and --find against one demo database that the suite
// makes once. Workbooks are read back through readSheet and compared with the counts the program
// printed. Other tests aim an output at an input, or two outputs at one file, and expect a refusal
// that leaves the files as they were. run() only builds the argument list; runner() is what starts
// the process.
struct Outcome {
    int exitCode;
    QString out, err;
};

Outcome runner(const QStringList& args)
{
    QProcess p;
    p.start(qEnvironmentVariable("VALTO_BIN_DIR") + QStringLiteral("/valto-report"), args);
    EXPECT_TRUE(p.waitForFinished(300000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// An unreadable file gives an empty array, which no SHA-256 digest equals, so a database that
// vanished shows up as changed.
QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class ShippingMappingExport : public ::testing::Test {
protected:
    // The seed is fixed so that the suite starts from the same kind of data each time.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        const Outcome made = runner({QStringLiteral("demo-db"), dir->filePath(QStringLiteral("demo")),
                                     QStringLiteral("--seed"), QStringLiteral("3")});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    }
    static void TearDownTestSuite() { delete dir; }

    static QString demo(const char* name) { return dir->filePath(QStringLiteral("demo/") + QLatin1String(name)); }
    static QStringList run(const QStringList& extra)
    {
        return QStringList{QStringLiteral("shipping-mapping"), QStringLiteral("--db-settings"), demo("valto.ini"),
                           QStringLiteral("--from"), QStringLiteral("01/03/2024"), QStringLiteral("--to"),
                           QStringLiteral("31/03/2024")}
            + extra;
    }

    // Shared by all the tests here, so each output needs a file name of its own.
    static inline QTemporaryDir* dir = nullptr;
};

TEST_F(ShippingMappingExport, WritesTheMasterRowsWithTheirTypes)
{
    const QString xlsx = dir->filePath(QStringLiteral("mapa.xlsx"));
    const QString pdf = dir->filePath(QStringLiteral("mapa.pdf"));
    // Run twice in one session: the workbook takes the second run's master, whole.
    const Outcome r =
        runner(run({QStringLiteral("--xlsx"), xlsx, QStringLiteral("--pdf"), pdf, QStringLiteral("--again")}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(pdf));
    // Shows that the second run took place; without it the workbook could come from the first.
    EXPECT_TRUE(r.out.contains(QStringLiteral("again in the same session after"))) << r.out.toStdString();

    const auto sheet = valto::test::readSheet(xlsx);
    EXPECT_EQ(sheet.sheets, QStringList{QStringLiteral("Relatório")});
    // Stops the test unless there is a header and at least one data row, because both are read by
    // position below.
    ASSERT_GT(sheet.rows.size(), 1);
    const QStringList header = sheet.rows.front();
    // The header is not a master row: 41 rows read back mean 40 in both printed counts.
    const int rows = int(sheet.rows.size()) - 1;
    EXPECT_TRUE(r.out.contains(QStringLiteral("%1 master rows").arg(rows))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("%1 rows in sheet").arg(rows))) << r.out.toStdString();
    const QStringList first = sheet.rows.at(1);
    // Cells come back as text with a type prefix, and header names are text themselves, hence
    // "str:" before the column. A missing column makes indexOf give -1, value() then returns an
    // empty string, and the check on it fails.
    const auto cell = [&](const char* column) { return first.value(int(header.indexOf(QStringLiteral("str:") + column))); };
    EXPECT_TRUE(cell("DATA_MOVIMENTACAO").startsWith(QStringLiteral("date:2024-03-"))) << cell("DATA_MOVIMENTACAO").toStdString();
    // A day without a time reads back as midnight, followed by the cell's date format.
    EXPECT_TRUE(cell("DATA_ABATE").endsWith(QStringLiteral("T00:00:00 dd/mm/yyyy")));
    EXPECT_TRUE(cell("TOTAL_GERAL").startsWith(QStringLiteral("int:")));
    EXPECT_TRUE(cell("DESCRICAO").startsWith(QStringLiteral("str:")));
}

TEST_F(ShippingMappingExport, RefusesToWriteOverAnInput)
{
    // demo-db names each database afresh; the settings file says which one.
    const QString database = valto::db::DeploymentSettings::load(demo("valto.ini")).serverName;
    const QString databaseName = QFileInfo(database).fileName();
    QFile::link(database, dir->filePath(QStringLiteral("link.xlsx")));
    // The database by a roundabout path, the settings file by its own name, and the database
    // through a link: comparing path strings alone would catch only the second.
    const QStringList targets = {
        dir->filePath(QStringLiteral("demo/../demo/") + databaseName),
        demo("valto.ini"),
        dir->filePath(QStringLiteral("link.xlsx")),
    };
    const QByteArray db = digest(database);
    const QByteArray ini = digest(demo("valto.ini"));
    for (const QString& target : targets) {
        const Outcome r = runner(run({QStringLiteral("--xlsx"), target}));
        EXPECT_EQ(r.exitCode, 1) << target.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("is an input of this run"))) << r.err.toStdString();
    }
    // Compared after all the runs, so damage done by any one of them is seen.
    EXPECT_EQ(digest(database), db);
    EXPECT_EQ(digest(demo("valto.ini")), ini);
}

TEST_F(ShippingMappingExport, RefusesOneFileForTwoOutputs)
{
    // demo/../both.out leads to this same file, since the demo folder exists by now; the two
    // options differ in spelling only.
    const QString out = dir->filePath(QStringLiteral("both.out"));
    const Outcome r = runner(run({QStringLiteral("--pdf"), out, QStringLiteral("--xlsx"),
                                  dir->filePath(QStringLiteral("demo/../both.out"))}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--pdf and --xlsx name the same file"))) << r.err.toStdString();
    // The clash has to be found before either output is begun.
    EXPECT_FALSE(QFileInfo::exists(out));
}

// --find: the hits with their pages and a count; no hit is exit code 1, as grep does.
TEST_F(ShippingMappingExport, FindPrintsTheHitsAndFailsWhenNothingMatches)
{
    // Each shipping day's header says "Data de Expedição:"; typed in capitals, without accents.
    const Outcome found = runner(run({QStringLiteral("--find"), QStringLiteral("DATA DE EXPEDICAO")}));
    EXPECT_EQ(found.exitCode, 0) << found.err.toStdString();
    const QRegularExpression count(QStringLiteral("shipping-mapping: (\\d+) hits of \"DATA DE EXPEDICAO\" on (\\d+) pages"));
    const QRegularExpressionMatch m = count.match(found.out);
    ASSERT_TRUE(m.hasMatch()) << found.out.toStdString();
    EXPECT_GT(m.captured(1).toInt(), 0);
    // Hits are lines starting with "page ". The first line of the output has no line break before
    // it and is counted apart: four matches of "\npage " plus one at the start make 5 hits.
    EXPECT_EQ(found.out.count(QStringLiteral("\npage ")) + (found.out.startsWith(QStringLiteral("page ")) ? 1 : 0),
              m.captured(1).toInt())
        << "one line per hit";

    // This date lies outside the March 2024 period of the run. The summary is still printed, with
    // 0 hits, so exit code 1 here does not mean silence.
    const Outcome none = runner(run({QStringLiteral("--find"), QStringLiteral("20/03/1999")}));
    EXPECT_EQ(none.exitCode, 1) << none.err.toStdString();
    EXPECT_TRUE(none.out.contains(QStringLiteral("0 hits of \"20/03/1999\""))) << none.out.toStdString();
}

} // namespace
