#include "platform/sheet/Opener.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace valto::sheet;

namespace {

// A stand-in program: a shell script with the given body.
QString standIn(const QTemporaryDir& dir, const QString& name, const QString& body)
{
    const QString path = dir.filePath(name);
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Finds the programs it was given; records what was looked for and handed to the desktop.
class FakeLauncher : public Launcher {
public:
    QHash<QString, QString> programs;
    bool desktopWorks = false;
    QStringList calls;

    QString findProgram(const QString& program) override
    {
        calls << program;
        return programs.value(program);
    }
    bool openUrl(const QUrl& url) override
    {
        calls << QStringLiteral("desktop ") + url.toString();
        return desktopWorks;
    }
};

// Opens the file and waits (without a time limit that matters) for the outcome.
bool openAndWait(SheetOpener& opener, const QString& file)
{
    QSignalSpy done(&opener, &SheetOpener::finished);
    opener.open(file);
    EXPECT_TRUE(done.isEmpty()) << "the outcome came before open() returned";
    if (!done.wait(120000))
        ADD_FAILURE() << "no outcome";
    return !done.isEmpty() && done.front().front().toBool();
}

TEST(SheetOpener, AProgramThatFailsOrEndsWithAnErrorGivesWayToTheNext)
{
    QTemporaryDir dir;
    const QString opens = standIn(dir, "opens", "exit 0");   // handed the file to a running instance
    const QString noWindow = standIn(dir, "no-window", "echo 'Unspecified Application Error' >&2\nexit 1");
    const QString crashes = standIn(dir, "crashes", "kill -SEGV $$");
    const QString cannotRun = dir.filePath("cannot-run");   // not there: the start itself fails
    struct Case {
        const char* name;
        QHash<QString, QString> programs;
        bool desktopWorks;
        bool opened;
        QStringList calls;
    };
    const QString desktop = QStringLiteral("desktop file:///tmp/mapa.xlsx");
    const std::vector<Case> cases = {
        {"suite opens", {{"libreoffice", opens}}, false, true, {"libreoffice"}},
        {"suite without a window, soffice opens", {{"libreoffice", noWindow}, {"soffice", opens}}, false, true,
         {"libreoffice", "soffice"}},
        {"crash, then the desktop", {{"libreoffice", crashes}, {"soffice", cannotRun}}, true, true,
         {"libreoffice", "soffice", desktop}},
        {"none installed, the desktop", {}, true, true, {"libreoffice", "soffice", desktop}},
        {"nothing works", {{"libreoffice", noWindow}, {"soffice", crashes}}, false, false,
         {"libreoffice", "soffice", desktop}},
    };
    for (const Case& c : cases) {
        auto* fake = new FakeLauncher;
        fake->programs = c.programs;
        fake->desktopWorks = c.desktopWorks;
        auto previous = setLauncher(std::unique_ptr<Launcher>(fake));
        SheetOpener opener;
        EXPECT_EQ(openAndWait(opener, QStringLiteral("/tmp/mapa.xlsx")), c.opened) << c.name;
        EXPECT_EQ(fake->calls, c.calls) << c.name;
        setLauncher(std::move(previous));
    }
}

// Debian's libreoffice and soffice are one program: once it failed, the other name is no other
// way, and the desktop comes next.
TEST(SheetOpener, TheSameProgramUnderAnotherNameIsNotStartedTwice)
{
    QTemporaryDir dir;
    const QString runs = dir.filePath("runs");
    const QString suite = standIn(dir, "soffice", QStringLiteral("echo run >> '%1'\nexit 1").arg(runs));
    EXPECT_TRUE(QFile::link(suite, dir.filePath("libreoffice")));
    auto* fake = new FakeLauncher;
    fake->programs = {{"libreoffice", dir.filePath("libreoffice")}, {"soffice", suite}};
    auto previous = setLauncher(std::unique_ptr<Launcher>(fake));
    SheetOpener opener;
    EXPECT_FALSE(openAndWait(opener, QStringLiteral("/tmp/mapa.xlsx")));
    setLauncher(std::move(previous));
    QFile f(runs);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("run\n"));
}

// A program still running when the watch ends has opened the file, whatever it does later; it
// is not ended with the opener.
TEST(SheetOpener, AProgramStillRunningWhenTheWatchEndsOpenedTheFile)
{
    QTemporaryDir dir;
    const QString ended = dir.filePath("ended");
    auto* fake = new FakeLauncher;
    fake->programs[QStringLiteral("libreoffice")] =
        standIn(dir, "slow", QStringLiteral("sleep 2\ntouch '%1'\nexit 1").arg(ended));
    auto previous = setLauncher(std::unique_ptr<Launcher>(fake));
    {
        SheetOpener opener;
        opener.setWatch(300ms);
        EXPECT_TRUE(openAndWait(opener, QStringLiteral("/tmp/mapa.xlsx")));
    }
    EXPECT_EQ(fake->calls, QStringList{QStringLiteral("libreoffice")});
    setLauncher(std::move(previous));
    const QDeadlineTimer patience(60000);
    while (!QFile::exists(ended) && !patience.hasExpired()) {   // the program carries on to its end
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    EXPECT_TRUE(QFile::exists(ended)) << "the program was ended with the opener";
}

// The real launcher finds the suite on PATH and gives it the file as an absolute path, which
// can never be taken for one of its options.
TEST(SheetOpener, StartsTheSuiteFoundOnPathWithTheAbsolutePath)
{
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("args"));
    standIn(bin, "soffice", QStringLiteral("printf '%s\\n' \"$@\" > '%1'").arg(record));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));
    SheetOpener opener;
    const bool opened = openAndWait(opener, QStringLiteral("--invisible de saída.xlsx"));
    qputenv("PATH", oldPath);
    EXPECT_TRUE(opened);
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the stand-in soffice never ran";
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("--calc\n") + QDir::current().absoluteFilePath(QStringLiteral("--invisible de saída.xlsx"))
                  + QLatin1Char('\n'));
}

} // namespace
