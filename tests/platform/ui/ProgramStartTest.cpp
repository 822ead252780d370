/*
 * Covers two language choices made when a program starts: which Qt translation is installed for a
 * session language, and which language messages use according to the environment. The first test
 * changes the running QApplication and watches a message box's Yes button, so each translator has
 * to be taken out again. The second passes its own lookup function and leaves the process
 * environment untouched.
 */
#include "platform/ui/ProgramStart.h"
#include "platform/ui/Language.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <gtest/gtest.h>

#include <memory>
#include <string_view>

using namespace valto::ui;

namespace {

// Builds a new box on each call, because the button takes its text from the translators installed
// at that moment.
QString yesButtonText()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("?"), QMessageBox::Yes | QMessageBox::No);
    return box.button(QMessageBox::Yes)->text();
}

// Takes the translator out of the application before deleting it. unique_ptr skips the deleter for
// null, so a failed installation needs no special care.
struct Uninstall {
    void operator()(QTranslator* t) const
    {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
};
using Installed = std::unique_ptr<QTranslator, Uninstall>;

} // namespace

TEST(ProgramStart, QtsOwnTextsFollowTheSessionLanguageWhereTheFileExists)
{
    // An empty directory: language 1 finds no file in it, so nothing is installed and the button
    // keeps its English text.
    QTemporaryDir noTranslations;
    EXPECT_EQ(installQtTranslation(*qApp, 1, noTranslations.path()), nullptr);
    EXPECT_EQ(yesButtonText(), QStringLiteral("&Yes"));
    EXPECT_EQ(installQtTranslation(*qApp, 3), nullptr) << "English is Qt's own language";
    EXPECT_EQ(yesButtonText(), QStringLiteral("&Yes"));

    const struct {
        int language;
        const char* yes;
    } cases[] = {{1, "&Sim"}, {2, "&Sí"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Lives for one turn of the loop, so Portuguese is gone before Spanish is tried and
        // nothing is left for the check after the loop.
        const Installed installed(installQtTranslation(*qApp, c.language));
        ASSERT_NE(installed, nullptr) << "Debian's qt6-translations-l10n is not installed";
        EXPECT_EQ(yesButtonText(), QString::fromUtf8(c.yes));
    }
    EXPECT_EQ(yesButtonText(), QStringLiteral("&Yes"));
}

TEST(ProgramStart, MessagesFollowTheSystemLanguageInGettextsOrder)
{
    // Empty strings stand for unset variables. The locale is the first filled one of LC_ALL,
    // LC_MESSAGES and LANG; LANGUAGE then overrides it unless that locale is C or POSIX. With LANG
    // pt_BR and LANGUAGE "de:en", German has no texts, so "en" decides and the result is English.
    const struct {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* language;
        int expected;
    } cases[] = {
        {"", "", "pt_BR.UTF-8", "", Portuguese},
        {"", "", "pt_PT", "", Portuguese},
        {"", "", "en_US.UTF-8", "", English},
        {"", "", "de_DE.UTF-8", "", English},   // no texts of its own: as written
        {"", "", "", "", English},
        {"C.UTF-8", "", "pt_BR.UTF-8", "", English},   // LC_ALL before LANG
        {"", "pt_BR.UTF-8", "en_US.UTF-8", "", Portuguese},   // LC_MESSAGES before LANG
        {"en_US.UTF-8", "pt_BR.UTF-8", "", "", English},
        {"", "", "en_US.UTF-8", "pt_BR:en", Portuguese},   // LANGUAGE before the locale
        {"", "", "pt_BR.UTF-8", "de:en", English},          // its first entry we have texts for
        {"", "", "pt_BR.UTF-8", "fr", English},             // none: as written
        {"", "", "C", "pt_BR", English},                     // the C locale ignores LANGUAGE
        {"POSIX", "", "", "pt", English},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("LC_ALL=") + c.lcAll + " LC_MESSAGES=" + c.lcMessages + " LANG=" + c.lang
                     + " LANGUAGE=" + c.language);
        // Answers from the current row in place of the real environment; a name outside the four
        // gives an empty string.
        const auto env = [&c](const char* name) {
            const std::string_view n(name);
            return QString::fromLatin1(n == "LC_ALL"        ? c.lcAll
                                       : n == "LC_MESSAGES" ? c.lcMessages
                                       : n == "LANG"        ? c.lang
                                       : n == "LANGUAGE"    ? c.language
                                                            : "");
        };
        EXPECT_EQ(messageLanguage(env), c.expected);
    }
}
