// What the programs say before and around a run: usage, a missing display, errors that name
// the choices, and runs that print nothing of Qt's when nothing is wrong.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the programs with no display in their environment and checks how they answer. Asking for
// help has to work there and leave nothing behind, while runs that need a person at the window
// have to stop with a plain message. The last test makes a demo database, then checks an error
// that lists the valid choices and a windowed run that keeps Qt's own warnings off stderr. run()
// and withoutDisplay() serve all three tests.
struct Outcome {
    int exitCode;
    QString out, err;
};

// A crash is returned as -1, apart from the codes 0, 1 and 2 that the tests expect.
Outcome run(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QDir::tempPath());
    p.start(qEnvironmentVariable("VALTO_BIN_DIR") + QLatin1Char('/') + program, args);
    EXPECT_TRUE(p.waitForFinished(120000)) << program.toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// QT_QPA_PLATFORM goes as well as the X11 and Wayland names: a test environment that sets it to
// offscreen would otherwise hide the lack of a display.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    return env;
}

} // namespace

TEST(RunnerUsage, EveryProgramAndCommandAnswersHelpAndDoesNothingElse)
{
    QTemporaryDir tmp;
    // Never made by the test. Three rows pass it as a folder or file to use, so its existence
    // afterwards shows that a program acted on its arguments before answering --help.
    const QString created = tmp.filePath(QStringLiteral("created"));
    const struct {
        const char* program;
        QStringList args;
        const char* says;
    } cases[] = {
        {"valto-report", {"--help"}, "demo-db DIR [--seed N] [--scale N] [--force] [--postgres CONNINFO]"},
        {"valto-report", {"demo-db", created, "--help"}, "usage: valto-report demo-db DIR"},
        {"valto-report", {"shipping-mapping", "--help"}, "usage: valto-report shipping-mapping --db-settings FILE"},
        {"valto-report", {"lookup", "word5", "-h"}, "usage: valto-report lookup basic|word|word5|multi"},
        {"valto-host", {"--settings", created, "--help"}, "usage: valto-host"},
        {"bench_queries", {"--work", created, "--help"}, "usage: bench_queries"},
        {"bench_pgserver", {"--help"}, "usage: bench_pgserver REFERENCE_DB"},
        {"bench_shipping", {"--help"}, "usage: bench_shipping INI FROM TO"},
        {"bench_preview", {"--help"}, "usage: bench_preview INI FROM TO"},
        {"report_bench", {"--help"}, "usage: report_bench"},
        {"db_bench", {"--help"}, "benchmark"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program + (' ' + c.args.join(' ').toStdString()));
        // A missing program is skipped only if its name contains "bench"; a missing valto-report
        // or valto-host fails here.
        if (!QFileInfo::exists(qEnvironmentVariable("VALTO_BIN_DIR") + QLatin1Char('/') + QLatin1String(c.program))) {
            // The benchmarks are built in the plain build only.
            EXPECT_TRUE(QLatin1String(c.program).contains(QLatin1String("bench")));
            continue;
        }
        const Outcome o = run(QString::fromLatin1(c.program), c.args, withoutDisplay());
        EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
        // Help that was asked for belongs on stdout with exit code 0, not on stderr as in a usage
        // error.
        EXPECT_TRUE(o.out.contains(QString::fromLatin1(c.says))) << o.out.toStdString();
        EXPECT_FALSE(QFileInfo::exists(created)) << "help has no side effects";
    }
}

TEST(RunnerUsage, RunsForAPersonSayThatTheyNeedADisplay)
{
    QTemporaryDir tmp;
    // This file does not exist, so the missing display has to be reported ahead of the missing
    // settings.
    const QString ini = tmp.filePath(QStringLiteral("valto.ini"));
    const struct {
        const char* program;
        QStringList args;
    } cases[] = {
        {"valto-host", {"--settings", ini}},
        {"valto-host", {"--no-database", "--calls", "0"}},
        {"valto-report", {"shipping-mapping", "--db-settings", ini, "--from", "05/03/2024", "--to", "05/04/2024",
                          "--export-dialog"}},
        {"valto-report", {"lookup", "basic", "--db-settings", ini}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program + (' ' + c.args.join(' ').toStdString()));
        const Outcome o = run(QString::fromLatin1(c.program), c.args, withoutDisplay());
        EXPECT_EQ(o.exitCode, 2);
        EXPECT_TRUE(o.err.contains(QLatin1String("needs a display"))) << o.err.toStdString();
        // These are words of Qt's own message when it cannot reach a display; seeing them would
        // mean the program let Qt try first.
        EXPECT_FALSE(o.err.contains(QLatin1String("could not connect"))) << o.err.toStdString();
    }
}

TEST(RunnerUsage, ErrorsNameTheChoicesAndQuietRunsPrintNothingOfQts)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("demo"));
    QProcessEnvironment env = withoutDisplay();
    // Qt warns when this variable is unset, so removing it provokes the warning that must not
    // appear below.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    ASSERT_EQ(run("valto-report", {"demo-db", dir, "--seed", "1"}, env).exitCode, 0);
    const QString ini = QDir(dir).filePath(QStringLiteral("valto.ini"));

    Outcome o = run("valto-report",
                    {"shipping-mapping", "--db-settings", ini, "--from", "05/03/2024", "--to", "05/04/2024", "--line",
                     "1", "--pdf", tmp.filePath("r.pdf")},
                    env);
    // A line that does not exist is found by looking in the database and gives 1, unlike the 2
    // expected for a missing display.
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_TRUE(o.err.contains(QLatin1String("no active production line 1")) && o.err.contains(QLatin1String("101"))
                && o.err.contains(QLatin1String("QUARTEIO 2")))
        << o.err.toStdString();

    // A run that shows its windows (offscreen) and writes pictures of them.
    o = run("valto-report",
            {"shipping-mapping", "--db-settings", ini, "--from", "05/03/2024", "--to", "06/03/2024", "--line", "101",
             "--pdf", tmp.filePath("r.pdf"), "--screenshot", tmp.filePath("shots")},
            env);
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    EXPECT_FALSE(o.err.contains(QLatin1String("XDG_RUNTIME_DIR"))) << o.err.toStdString();
    // Qt's offscreen platform prints this when windows are shown.
    EXPECT_FALSE(o.err.contains(QLatin1String("propagateSizeHints"))) << o.err.toStdString();
}
