// valto-report lookup, played by --answer as a user would click through it.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode;
    QString out, err;
};

Outcome report(const QStringList& args)
{
    QProcess p;
    p.start(qEnvironmentVariable("VALTO_BIN_DIR") + QStringLiteral("/valto-report"), args);
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(LookupCommand, PrintsTheChoiceAndTellsCancelFromFailure)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("demo"));
    ASSERT_EQ(report({"demo-db", dir, "--seed", "1"}).exitCode, 0);
    const QString ini = QDir(dir).filePath(QStringLiteral("valto.ini"));
    auto lookup = [&](const QString& kind, const QStringList& more) {
        return report(QStringList{"lookup", kind, "--db-settings", ini} + more);
    };

    // Inactive lines shown too, the first and third marked.
    Outcome run = lookup("multi", {"--answer", "inactive;mark=1,3;ok", "--screenshot", tmp.filePath("shots")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "101\n103\n");
    EXPECT_EQ(QDir(tmp.filePath("shots")).entryList({"lookup-multi-*.png"}).size(), 3);

    // A value with an apostrophe is a search like any other; a single hit confirms by itself.
    run = lookup("word5", {"--sql", "select DESCRICAO from valto_pcp.linha_producao", "--result-field", "1",
                           "--default-field", "1", "--answer", "search=d'x;search=desativada"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), "DESOSSA (DESATIVADA)");

    run = lookup("basic", {"--answer", "search=a;cancel"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty());

    run = lookup("multi", {"--sql", "select NADA from dual", "--answer", "ok"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains("NADA", Qt::CaseInsensitive)) << run.err.toStdString();
}

} // namespace

TEST(LookupCommand, TypesAnyTextAndSaysWhenNothingMatched)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("demo"));
    ASSERT_EQ(report({"demo-db", dir, "--seed", "1"}).exitCode, 0);
    const QString ini = QDir(dir).filePath(QStringLiteral("valto.ini"));

    // Letters outside ASCII arrive as typed: a single company matches and confirms itself.
    Outcome run = report({"lookup", "word5", "--db-settings", ini, "--sql",
                          "select CODIGO_EMPRESA, RAZAO_SOCIAL from valto_fis.empresa", "--result-field", "1",
                          "--default-field", "2", "--answer", QStringLiteral("search=JOÃO")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "3\n");

    // An empty grid at the end of the script is said; a cancel over rows stays silent.
    run = report({"lookup", "word5", "--db-settings", ini, "--answer", QStringLiteral("search=ção€;ok")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(run.err, "valto-report lookup: nothing matched\n");
    run = report({"lookup", "basic", "--db-settings", ini, "--answer", "search=a;cancel"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.err.contains("nothing matched")) << run.err.toStdString();
}
