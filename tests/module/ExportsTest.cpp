#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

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

namespace {

// Names of the full symbol table (local ones too: the dynamic table alone would hide what
// was linked in) that belong to demo data, fixtures or test code.
QStringList nonProductSymbols(const QString& binary)
{
    static const QRegularExpression kNonProduct(QStringLiteral(
        R"(valto::demoplant::|TestServer|FixturePlant|FixtureBuilder|ScriptedModalSeams|ScopedScriptedSeams|testing::)"));
    QProcess nm;
    nm.start("nm", {"-C", binary});
    if (!nm.waitForFinished(60000) || nm.exitCode() != 0)
        return {QStringLiteral("nm failed: ") + QString::fromUtf8(nm.readAllStandardError())};
    QStringList found;
    for (const QString& line : QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        if (kNonProduct.match(line).hasMatch())
            found << line;
    return found;
}

} // namespace

TEST(Exports, TheLibraryHoldsNoDemoFixtureOrTestCode)
{
    const QString path = libraryPath();
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    // The same scan sees the test doubles this test program links, so an empty answer below
    // is not a blind one.
    EXPECT_FALSE(nonProductSymbols(QCoreApplication::applicationFilePath()).filter("ScriptedModalSeams").isEmpty());
    const QStringList found = nonProductSymbols(path);
    EXPECT_TRUE(found.isEmpty()) << found.mid(0, 20).join('\n').toStdString();
}
