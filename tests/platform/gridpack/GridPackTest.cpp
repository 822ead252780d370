/*
 * Checks the translation of the grid texts and the start and stop of the library. A Localizer
 * loads a file of language sections, selects one by index and, once activated, changes what the
 * free function text() returns. That result is shared state outside the object, so the tests
 * deactivate the Localizer or let it go out of scope before they expect built-in texts again.
 */
#include "platform/gridpack/GridPack.h"

#include "platform/core/Exception.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace valto::gridpack;

namespace {

// Languages are numbered in file order, so Spanish is 2. The sample also holds a comment, a quoted
// value whose quotes are not part of the text, and an id the library does not know.
const QString kTwoLanguages = QStringLiteral(
    "; translation of the grid layer\n"
    "[English]\n"
    "DateEdit.Today=Today\n"
    "[Portuguese (Brazil)]\n"
    "DateEdit.Today=Hoje\n"
    "Grid.NoDataToDisplay=\"<Nenhum dado para exibir>\"\n"
    "Unknown.Id=ignored\n"
    "[Spanish]\n"
    "DateEdit.Today=Hoy\n");

} // namespace

TEST(GridPackLocalizer, ActivatesTheSelectedLanguageAndRestoresBuiltInsOnDeactivate)
{
    {
        // The inner block ends the Localizer's life while it is still active, and that alone must
        // bring the built-in text back.
        Localizer localizer;
        localizer.loadFromText(kTwoLanguages, "t.ini");
        EXPECT_EQ(localizer.languageNames(), QStringList({"English", "Portuguese (Brazil)", "Spanish"}));
        localizer.setLanguageIndex(1);
        localizer.activate();
        EXPECT_EQ(text("DateEdit.Today"), "Hoje");
        EXPECT_EQ(text("Grid.NoDataToDisplay"), "<Nenhum dado para exibir>");
        EXPECT_EQ(text("DateEdit.Clear"), "Clear"); // not in the file: built-in stays
        EXPECT_TRUE(text("Unknown.Id").isEmpty());
        // Changing the index while active takes effect at once, without another activate().
        localizer.setLanguageIndex(2);
        EXPECT_EQ(text("DateEdit.Today"), "Hoy");
    }
    EXPECT_EQ(text("DateEdit.Today"), "Today");
}

TEST(GridPackLocalizer, LanguageIndexIsLimitedToTheFilesLanguages)
{
    Localizer localizer;
    localizer.loadFromText("[Only]\nDateEdit.Today=Hoje\n", "one.ini");
    // The only valid index is 0, so 1 is brought down to it without an error.
    localizer.setLanguageIndex(1);
    EXPECT_EQ(localizer.languageIndex(), 0);
    localizer.activate();
    EXPECT_EQ(text("DateEdit.Today"), "Hoje");
    localizer.deactivate();

    // A file with no section loads without error, and activating it leaves the built-in texts in
    // place.
    Localizer empty;
    empty.loadFromText("; nothing\n", "empty.ini");
    empty.setLanguageIndex(1);
    empty.activate();
    EXPECT_EQ(text("DateEdit.Today"), "Today");
}

TEST(GridPackLocalizer, BrokenFilesFailNamingFileAndLineAndChangeNothing)
{
    struct Case {
        const char* text;
        const char* where;
    };
    // In order: an entry before any section, a line without an equals sign, an unclosed header, a
    // repeated language and an empty id.
    const Case cases[] = {
        {"DateEdit.Today=Hoje\n", "line 1"},
        {"[Portuguese]\nno equals sign\n", "line 2"},
        {"[Portuguese\n", "line 1"},
        {"[A]\n[A]\n", "line 2"},
        {"[A]\n=x\n", "line 2"},
    };
    Localizer localizer;
    // A good file is loaded first, so that a failed load that cleared or replaced anything would
    // show in the count or index below.
    localizer.loadFromText("[English]\n[Portuguese]\nDateEdit.Today=Hoje\n", "good.ini");
    localizer.setLanguageIndex(1);
    for (const Case& c : cases) {
        try {
            localizer.loadFromText(QString::fromUtf8(c.text), "bad.ini");
            // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the
            // test.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const valto::Exception& e) {
            EXPECT_TRUE(e.message().contains("bad.ini")) << e.what();
            EXPECT_TRUE(e.message().contains(c.where)) << e.what();
        }
    }
    EXPECT_EQ(localizer.languageCount(), 2);
    EXPECT_EQ(localizer.languageIndex(), 1);
}

TEST(GridPackLocalizer, LoadsFilesInUtf8AndLatin1)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString utf8Path = dir.filePath("utf8.ini");
    const QString latin1Path = dir.filePath("latin1.ini");
    {
        QFile f(utf8Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[A]\n[B]\nDateEdit.InvalidDate=Data inválida\n").toUtf8());
    }
    {
        QFile f(latin1Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // In Latin-1 the accented letter is a single byte that is not valid UTF-8 at this place,
        // so the file has to be read differently from the first.
        f.write(QStringLiteral("[A]\n[B]\nDateEdit.InvalidDate=Data inválida\n").toLatin1());
    }
    for (const QString& path : {utf8Path, latin1Path}) {
        Localizer localizer;
        localizer.loadFromFile(path);
        localizer.setLanguageIndex(1);
        localizer.activate();
        EXPECT_EQ(text("DateEdit.InvalidDate"), QStringLiteral("Data inválida")) << path.toStdString();
    }
    Localizer missing;
    EXPECT_THROW(missing.loadFromFile(dir.filePath("absent.ini")), valto::Exception);
}

TEST(GridPack, InitializeAndFinalizePair)
{
    ASSERT_FALSE(initialized());
    initialize();
    initialize();
    EXPECT_TRUE(initialized());
    // Calls are not counted: one finalize() ends two initialize() calls.
    finalize();
    EXPECT_FALSE(initialized());
}
