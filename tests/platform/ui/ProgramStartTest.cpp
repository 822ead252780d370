#include "platform/ui/ProgramStart.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <gtest/gtest.h>

#include <memory>

using namespace valto::ui;

namespace {

QString yesButtonText()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("?"), QMessageBox::Yes | QMessageBox::No);
    return box.button(QMessageBox::Yes)->text();
}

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
        const Installed installed(installQtTranslation(*qApp, c.language));
        ASSERT_NE(installed, nullptr) << "Debian's qt6-translations-l10n is not installed";
        EXPECT_EQ(yesButtonText(), QString::fromUtf8(c.yes));
    }
    EXPECT_EQ(yesButtonText(), QStringLiteral("&Yes"));
}
