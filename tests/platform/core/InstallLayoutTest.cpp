/*
 * Checks how InstallLayout derives the module, data and settings paths from the folder a program
 * runs in. The first test builds small trees in a temporary folder; the second passes its own
 * existence check, so it can use /usr paths without touching the system.
 */
#include "platform/core/InstallLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using valto::InstallLayout;

namespace {

// Creates an empty file and its parent folders. A failed ASSERT here returns from this helper
// only; the calling test carries on.
void touch(const QString& path)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

// The same programs find their files in a build tree and in an installed tree, wherever the
// prefix is; the module at its installed place tells the two apart.
TEST(InstallLayout, FilesAreFoundFromWhereTheProgramRuns)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    touch(root + QStringLiteral("/build/lib/libvalto_mapeamento.so"));
    touch(root + QStringLiteral("/opt/valto/lib/valto/libvalto_mapeamento.so"));
    touch(root + QStringLiteral("/odd/lib/valto/libvalto_mapeamento.so"));   // not a bin folder
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/build/bin")));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/opt/valto/bin")));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/odd/programs")));

    // The third tree has a module at the installed place, but its programs are not in a folder
    // called bin, so it counts as a build tree and settings stay beside the program.
    const struct {
        const char* exeDir;
        bool installed;
        const char* module;
        const char* data;
        const char* settings;
    } cases[] = {
        {"/build/bin", false, "/build/lib/libvalto_mapeamento.so", "/build/bin", "/build/bin/valto.ini"},
        {"/opt/valto/bin", true, "/opt/valto/lib/valto/libvalto_mapeamento.so", "/opt/valto/share/valto",
         "/opt/valto/etc/valto/valto.ini"},
        {"/odd/programs", false, "/odd/lib/libvalto_mapeamento.so", "/odd/programs", "/odd/programs/valto.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exeDir);
        const InstallLayout layout = InstallLayout::from(root + QLatin1String(c.exeDir));
        EXPECT_EQ(layout.installed(), c.installed);
        EXPECT_EQ(layout.modulePath(), root + QLatin1String(c.module));
        EXPECT_EQ(layout.dataDir(), root + QLatin1String(c.data));
        // Cleaned before comparing, so a path that still contains ".." matches if it leads to the
        // same place.
        EXPECT_EQ(QDir::cleanPath(layout.defaultSettingsPath()), root + QLatin1String(c.settings));
    }
}

TEST(InstallLayout, ProgramsUnderUsrKeepTheirSettingsInEtc)
{
    // Answers yes to a single spelling, the program folder joined with "../lib/valto"; a lookup
    // that cleaned the path first would count as not installed. The paths returned below are
    // cleaned.
    const auto moduleInstalled = [](const QString& path) {
        return path == QLatin1String("/usr/bin/../lib/valto/libvalto_mapeamento.so");
    };
    const InstallLayout layout = InstallLayout::from(QStringLiteral("/usr/bin"), moduleInstalled);
    EXPECT_TRUE(layout.installed());
    EXPECT_EQ(layout.modulePath(), QStringLiteral("/usr/lib/valto/libvalto_mapeamento.so"));
    // The prefix /usr is special: settings go to /etc and not /usr/etc, whereas /opt/valto above
    // keeps an etc folder of its own.
    EXPECT_EQ(layout.defaultSettingsPath(), QStringLiteral("/etc/valto/valto.ini"));
    EXPECT_EQ(layout.dataDir(), QStringLiteral("/usr/share/valto"));
}
