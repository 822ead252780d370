/*
 * Follows a text lookup through LanguageTable while the current LanguageDispatcher changes
 * language. The dispatcher is reached through a static pointer that the test sets and has to
 * clear, so other tests see the state without one.
 */
#include "platform/ui/Language.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace valto::ui;

TEST(Language, TableFollowsDispatcher)
{
    // Texts stand in the order Portuguese, Spanish, English.
    const LanguageTable table{{QStringLiteral("B_Sair"), {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")}}};
    EXPECT_EQ(table.text(QStringLiteral("B_Sair")), QStringLiteral("&Sair")); // no dispatcher: Portuguese

    LanguageDispatcher dispatcher;
    LanguageDispatcher::setCurrent(&dispatcher);
    QSignalSpy spy(&dispatcher, &LanguageDispatcher::activeLanguageChanged);

    struct Case { int language; const char* text; } cases[] = {
        {Spanish, "&Salir"}, {English, "E&xit"}, {Portuguese, "&Sair"}, {7, "&Sair"}, {0, "&Sair"},
    };
    for (const auto& c : cases) {
        dispatcher.setActiveLanguage(c.language);
        EXPECT_EQ(dispatcher.activeLanguage(), c.language); // kept as handed over
        EXPECT_EQ(table.text(QStringLiteral("B_Sair")), QString::fromUtf8(c.text)) << c.language;
    }
    // Each of the five values differs from the one before it, so each gave a signal, even 7 and 0,
    // which have no texts of their own.
    EXPECT_EQ(spy.count(), 5);
    dispatcher.setActiveLanguage(0);
    EXPECT_EQ(spy.count(), 5); // unchanged: no signal
    EXPECT_EQ(table.text(QStringLiteral("missing")), QStringLiteral("missing"));

    dispatcher.setActiveLanguage(Spanish);
    EXPECT_EQ(standardDialogTexts().text(QStringLiteral("&Yes")), QStringLiteral("&Sí"));
    dispatcher.setActiveLanguage(Portuguese);
    EXPECT_EQ(standardDialogTexts().text(QStringLiteral("&Yes")), QStringLiteral("&Yes"));
    // The dispatcher is a local, so the static pointer has to be cleared before it is destroyed.
    LanguageDispatcher::setCurrent(nullptr);
}
