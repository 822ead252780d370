// The real host loading the real library, on a reference database, unattended.
#include "session/ReferenceFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using valto::testing::ReferenceFixture;

namespace {

struct HostRun {
    int exitCode = -1;
    QString out;
    QString err;
};

HostRun runHost(const ReferenceFixture& server, QStringList arguments)
{
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("VALTO_SETTINGS");
    host.setProcessEnvironment(env);
    // The test's own options come last and override these.
    arguments = QStringList{"--settings", server.settingsPath, "--auto-close", "100"} + arguments;
    host.start(QDir(QCoreApplication::applicationDirPath()).filePath("../bin/valto-host"), arguments);
    HostRun run;
    if (!host.waitForFinished(60000)) {
        host.kill();
        host.waitForFinished();
        run.err = "timed out";
        return run;
    }
    run.exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -2;
    run.out = QString::fromUtf8(host.readAllStandardOutput());
    run.err = QString::fromUtf8(host.readAllStandardError());
    return run;
}

// Whatever class the window has, it carries the form name and caption.
const QString kReportWindow = " F_RMapeamentoExpedicaoSaida \"Mapeamento de Expedição (Saída)\"";
const QString kClockWarning = "message \"Data/hora do servidor é muito diferente do computador local.\"";

} // namespace

TEST(Host, ModalRunWithAgreeingClocks)
{
    ReferenceFixture server;
    const HostRun run = runHost(server, {"--modal", "--clock-offset", "2.98"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("valto")) << run.err.toStdString();
    QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7) << run.out.toStdString();
    EXPECT_TRUE(lines[3].startsWith("host: window ") && lines[3].endsWith(kReportWindow)) << lines[3].toStdString();
    lines.removeAt(3);
    const QStringList expected = {"host: loaded libvalto_mapeamento.so",
                                  "host: DBSync",
                                  "host: session rows left: 0",
                                  "host: Ex_F_RMapeamentoExpedicaoSaida returned",
                                  "host: LibExit",
                                  "host: unloaded"};
    EXPECT_EQ(lines, expected) << run.out.toStdString();
}

TEST(Host, ModalRunRefusedWhenTheClocksDisagreeEitherWay)
{
    ReferenceFixture server;
    for (const char* offset : {"3.02", "-3.02"}) {
        const HostRun run = runHost(server, {"--modal", "--clock-offset", offset});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(kClockWarning)) << offset << run.out.toStdString();
        EXPECT_FALSE(run.out.contains(kReportWindow)) << offset;
    }
}

TEST(Host, TwoModelessWindowsWithTheClockFarOff)
{
    ReferenceFixture server;
    const HostRun run = runHost(server, {"--modeless", "--calls", "2", "--clock-offset", "10"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.count(kReportWindow), 2) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("message"));
    EXPECT_TRUE(run.out.endsWith("host: LibExit\nhost: unloaded\n")) << run.out.toStdString();
}

TEST(Host, OnlyTheLowByteOfTheModalFlagCounts)
{
    ReferenceFixture server;
    // 0x100: a non-zero register whose low byte is zero opens the window without modality,
    // which ignores the clock; 0x101 is modal and refused by the clock check.
    const HostRun modeless = runHost(server, {"--modal-flag", "0x100", "--clock-offset", "10"});
    ASSERT_EQ(modeless.exitCode, 0) << modeless.err.toStdString();
    EXPECT_TRUE(modeless.out.contains(kReportWindow)) << modeless.out.toStdString();
    EXPECT_FALSE(modeless.out.contains(kClockWarning));
    const HostRun modal = runHost(server, {"--modal-flag", "0x101", "--clock-offset", "10"});
    ASSERT_EQ(modal.exitCode, 0) << modal.err.toStdString();
    EXPECT_TRUE(modal.out.contains(kClockWarning)) << modal.out.toStdString();
}

TEST(Host, LoadAndLibExitWithoutDatabase)
{
    ReferenceFixture server;
    QFile::remove(server.databasePath); // nothing may try to connect
    const HostRun run = runHost(server, {"--no-database", "--calls", "0"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("valto")) << run.err.toStdString();
    EXPECT_EQ(run.out, "host: loaded libvalto_mapeamento.so\nhost: LibExit\nhost: unloaded\n");
}

TEST(Host, UnloadWithoutLibExitIsReportedAndSurvived)
{
    ReferenceFixture server;
    const HostRun run = runHost(server, {"--calls", "0", "--skip-libexit"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Need call dxFinalize before free library!")) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("message \"Need call dxFinalize before free library!\"")) << run.out.toStdString();
    EXPECT_TRUE(run.out.endsWith("host: unloaded\n"));
}

TEST(Host, DBSyncWithAnEmptyHandleLeavesTheRowsToTheHost)
{
    ReferenceFixture server;
    const HostRun run = runHost(server, {"--empty-handle", "--calls", "0"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The module read through a connection of its own, which does not see the host's rows.
    EXPECT_TRUE(run.out.contains("host: session rows left: 4")) << run.out.toStdString();
}

TEST(Host, RefusesUnknownOptions)
{
    ReferenceFixture server;
    const HostRun run = runHost(server, {"--colour", "blue"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("unknown option \"--colour\"")) << run.err.toStdString();
}

TEST(Host, RefusesANegativeAutoCloseInsteadOfWaitingForever)
{
    ReferenceFixture server;
    const HostRun run = runHost(server, {"--auto-close", "-1"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("--auto-close cannot be negative")) << run.err.toStdString();
}
