/*
 * Drives a Module the way a host program would: construct it, pass it a connection with DBSync,
 * open windows through Ex_F_RMapeamentoExpedicaoSaida and end with LibExit, checking what exists,
 * what is shown and what is freed at each stage. ReferenceFixture supplies the database and the
 * host's session, while ScopedScriptedSeams records message boxes and modal runs and answers them
 * without a user. Tests that build a module declare these helpers before it, so they outlive it
 * and can still record what its destructor reports. The clock limit is checked twice, on
 * clocksAgree alone and through its effect on a modal window.
 */
#include "module/ClockCheck.h"
#include "module/Module.h"

#include "platform/gridpack/GridPack.h"
#include "platform/ui/Guarded.h"
#include "session/ReferenceFixture.h"
#include "support/ScriptedModalSeams.h"

#include <QApplication>
#include <QDialog>
#include <QFile>

#include <gtest/gtest.h>

using valto::DateTime;
using valto::module::Module;
using valto::testing::ReferenceFixture;
using valto::ui::MessageKind;

namespace {

// DateTime counts in days, so a minute is 1/1440; 179 of them come to about 0.1243, just under the
// three-hour mark of 0.125, and 181 to about 0.1257.
constexpr double kMinute = 1.0 / (24 * 60);

// The windows load creates, in the order it creates them.
QList<QWidget*> moduleWide(Module& module)
{
    // These are plain pointers read at the moment of the call. Take the list while the windows
    // live: after LibExit the same call would give five nulls.
    return {module.F_PesquisaGlobal.data(), module.F_PesquisaGlobal2.data(), module.F_PesquisaGlobal5.data(),
            module.F_PesquisaGlobal5Report.data(), module.F_Erro.data()};
}

// Only feeds failure output, so that an unexpected message box shows its wording and not just a
// wrong count.
QStringList messageTexts(const valto::ui::ScriptedModalSeams& seams)
{
    QStringList texts;
    for (const auto& m : seams.messages())
        texts << m.text;
    return texts;
}

} // namespace

TEST(ClockCheck, ThreeHoursEitherWayIsTheLimit)
{
    // Noon of a day number, 45000.5, and offsets of 0.125 are exact in binary, so rounding cannot
    // push the two limit cases to the wrong side.
    const DateTime local(45000.5);
    struct Case {
        double serverMinusLocal;
        bool agree;
    };
    // The limit itself still agrees; one minute more, in either direction, does not. The negative
    // rows would catch a comparison that forgot the absolute value.
    const Case cases[] = {
        {0.0, true},
        {0.125, true},  // exactly three hours ahead
        {-0.125, true}, // exactly three hours behind
        {179 * kMinute, true},
        {-179 * kMinute, true},
        {181 * kMinute, false},
        {-181 * kMinute, false},
        {2.0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valto::module::clocksAgree(DateTime(local.days() + c.serverMinusLocal), local), c.agree)
            << c.serverMinusLocal;
}

TEST(Module, LoadAndLibExitTouchNoDatabaseAndASecondLibExitChangesNothing)
{
    ReferenceFixture server;
    // Any connection attempt would fail: the settings name a database that does not exist.
    QFile::remove(server.databasePath);
    valto::ui::ScopedScriptedSeams seams;
    {
        Module module;
        EXPECT_TRUE(valto::gridpack::initialized());
        ASSERT_NE(module.DataModule_Library, nullptr);
        // Construction sets up the grid layer and the data module but opens no connection and
        // binds no hook; both wait for DBSync or for a window that needs data.
        EXPECT_FALSE(module.DataModule_Library->Database1.connected());
        EXPECT_FALSE(module.application().hasHandle());
        EXPECT_FALSE(module.application().hasExceptionHook());
        EXPECT_EQ(valto::ui::Application::instance(), &module.application());

        // LibExit resets the module's own members, so separate QPointers are needed to prove that
        // the objects were deleted and not merely forgotten.
        QPointer<QObject> dataModule = module.DataModule_Library;
        QPointer<QWidget> errorDialog = module.F_Erro;
        ASSERT_TRUE(errorDialog);
        const QList<QWidget*> created = moduleWide(module);
        EXPECT_EQ(module.application().windows(), created);
        QStringList freed;
        // The name is copied while the window is whole, because destroyed is emitted from the
        // QObject destructor, when the derived parts are already gone.
        for (QWidget* w : created)
            QObject::connect(w, &QObject::destroyed, [&freed, name = w->objectName()] { freed << name; });
        QObject::connect(dataModule, &QObject::destroyed, [&freed] { freed << QStringLiteral("DataModule_Library"); });
        module.LibExit();
        // Windows go in creation order and the data module last, so it still exists while each
        // window is being destroyed.
        EXPECT_EQ(freed, (QStringList{"F_PesquisaGlobal", "F_PesquisaGlobal2", "F_PesquisaGlobal5",
                                      "F_PesquisaGlobal5Report", "F_Erro", "DataModule_Library"}));
        EXPECT_TRUE(module.F_PesquisaGlobal.isNull() && module.F_PesquisaGlobal2.isNull()
                    && module.F_PesquisaGlobal5.isNull() && module.F_PesquisaGlobal5Report.isNull());
        EXPECT_EQ(module.DataModule_Library, nullptr);
        EXPECT_TRUE(dataModule.isNull());
        EXPECT_TRUE(errorDialog.isNull());
        EXPECT_TRUE(module.F_Erro.isNull());
        EXPECT_FALSE(valto::gridpack::initialized());

        // The second call finds null members and a grid layer already shut down, and has to leave
        // both as they are.
        module.LibExit();
        EXPECT_EQ(module.DataModule_Library, nullptr);
        EXPECT_FALSE(valto::gridpack::initialized());
    }
    // The module's destructor has run by now. Because LibExit had already finalized the grid
    // layer, unloading has nothing to report, unlike in the next test.
    EXPECT_EQ(valto::ui::Application::instance(), nullptr);
    EXPECT_TRUE(seams->messages().empty()) << messageTexts(*seams).join('|').toStdString();
}

TEST(Module, UnloadWithoutLibExitReportsTheGridLayerAndStillCleansUp)
{
    ReferenceFixture server;
    valto::ui::ScopedScriptedSeams seams;
    // Declared outside the block so that it can still be asked about the window after the module
    // is gone.
    QPointer<QWidget> window;
    {
        Module module;
        module.Ex_F_RMapeamentoExpedicaoSaida(false);
        window = module.F_RMapeamentoExpedicaoSaida;
        ASSERT_TRUE(window);
    }
    // The destructor frees the modeless window and finalizes the grid layer by itself, yet still
    // reports the skipped LibExit with exactly one error message.
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(valto::gridpack::initialized());
    ASSERT_EQ(seams->messages().size(), 1u);
    EXPECT_EQ(seams->messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(seams->messages()[0].text, "Need call dxFinalize before free library!");
}

TEST(Module, DBSyncTakesTheHostSessionAndBindsTheHook)
{
    ReferenceFixture server;
    auto host = server.openHost(2);
    ReferenceFixture::insertSessionRow(*host, "*BDE*LANGUAGE", "2", 1);
    ReferenceFixture::insertSessionRow(*host, "*BDE*DEFAULT COMPANY", "1", 2);
    valto::ui::ScopedScriptedSeams seams;
    Module module;
    module.DBSync(host->handle());

    EXPECT_TRUE(module.application().hasHandle());
    EXPECT_TRUE(module.application().hasExceptionHook());
    EXPECT_EQ(module.DataModule_Library->siLangDispatcher_Main.activeLanguage(), 2);
    // The module works on the host's own connection, not on a second one to the same database.
    EXPECT_EQ(module.DataModule_Library->Database1.handle(), host->handle());
    // DBSync consumes the session rows: the two inserted above are gone from the host's session
    // afterwards.
    EXPECT_TRUE(ReferenceFixture::sessionRowNames(*host).isEmpty());

    // An error in a window's handler reaches the hook: the error dialog with the server's wording.
    int calls = 0;
    // The answer must be queued before the error is thrown, since the dialog runs modally inside
    // guarded and would otherwise have no reply waiting.
    seams->answerModal(valto::ui::ModalAccepted);
    valto::ui::guarded([&] {
        ++calls;
        throw valto::EDatabaseError("ORA-00942: table or view does not exist", 942);
    });
    // The hook replaces the plain message box, so the error shows up as one modal run and no
    // message. Execution reaching this point also shows that guarded lets nothing escape, and the
    // count of one that it does not retry the handler.
    EXPECT_TRUE(seams->messages().empty());
    ASSERT_EQ(seams->modalRuns().size(), 1u);
    EXPECT_EQ(seams->modalRuns()[0].objectName, "F_Erro");
    EXPECT_EQ(calls, 1);

    module.LibExit();
    EXPECT_FALSE(module.application().hasExceptionHook());
}

TEST(Module, DBSyncWithoutSessionRowsAndWithAnEmptyHandle)
{
    ReferenceFixture server;
    auto host = server.openHost(1);
    valto::ui::ScopedScriptedSeams seams;
    {
        Module module;
        // With no rows to read, the parameter list ends up empty and the language is 1, but the
        // host's handle is still attached.
        module.DBSync(host->handle());
        EXPECT_TRUE(module.DataModule_Library->Database1.params().isEmpty());
        EXPECT_EQ(module.DataModule_Library->siLangDispatcher_Main.activeLanguage(), 1);
        EXPECT_TRUE(module.DataModule_Library->Database1.connected());
        module.LibExit();
    }
    {
        // The rows are read through a connection of the module's own (built-in parameters),
        // which sees none of the host's rows; it is closed again afterwards.
        ReferenceFixture::insertSessionRow(*host, "*BDE*LANGUAGE", "3", 1);
        Module module;
        module.DBSync(nullptr);
        EXPECT_FALSE(module.DataModule_Library->Database1.connected());
        EXPECT_TRUE(module.DataModule_Library->Database1.params().isEmpty());
        // The host's row survives, unlike in the previous test, because the module's separate
        // connection never saw it and so could not consume it.
        EXPECT_EQ(ReferenceFixture::sessionRowNames(*host), QStringList({"*BDE*LANGUAGE"}));
        EXPECT_TRUE(host->connected());
        // Now without parameters, the next own connection fails and the error leaves DBSync.
        EXPECT_THROW(module.DBSync(nullptr), valto::Exception);
        module.LibExit();
    }
}

TEST(Module, ModalWindowOnlyWhenTheClocksAgree)
{
    ReferenceFixture server;
    auto host = server.openHost(1);
    struct Case {
        double offsetDays;
        bool shown;
    };
    // One minute inside and one minute outside the three-hour limit, with the server ahead and
    // behind.
    const Case cases[] = {
        {179 * kMinute, true},
        {-179 * kMinute, true},
        {181 * kMinute, false},
        {-181 * kMinute, false},
    };
    valto::ui::ScopedScriptedSeams seams;
    Module module;
    module.DBSync(host->handle());
    for (const Case& c : cases) {
        ReferenceFixture::setClockOffset(*host, c.offsetDays);
        // Records build up across calls; clearing them lets each case expect exactly one modal run
        // or one message.
        seams->clearRecords();
        QPointer<QWidget> seen;
        // An answer is queued only where a modal run is expected, so a refused case leaves no
        // unused reply behind for a later one.
        if (c.shown)
            seams->answerModal([&](QWidget& w) {
                seen = &w;
                // The member has to point at the window already while it runs modally, not only
                // after the run returns.
                EXPECT_EQ(module.F_RMapeamentoExpedicaoSaida.data(), &w);
                return valto::ui::ModalAccepted;
            });
        module.Ex_F_RMapeamentoExpedicaoSaida(true);
        if (c.shown) {
            ASSERT_EQ(seams->modalRuns().size(), 1u) << c.offsetDays;
            EXPECT_EQ(seams->modalRuns()[0].objectName, "F_RMapeamentoExpedicaoSaida");
            EXPECT_TRUE(seams->messages().empty());
        } else {
            EXPECT_TRUE(seams->modalRuns().empty()) << c.offsetDays;
            ASSERT_EQ(seams->messages().size(), 1u);
            EXPECT_EQ(seams->messages()[0].kind, MessageKind::Warning);
            EXPECT_EQ(seams->messages()[0].buttons, valto::ui::MessageButtons::Ok);
            EXPECT_EQ(seams->messages()[0].text, "Data/hora do servidor é muito diferente do computador local.");
        }
        // Destroyed after the modal run or the warning.
        EXPECT_TRUE(module.F_RMapeamentoExpedicaoSaida.isNull());
        EXPECT_EQ(module.application().windows(), moduleWide(module));
    }
    module.LibExit();
}

TEST(Module, ModelessWindowsIgnoreTheClockAndLiveOnTheirOwn)
{
    ReferenceFixture server;
    auto host = server.openHost(1);
    // A whole day is far past the limit that stops a modal window, so both windows opening without
    // a message shows that the modeless path skips the check.
    ReferenceFixture::setClockOffset(*host, 1.0);
    valto::ui::ScopedScriptedSeams seams;
    Module module;
    module.DBSync(host->handle());
    module.Ex_F_RMapeamentoExpedicaoSaida(false);
    // The second call overwrites the member, so each window needs its own QPointer to stay
    // reachable.
    QPointer<QWidget> first = module.F_RMapeamentoExpedicaoSaida;
    module.Ex_F_RMapeamentoExpedicaoSaida(false);
    QPointer<QWidget> second = module.F_RMapeamentoExpedicaoSaida;
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isVisible() && second->isVisible());
    EXPECT_TRUE(seams->messages().empty());
    EXPECT_TRUE(seams->modalRuns().empty());

    // Closing one leaves the other.
    first->close();
    // Closing only schedules the deletion. No event loop runs here, so the deferred delete has to
    // be delivered by hand before the pointer turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second && second->isVisible());
    module.LibExit();
    EXPECT_TRUE(second); // lives until unload
}

TEST(Module, WindowBeforeDBSyncConnectsByItselfWithTheBuiltInParameters)
{
    ReferenceFixture server;
    valto::ui::ScopedScriptedSeams seams;
    Module module;
    seams->answerModal(valto::ui::ModalAccepted);
    module.Ex_F_RMapeamentoExpedicaoSaida(true);
    EXPECT_EQ(seams->modalRuns().size(), 1u);
    // Opening the window was enough to connect, but the exception hook stays unbound because
    // DBSync was never called.
    EXPECT_TRUE(module.DataModule_Library->Database1.connected());
    EXPECT_FALSE(module.application().hasExceptionHook());
    module.LibExit();
}

TEST(Module, ClockErrorLeavesTheWindowUnshownAndOwned)
{
    ReferenceFixture server;
    // Without the file the connection needed to read the server's clock cannot be opened, which
    // makes the check throw instead of answering yes or no.
    QFile::remove(server.databasePath);
    valto::ui::ScopedScriptedSeams seams;
    Module module;
    EXPECT_THROW(module.Ex_F_RMapeamentoExpedicaoSaida(true), valto::Exception);
    // The window is created before the clock is read, so the error leaves it behind: hidden, still
    // held by the member and listed after the five windows from loading.
    ASSERT_TRUE(module.F_RMapeamentoExpedicaoSaida);
    EXPECT_FALSE(module.F_RMapeamentoExpedicaoSaida->isVisible());
    EXPECT_EQ(module.application().windows(),
              moduleWide(module) + QList<QWidget*>{module.F_RMapeamentoExpedicaoSaida.data()});
    EXPECT_TRUE(seams->modalRuns().empty());
    module.LibExit();
}

TEST(Module, EntryPointErrorsAreReportedToTheHostNotTheHook)
{
    valto::ui::ScopedScriptedSeams seams;
    valto::module::callFromHost("DBSync", [] { throw valto::EDatabaseError("ORA-03113: end-of-file on communication channel"); });
    // Two calls but one message: EAbort ends an entry point silently, while the database error is
    // shown with its own text. Neither exception leaves callFromHost.
    valto::module::callFromHost("DBSync", [] { throw valto::EAbort(); });
    ASSERT_EQ(seams->messages().size(), 1u);
    EXPECT_EQ(seams->messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(seams->messages()[0].text, "ORA-03113: end-of-file on communication channel");
}
