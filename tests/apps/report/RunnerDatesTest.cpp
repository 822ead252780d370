// valto-report shipping-mapping, run as the user runs it: the dates it is given, and what it
// refuses to write.

#include "platform/db/DeploymentSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Starts valto-report as a child process and judges it by exit code, stderr and the files left on
// disk. The first test gives shipping-mapping unusable dates and has no database at all. The
// fixture tests first let demo-db fill a temporary folder, then take the database's path from the
// valto.ini it wrote, and then run shipping-mapping over a fixed period with outputs that have to
// be refused. The program is found through VALTO_BIN_DIR, which must be set before the tests
// start.
TEST(RunnerDates, OutsideTheAcceptedRangeAreRefusedNotClamped)
{
    QTemporaryDir tmp;
    const QString pdf = QDir(tmp.path()).filePath(QStringLiteral("out.pdf"));
    // The first two are well-formed dates before 1900, 31/02/2024 has the right shape but names no
    // day, and 2024-03-06 is a real day in the wrong shape. Each needs its own reason in the
    // message.
    const struct {
        const char* from;
        const char* says;
    } cases[] = {
        {"01/01/0001", "outside the accepted dates 01/01/1900 to 31/12/9999"},
        {"13/09/1752", "outside the accepted dates"},
        {"31/02/2024", "not a date of the calendar"},
        {"2024-03-06", "not a date DD/MM/YYYY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        QProcess p;
        p.start(qEnvironmentVariable("VALTO_BIN_DIR") + QStringLiteral("/valto-report"),
                {"shipping-mapping", "--db-settings", QDir(tmp.path()).filePath("valto.ini"), "--from", c.from,
                 "--to", "06/03/2024", "--pdf", pdf});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_NE(p.exitCode(), 0);
        EXPECT_TRUE(err.contains(QStringLiteral("--from")) && err.contains(QString::fromLatin1(c.says)))
            << err.toStdString();
    }
    // The cases share one path, so a single check after the loop covers them all.
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

using namespace valto;

namespace {

struct Outcome {
    int exitCode;
    QString out, err;
};

// A child that outlasts four minutes is recorded as a failure, but the test goes on with whatever
// output there was.
Outcome runReport(const QStringList& args)
{
    QProcess p;
    p.start(qEnvironmentVariable("VALTO_BIN_DIR") + QStringLiteral("/valto-report"), args);
    EXPECT_TRUE(p.waitForFinished(240000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// A file that cannot be opened reads as empty, so an input that was deleted differs from its
// non-empty bytes taken before.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ShippingMappingOutputs : public ::testing::Test {
protected:
    // Runs before each test, and a failed ASSERT here keeps the test body from running without a
    // database.
    void SetUp() override
    {
        ASSERT_EQ(runReport({QStringLiteral("demo-db"), tmp.path()}).exitCode, 0);
        ini = QDir(tmp.path()).filePath(QStringLiteral("valto.ini"));
        // serverName is the path of the database file here; the tests read it and link to it as a
        // file.
        database = db::DeploymentSettings::load(ini).serverName;
    }
    Outcome report(const QStringList& extra)
    {
        return runReport(QStringList{QStringLiteral("shipping-mapping"), QStringLiteral("--db-settings"), ini,
                                     QStringLiteral("--from"), QStringLiteral("01/03/2024"), QStringLiteral("--to"),
                                     QStringLiteral("05/03/2024")}
                         + extra);
    }

    QTemporaryDir tmp;
    QString ini, database;
};

TEST_F(ShippingMappingOutputs, OutputNamingAnInputFileIsRefusedAndTheInputKept)
{
    const QByteArray iniBefore = contents(ini);
    const QByteArray dbBefore = contents(database);
    ASSERT_TRUE(QFile::link(database, QDir(tmp.path()).filePath(QStringLiteral("link.pdf"))));
    // The folder has to exist, or the path sub/../name below would not resolve to the database.
    const QString sub = QDir(tmp.path()).filePath(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkpath(sub));
    const struct {
        QStringList args;
        QString mentions;
    } cases[] = {
        {{QStringLiteral("--pdf"), ini}, QStringLiteral("--pdf")},
        // Other spellings of the same files.
        {{QStringLiteral("--pdf"), sub + QStringLiteral("/../") + QFileInfo(database).fileName()}, QStringLiteral("--pdf")},
        {{QStringLiteral("--pdf"), QDir(tmp.path()).filePath(QStringLiteral("link.pdf"))}, QStringLiteral("--pdf")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Outcome run = report(c.args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.err.contains(c.mentions)) << run.err.toStdString();
    }
    EXPECT_EQ(contents(ini), iniBefore);
    EXPECT_EQ(contents(database), dbBefore);
}

TEST_F(ShippingMappingOutputs, ScreenshotThatCannotBeWrittenIsAnErrorNamingIt)
{
    const QString pdf = QDir(tmp.path()).filePath(QStringLiteral("r.pdf"));
    // A plain file where the folder should be, and a folder where a picture should be: both
    // fail for root as well.
    const QString blocker = QDir(tmp.path()).filePath(QStringLiteral("file"));
    // Opened and closed just to leave an empty file under that name.
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString shots = QDir(tmp.path()).filePath(QStringLiteral("shots"));
    ASSERT_TRUE(QDir().mkpath(shots + QStringLiteral("/parameter-window.png")));
    for (const QString& dir : {blocker + QStringLiteral("/sub"), shots}) {
        SCOPED_TRACE(dir.toStdString());
        const Outcome run = report({QStringLiteral("--pdf"), pdf, QStringLiteral("--screenshot"), dir});
        EXPECT_NE(run.exitCode, 0);
        // The folder is the start of a picture's full path, so a message naming either one passes.
        EXPECT_TRUE(run.err.contains(dir)) << run.err.toStdString();
    }
}

} // namespace
