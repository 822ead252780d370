#include "platform/sheet/Opener.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace valto::sheet;

namespace {

// Records the starts asked for and answers from a list of programs that "exist".
class FakeLauncher : public Launcher {
public:
    QStringList installed;
    bool desktopWorks = false;
    QStringList calls;

    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        calls << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
        return installed.contains(program);
    }
    bool openUrl(const QUrl& url) override
    {
        calls << QStringLiteral("desktop ") + url.toString();
        return desktopWorks;
    }
};

TEST(Opener, TriesTheSuiteByEitherNameThenTheDesktop)
{
    struct Case {
        const char* name;
        QStringList installed;
        bool desktopWorks;
        bool suiteOpened;
        bool desktopOpened;
        QStringList calls;
    };
    const QString file = QStringLiteral("/tmp/mapa.xlsx");
    const QString libre = QStringLiteral("libreoffice --calc /tmp/mapa.xlsx");
    const QString soffice = QStringLiteral("soffice --calc /tmp/mapa.xlsx");
    const QString desktop = QStringLiteral("desktop file:///tmp/mapa.xlsx");
    const std::vector<Case> cases = {
        {"libreoffice", {"libreoffice", "soffice"}, true, true, true, {libre, desktop}},
        {"soffice only", {"soffice"}, false, true, false, {libre, soffice, desktop}},
        {"no suite, desktop", {}, true, false, true, {libre, soffice, desktop}},
        {"nothing", {}, false, false, false, {libre, soffice, desktop}},
    };
    for (const Case& c : cases) {
        auto* fake = new FakeLauncher;
        fake->installed = c.installed;
        fake->desktopWorks = c.desktopWorks;
        auto previous = setLauncher(std::unique_ptr<Launcher>(fake));
        EXPECT_EQ(openInOfficeSuite(file), c.suiteOpened) << c.name;
        EXPECT_EQ(openWithDesktop(file), c.desktopOpened) << c.name;
        EXPECT_EQ(fake->calls, c.calls) << c.name;
        setLauncher(std::move(previous));
    }
}

TEST(Opener, ARelativeNameReachesTheProgramAsAnAbsolutePath)
{
    auto* fake = new FakeLauncher;
    fake->installed = {QStringLiteral("libreoffice")};
    auto previous = setLauncher(std::unique_ptr<Launcher>(fake));
    // A name that would read as an option if passed as typed.
    openInOfficeSuite(QStringLiteral("--invisible.xlsx"));
    const auto used = setLauncher(std::move(previous)); // keeps the fake alive for the check
    EXPECT_EQ(fake->calls,
              QStringList{QStringLiteral("libreoffice --calc ") + QDir::current().absoluteFilePath(QStringLiteral("--invisible.xlsx"))});
}

// The real launcher against a stand-in "soffice" on PATH that writes down its arguments.
TEST(Opener, StartsTheSuiteFoundOnPath)
{
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("args"));
    {
        QFile script(bin.filePath(QStringLiteral("soffice")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && /bin/mv '%1.tmp' '%1'\n")
                         .arg(record)
                         .toUtf8());
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));
    const bool started = openInOfficeSuite(QStringLiteral("/tmp/mapa de saída.xlsx"));
    qputenv("PATH", oldPath);
    ASSERT_TRUE(started);

    QDeadlineTimer deadline(30000);
    while (!QFile::exists(record) && !deadline.hasExpired())
        QThread::msleep(20);
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the stand-in soffice never ran";
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("--calc\n/tmp/mapa de saída.xlsx\n"));
}

} // namespace
