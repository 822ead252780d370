// The real host loading the real library, on a reference database, unattended.
#include "platform/core/DateTime.h"
#include "session/ReferenceFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cmath>

#include <gtest/gtest.h>

using valto::testing::ReferenceFixture;

namespace {

// exitCode is the program's own code after a normal exit, -2 after a crash, and stays -1 when the
// host did not finish in time or never started.
struct HostRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the host to its end, waiting at most 60 seconds, and returns what it printed. Each call is
// a fresh process, so nothing the library keeps in memory carries over between runs.
HostRun runHost(const ReferenceFixture& server, QStringList arguments)
{
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // A VALTO_SETTINGS inherited from the developer's shell must not compete with the fixture's
    // settings file.
    env.remove("VALTO_SETTINGS");
    host.setProcessEnvironment(env);
    // The test's own options come last and override these.
    arguments = QStringList{"--settings", server.settingsPath, "--auto-close", "100"} + arguments;
    // The path is relative to the test executable, so the host must sit in a bin folder beside the
    // test's own folder.
    host.start(QDir(QCoreApplication::applicationDirPath()).filePath("../bin/valto-host"), arguments);
    HostRun run;
    if (!host.waitForFinished(60000)) {
        // The second wait lets the killed process end before QProcess is destroyed. Output is not
        // collected on this path, so out stays empty.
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
    // 2.98 lies just inside the accepted difference; the next test uses 3.02 to pin the limit from
    // the other side.
    const HostRun run = runHost(server, {"--modal", "--clock-offset", "2.98"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Looks only for text naming valto, so unrelated messages on the error stream do not fail the
    // run.
    EXPECT_FALSE(run.err.contains("valto")) << run.err.toStdString();
    QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    // Stops the test on a wrong count, because lines[3] is indexed next.
    ASSERT_EQ(lines.size(), 7) << run.out.toStdString();
    EXPECT_TRUE(lines[3].startsWith("host: window ") && lines[3].endsWith(kReportWindow)) << lines[3].toStdString();
    // The window line holds a class name that may vary, so it is checked by its start and end and
    // then taken out; the other six lines must match exactly and in order. Zero rows left shows
    // that the module read and deleted the host's session rows.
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
    // The sign must not matter: the server may be ahead or behind. A refusal is a normal outcome
    // for the host, so the exit code is still 0, with the warning shown and no report window.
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
    // An offset of 10 is far past what the modal run accepts, yet both calls open a window and no
    // message of any kind appears.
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
    // With the file gone, a library that needed its data during load or LibExit could not work.
    // The exact output below also rules out a DBSync line.
    QFile::remove(server.databasePath); // nothing may try to connect
    const HostRun run = runHost(server, {"--no-database", "--calls", "0"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("valto")) << run.err.toStdString();
    EXPECT_EQ(run.out, "host: loaded libvalto_mapeamento.so\nhost: LibExit\nhost: unloaded\n");
}

TEST(Host, UnloadWithoutLibExitIsReportedAndSurvived)
{
    ReferenceFixture server;
    // The reminder must reach both the error stream and the message output, while the host still
    // unloads the library and exits with 0.
    const HostRun run = runHost(server, {"--calls", "0", "--skip-libexit"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Need call dxFinalize before free library!")) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("message \"Need call dxFinalize before free library!\"")) << run.out.toStdString();
    EXPECT_TRUE(run.out.endsWith("host: unloaded\n"));
}

// The counterpart of the modal run, where 0 rows are left: the module's select and delete both ran
// on its own connection, so the four rows of the host's session are untouched.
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
    // Exit code 2 stands for refused arguments here and in the next test, distinct from runHost's
    // -1 and -2.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("unknown option \"--colour\"")) << run.err.toStdString();
}

TEST(Host, RefusesANegativeAutoCloseInsteadOfWaitingForever)
{
    ReferenceFixture server;
    // runHost already passes "--auto-close 100"; this later option overrides it, so the host sees
    // -1.
    const HostRun run = runHost(server, {"--auto-close", "-1"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("--auto-close cannot be negative")) << run.err.toStdString();
}

TEST(Host, HelpNeedsNoDisplay)
{
    for (const char* program : {"valto-host", "valto-report"}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With no platform plugin chosen and no display named, a program that started its GUI
        // before handling --help could abort here.
        env.remove("QT_QPA_PLATFORM");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        p.setProcessEnvironment(env);
        p.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/") + program),
                {"--help"});
        ASSERT_TRUE(p.waitForFinished(30000)) << program;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << program;
        EXPECT_EQ(p.exitCode(), 0) << program << p.readAllStandardError().toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().startsWith("usage: ")) << program;
    }
}

TEST(Host, AKilledRunLeavesNoOtherSessionsClockShifted)
{
    ReferenceFixture server;
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("VALTO_SETTINGS");
    host.setProcessEnvironment(env);
    // The long auto-close keeps the host from ending by itself before the kill, which must strike
    // while the offset is in force.
    host.start(QDir(QCoreApplication::applicationDirPath()).filePath("../bin/valto-host"),
               {"--settings", server.settingsPath, "--modal", "--clock-offset", "5", "--auto-close", "60000"});
    ASSERT_TRUE(host.waitForStarted());
    // Killed once the module is synchronised: the offset is in force for the host.
    QByteArray out;
    // Output arrives in pieces, so it is gathered until the marker text is complete. The wait also
    // ends when 30 seconds pass without output or the process closes.
    while (!out.contains("session rows left") && host.waitForReadyRead(30000))
        out += host.readAllStandardOutput();
    host.kill();
    host.waitForFinished();

    // A new session opened after the kill, so a shift seen here would have outlived the host that
    // asked for it.
    auto other = server.openHost();
    valto::db::Query q(other->databaseName());
    q.setSql("select sysdate d from dual");
    q.open();
    // Both values count days, so the limit of 1/24 is one hour. A clock left 5 hours off would
    // give about 0.208, well above 0.042; the slack absorbs the time between the two readings.
    const double drift = q.fieldByName("d").asFloat() - valto::DateTime::now().days();
    EXPECT_LT(std::abs(drift), 1.0 / 24) << "hours off: " << drift * 24;
}
