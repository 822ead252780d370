#include "platform/core/Exception.h"
#include "platform/db/DeploymentSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace valto::db;

TEST(DeploymentSettings, WritesOwnerOnlyAndReadsBackWithRelativeDatabasePath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("valto.ini"));
    DeploymentSettings s;
    s.driver = QStringLiteral("SQLITE");
    s.serverName = QStringLiteral("data/ref.db");
    s.userName = QStringLiteral("valto_app");
    s.password = QStringLiteral("pw;with=odd chars");
    s.rolePassword = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ123");
    s.footerBrand = QStringLiteral("Frigorifico Modelo");
    s.write(path);
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ReadUser),
              QFileDevice::ReadUser);
    EXPECT_FALSE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther));

    qputenv("VALTO_SETTINGS", path.toUtf8());
    const DeploymentSettings r = DeploymentSettings::load();
    qunsetenv("VALTO_SETTINGS");
    EXPECT_EQ(r.driver, QStringLiteral("SQLITE"));
    EXPECT_EQ(r.serverName, QDir(dir.path()).filePath(QStringLiteral("data/ref.db")));
    EXPECT_EQ(r.userName, s.userName);
    EXPECT_EQ(r.password, s.password);
    EXPECT_EQ(r.rolePassword, s.rolePassword);
    EXPECT_EQ(r.footerBrand, s.footerBrand);
}

TEST(DeploymentSettings, MissingFileNamesThePath)
{
    try {
        DeploymentSettings::load(QStringLiteral("/nonexistent/valto.ini"));
        FAIL() << "missing settings loaded";
    } catch (const valto::EInvalidArgument& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("/nonexistent/valto.ini")));
    }
}
