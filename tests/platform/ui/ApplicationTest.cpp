/*
 * Exercises the way exceptions thrown in signal handlers are caught and routed: guardedConnect and
 * guarded stop them, and Application passes them to its hook or, failing that, to an error box.
 * ScopedScriptedSeams stands in for the real boxes, so the tests read what would have been shown
 * from its message list. The last test covers ownership instead: which windows an Application
 * holds, when its handle window appears and what goes away with it.
 */
#include "platform/ui/Application.h"
#include "platform/ui/Guarded.h"
#include "support/ScriptedModalSeams.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace valto;
using namespace valto::ui;

namespace {

// A window whose button handler fails on the first click and works on the next ones.
struct FlakyWindow {
    // Declared before the button, whose initializer already needs the window's address as its
    // parent; the window then deletes the button.
    QWidget window;
    QPushButton* button = new QPushButton(QStringLiteral("Run"), &window);
    int clicks = 0;
    // Lags behind clicks by the one call that threw, since the exception leaves the handler before
    // this is raised.
    int completed = 0;

    FlakyWindow()
    {
        // The handler keeps a pointer to this object, so a FlakyWindow has to stay where it was
        // built.
        guardedConnect(button, &QPushButton::clicked, &window, [this] {
            if (++clicks == 1)
                throw EDatabaseError(QStringLiteral("ORA-00942: table or view does not exist"), 942);
            ++completed;
        });
        window.show();
    }
};

} // namespace

TEST(Application, HandlerDatabaseErrorReachesHookAndWindowStaysUsable)
{
    ScopedScriptedSeams seams;
    Application app;
    QStringList seen;
    app.setExceptionHook([&](const Exception& e) { seen << e.className() + QLatin1Char('|') + e.message(); });

    FlakyWindow w;
    QTest::mouseClick(w.button, Qt::LeftButton);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.front(), QStringLiteral("EDatabaseError|ORA-00942: table or view does not exist"));
    EXPECT_EQ(w.completed, 0);

    QTest::mouseClick(w.button, Qt::LeftButton);
    EXPECT_EQ(w.completed, 1);
    EXPECT_EQ(seen.size(), 1);
    // A hook that returns normally replaces the default box, so no message may be recorded.
    EXPECT_TRUE(seams->messages().empty());
}

TEST(Application, ExceptionRouting)
{
    // One way of failing and where it should end up: expectHooked lists what the hook sees as
    // "class|message", expectBoxes the texts of the error boxes. An EAbort appears in neither.
    // With a throwing hook both are filled: the hook notes "lost" first, then its own "hook
    // failed" goes to the box.
    struct Case {
        const char* name;
        std::function<void()> raise;
        bool withHook;
        bool hookThrows;
        QStringList expectHooked;
        QStringList expectBoxes;
    };
    const Case cases[] = {
        {"abort with hook", [] { throw EAbort(); }, true, false, {}, {}},
        {"abort without hook", [] { throw EAbort(); }, false, false, {}, {}},
        {"no hook: default box", [] { throw EInvalidArgument(QStringLiteral("bad date")); }, false, false, {},
         {QStringLiteral("bad date")}},
        {"std exception wrapped", [] { throw std::runtime_error("disk full"); }, true, false,
         {QStringLiteral("Exception|disk full")}, {}},
        {"unknown exception", [] { throw 42; }, true, false, {QStringLiteral("Exception|Unknown error")}, {}},
        {"hook throws: default box with the hook's error", [] { throw EDatabaseError(QStringLiteral("lost")); },
         true, true, {QStringLiteral("EDatabaseError|lost")}, {QStringLiteral("hook failed")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seams and Application are built anew for each case, so neither messages nor a hook carry
        // over to the next.
        ScopedScriptedSeams seams;
        Application app;
        QStringList hooked;
        if (c.withHook)
            app.setExceptionHook([&](const Exception& e) {
                hooked << e.className() + QLatin1Char('|') + e.message();
                if (c.hookThrows)
                    throw EDatabaseError(QStringLiteral("hook failed"));
            });
        // guarded reports whether the call ran to its end; false comes back for an EAbort too,
        // though the user sees nothing of it.
        EXPECT_TRUE(guarded([] {}));
        EXPECT_FALSE(guarded(c.raise));
        EXPECT_EQ(hooked, c.expectHooked);
        QStringList boxes;
        for (const auto& m : seams->messages()) {
            EXPECT_EQ(m.kind, MessageKind::Error);
            EXPECT_EQ(m.buttons, MessageButtons::Ok);
            EXPECT_EQ(m.title, QStringLiteral("Error"));
            boxes << m.text;
        }
        EXPECT_EQ(boxes, c.expectBoxes);
    }
}

TEST(Application, WithoutApplicationObjectErrorsGetDefaultBox)
{
    ScopedScriptedSeams seams;
    // Holds only if no earlier test left an Application behind, and the static handle has to cope
    // without one here.
    ASSERT_EQ(Application::instance(), nullptr);
    Application::handle(std::make_exception_ptr(EDatabaseError(QStringLiteral("no connection"))));
    // Adds no box even without an Application, which is why the count below stays at 1.
    Application::handle(std::make_exception_ptr(EAbort()));
    ASSERT_EQ(seams->messages().size(), 1u);
    EXPECT_EQ(seams->messages()[0].text, QStringLiteral("no connection"));
}

TEST(Application, SignalArgumentsReachHandlerThatWantsThem)
{
    ScopedScriptedSeams seams;
    Application app;
    QPushButton button;
    button.setCheckable(true);
    bool got = false;
    int bare = 0;
    guardedConnect(&button, &QPushButton::toggled, &button, [&](bool checked) { got = checked; });
    guardedConnect(&button, &QPushButton::toggled, &button, [&] { ++bare; });
    // The button starts unchecked, so this is a real change and toggled fires once, reaching both
    // the handler that takes the bool and the one that takes nothing.
    button.setChecked(true);
    EXPECT_TRUE(got);
    EXPECT_EQ(bare, 1);
}

TEST(Application, OwnsAdoptedWindowsAndRegistersItself)
{
    // QPointer turns null when its widget is destroyed, which lets the test see the deletion
    // without touching freed memory.
    QPointer<QWidget> kept;
    QPointer<QWidget> early;
    {
        Application app;
        EXPECT_EQ(Application::instance(), &app);
        kept = new QWidget;
        early = new QWidget;
        app.adopt(kept);
        app.adopt(early);
        app.adopt(kept); // twice is still once
        // A window destroyed from outside has to drop out of the list by itself, or the
        // application would be left with a dangling pointer.
        delete early.data();
        EXPECT_EQ(app.windows(), QList<QWidget*>{kept.data()});

        EXPECT_FALSE(app.hasHandle());
        app.ensureHandle();
        QWidget* handle = app.handleWindow();
        // The second call must keep the handle window of the first, since others may already hold
        // its address.
        app.ensureHandle();
        EXPECT_TRUE(app.hasHandle());
        EXPECT_EQ(app.handleWindow(), handle);
    }
    EXPECT_TRUE(kept.isNull());
    EXPECT_EQ(Application::instance(), nullptr);
}
