#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

QString libraryPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath("../lib/libvalto_mapeamento.so");
}

} // namespace

TEST(Exports, TheLibraryExportsExactlyTheThreeEntryPoints)
{
    const QString path = libraryPath();
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    QProcess nm;
    nm.start("nm", {"-D", "--defined-only", "--format=posix", path});
    ASSERT_TRUE(nm.waitForFinished(30000));
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
    QStringList functions;
    QStringList others;
    for (const QString& line : QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        ASSERT_GE(parts.size(), 2) << line.toStdString();
        // Version nodes the linker adds for the version script are absolute symbols, not code.
        if (parts[1] == "A")
            continue;
        (parts[1] == "T" ? functions : others) << parts[0];
    }
    functions.sort();
    EXPECT_EQ(functions, QStringList({"DBSync", "Ex_F_RMapeamentoExpedicaoSaida", "LibExit"}));
    EXPECT_TRUE(others.isEmpty()) << others.join(' ').toStdString();
}
