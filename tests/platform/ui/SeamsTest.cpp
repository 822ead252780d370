/*
 * Tests both sides of the modal seams: the scripted ones, which answer from a queue and record
 * what was asked, and QtModalSeams, which runs real windows. Code under test calls seams(), and
 * ScopedScriptedSeams decides for its lifetime what that returns. The tests for the real side need
 * an event loop that gets its ending from a timer set beforehand, because the modal call blocks.
 */
#include "support/ScriptedModalSeams.h"

#include <QDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

using namespace valto::ui;

TEST(ScriptedSeams, MessagesRecordAndAnswer)
{
    ScopedScriptedSeams scripted;
    // With nothing scripted, a yes/no question gets No, so a test that forgets its answer does not
    // confirm anything by accident.
    EXPECT_EQ(seams().message(MessageKind::Question, QStringLiteral("t"), QStringLiteral("Continuar?"),
                              MessageButtons::YesNo),
              MessageResult::No);
    scripted->answerMessage(MessageResult::Yes);
    EXPECT_EQ(seams().message(MessageKind::Warning, {}, QStringLiteral("x"), MessageButtons::YesNo),
              MessageResult::Yes);
    // The scripted Yes was used up by the call before; with Ok as the only button the default is
    // Ok.
    EXPECT_EQ(seams().message(MessageKind::Information, {}, QStringLiteral("y"), MessageButtons::Ok),
              MessageResult::Ok);
    ASSERT_EQ(scripted->messages().size(), 3u);
    EXPECT_EQ(scripted->messages()[0].text, QStringLiteral("Continuar?"));
    EXPECT_EQ(scripted->messages()[1].kind, MessageKind::Warning);
}

TEST(ScriptedSeams, ModalRunShowsWindowRunsActionAndHonoursEndModal)
{
    ScopedScriptedSeams scripted;
    QWidget window;
    window.setObjectName(QStringLiteral("F_Test"));
    auto* button = new QPushButton(&window);
    QObject::connect(button, &QPushButton::clicked, &window, [&] { endModal(window, 7); });

    // An unscripted run returns at once as rejected, yet it is recorded and takes index 0 in
    // modalRuns.
    EXPECT_EQ(seams().runModal(window), ModalRejected); // nothing scripted
    // The click calls endModal with 7 while the action is still running. That result wins over the
    // 3 returned here, just as a window that closes itself would decide its own result.
    scripted->answerModal([&](QWidget& w) {
        EXPECT_TRUE(w.isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        return 3;
    });
    EXPECT_EQ(seams().runModal(window), 7);
    EXPECT_FALSE(window.isVisible());

    QDialog dialog;
    scripted->answerModal(ModalAccepted);
    EXPECT_EQ(seams().runModal(dialog), ModalAccepted);
    ASSERT_EQ(scripted->modalRuns().size(), 3u);
    EXPECT_EQ(scripted->modalRuns()[1].objectName, QStringLiteral("F_Test"));
    EXPECT_EQ(scripted->modalRuns()[2].className, QStringLiteral("QDialog"));
}

TEST(ScriptedSeams, WaitCursorNestsAndRestoresOnThrow)
{
    ScopedScriptedSeams scripted;
    try {
        WaitCursor outer;
        {
            WaitCursor inner;
            EXPECT_EQ(scripted->waitCursorDepth(), 2);
        }
        EXPECT_EQ(scripted->waitCursorDepth(), 1);
        // Leaves the scope with outer still alive, so only its destructor can bring the depth from
        // 1 back to 0.
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(scripted->waitCursorDepth(), 0);
    // Counts how often a cursor was set and does not fall when one is released, unlike the depth.
    EXPECT_EQ(scripted->waitCursorShown(), 2);
}

TEST(ScriptedSeams, ScopeRestoresPreviousSeams)
{
    ModalSeams* before = &seams();
    {
        ScopedScriptedSeams scripted;
        // Compares addresses: seams() has to hand out the very object the scope holds, not a copy.
        EXPECT_EQ(&seams(), &*scripted);
        seams().setClipboardText(QStringLiteral("abc"));
        EXPECT_EQ(scripted->clipboardWrites(), QStringList{QStringLiteral("abc")});
    }
    EXPECT_EQ(&seams(), before);
}

TEST(QtSeams, NonDialogModalRunEndsWithItsResult)
{
    QtModalSeams qt;
    QWidget window;
    // Has to be queued before runModal, which does not return until the window ends; the timer
    // fires once its event loop runs.
    QTimer::singleShot(0, &window, [&] { endModal(window, 5); });
    EXPECT_EQ(qt.runModal(window), 5);
    EXPECT_FALSE(window.isVisible());
    // The run makes the window modal only for its duration, so it can be shown normally
    // afterwards.
    EXPECT_EQ(window.windowModality(), Qt::NonModal);
}

TEST(QtSeams, AMessageSurvivesItsWindowGoingAwayDuringIt)
{
    auto* window = new QWidget;
    window->show();
    window->activateWindow();
    // message() is given no window, so this one has to be the active one before the question is
    // asked; activation takes a while to arrive.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The window the box belongs to is destroyed while the box is up (an unattended closer,
    // say): the box goes with it and the call returns instead of freeing it a second time.
    QTimer::singleShot(50, [window] { delete window; });
    valto::ui::QtModalSeams seams;
    // A box that vanishes without a click counts as No, the same answer as for an unscripted
    // question.
    EXPECT_EQ(seams.message(valto::ui::MessageKind::Question, QString(), QStringLiteral("?"),
                            valto::ui::MessageButtons::YesNo),
              valto::ui::MessageResult::No);
}

TEST(SeamsTest, ThePrintDialogsRangeIsBoundedByThePagesThereAre)
{
    const struct {
        int pageCount;
        int expectedMaximum;
    } cases[] = {{7, 7}, {1, 1}, {0, 9999}}; // unknown pages: Qt's own bound
    for (const auto& c : cases) {
        QPrinter printer;
        valto::ui::PrintToFile options;
        options.pageCount = c.pageCount;
        options.currentPage = true;
        const auto dialog = valto::ui::makePrintDialog(printer, nullptr, options);
        EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintCurrentPage));
        // Without this the spin boxes would not yet have the maximum that is checked below.
        dialog->show(); // the range fields take their bounds when the dialog is shown
        // These are the object names Qt's own dialog gives its fields; the assertion below stops
        // the test if they are not found.
        const auto* from = dialog->findChild<QSpinBox*>(QStringLiteral("from"));
        const auto* to = dialog->findChild<QSpinBox*>(QStringLiteral("to"));
        ASSERT_TRUE(from && to);
        EXPECT_EQ(from->maximum(), c.expectedMaximum);
        EXPECT_EQ(to->maximum(), c.expectedMaximum);
        EXPECT_EQ(from->minimum(), 1);
        dialog->hide();
    }
}
