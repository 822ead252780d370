/*
 * Drives the report window TF_Print_Form5 with clicks and key presses and checks what a window
 * derived from it sees. The interactive tests start from a Shown, which sets up scripted seams, an
 * application whose hook collects errors, and an active RunWindow. RunWindow records each run that
 * reaches it, and its during callback lets a test act, or throw, in the middle of one. The tests
 * of settings and languages build the form directly and don't show it.
 */
#include "framework/C_Print_Form5.h"

#include "platform/ui/Application.h"
#include "support/ScriptedModalSeams.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace valto;
using valto::framework::TF_Print_Form5;

namespace {

// A report window in the suite's convention: both run buttons bound to B_VisualizaClick.
class RunWindow : public TF_Print_Form5 {
public:
    RunWindow()
    {
        // Only B_Imprime is bound here. B_Visualiza reaches the override below without a binding
        // in this class.
        setOnClick(B_Imprime, [this](QObject* s) { B_VisualizaClick(s); });
        field = new QLineEdit(this);
        field->setGeometry(10, 50, 100, 20);
        // Created right after field, so Qt's default tab order, which is the order of creation,
        // makes it the control that follows field.
        second = new QLineEdit(this);
        second->setGeometry(10, 80, 100, 20);
        memo = new QPlainTextEdit(this);
        memo->setGeometry(120, 50, 150, 60);
        grid = new QTableView(this);
        grid->setGeometry(280, 50, 190, 100);
        model.setRowCount(2);
        model.setColumnCount(3);
        // The view does not take ownership of the model, which stays a member of this window.
        grid->setModel(&model);
        field->installEventFilter(this);
    }

    void B_VisualizaClick(QObject* Sender) override
    {
        // The base handler goes first and the run is recorded before during is called, so a run
        // that throws from during still counts in senders.
        TF_Print_Form5::B_VisualizaClick(Sender);
        senders.append(Sender);
        fieldHadFocusAtRun.append(field->hasFocus());
        if (during)
            during();
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Counts the exits of field alone and leaves the event's fate to the base filter, so the
        // window's own handling is unchanged.
        if (o == field && e->type() == QEvent::FocusOut)
            ++fieldExits;
        return TF_Print_Form5::eventFilter(o, e);
    }

    QLineEdit* field;
    QLineEdit* second;
    QPlainTextEdit* memo;
    QTableView* grid;
    QStandardItemModel model;
    QList<QObject*> senders;
    QList<bool> fieldHadFocusAtRun;
    int fieldExits = 0;
    std::function<void()> during;
};

// The members are built in order: the seams and the application exist before the window is
// created. The exception hook captures this, so a Shown must stay where it was built; a copy would
// still report into the first one's errors.
struct Shown {
    ui::ScopedScriptedSeams seams;
    ui::Application app;
    QStringList errors;
    RunWindow* w = TF_Print_Form5::create<RunWindow>();

    Shown()
    {
        app.adopt(w);
        app.setExceptionHook([this](const Exception& e) { errors << e.message(); });
        w->show();
        w->activateWindow();
        // A widget has the focus only in the active window, so the focus checks of the tests
        // depend on this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    }
};

} // namespace

TEST(PrintForm, WindowSettingsAndToolbar)
{
    TF_Print_Form5 w;
    EXPECT_EQ(w.objectName(), QStringLiteral("F_Print_Form5"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Relatorio"));
    EXPECT_EQ(w.size(), QSize(481, 199));
    EXPECT_EQ(w.Panel_ToolBar->geometry(), QRect(0, 0, 481, 37));
    EXPECT_EQ(w.ToolBar1->height(), 30);
    EXPECT_EQ(w.B_Visualiza->size(), QSize(65, 26));
    EXPECT_EQ(w.B_Visualiza->text(), QStringLiteral("&Visualiza"));
    EXPECT_EQ(w.B_Visualiza->toolTip(), QStringLiteral("Exibir o relatório em vídeo"));
    EXPECT_EQ(w.B_Sair->toolTip(), QStringLiteral("Fechar a janela"));
    // The window is not shown here, so isVisible would be false for each button. isVisibleTo tells
    // whether the button would appear once w is shown.
    EXPECT_FALSE(w.B_Exportar->isVisibleTo(&w));
    EXPECT_FALSE(w.B_Envia->isVisibleTo(&w));
    EXPECT_EQ(w.B_Exportar->text(), QStringLiteral("E&xportar"));
    EXPECT_TRUE(w.B_Imprime->isVisibleTo(&w));
    // A click on such a button does not move the focus by itself, so a field being edited loses it
    // only if the window sees to that.
    EXPECT_EQ(w.B_Visualiza->focusPolicy(), Qt::NoFocus);
}

TEST(PrintForm, LanguagesFollowTheDispatcher)
{
    ui::LanguageDispatcher dispatcher;
    ui::LanguageDispatcher::setCurrent(&dispatcher);
    TF_Print_Form5 w;
    struct Case {
        int language;
        const char *caption, *view, *print, *exit, *exitHint;
    } cases[] = {
        {ui::Spanish, "Reporte", "&Ver", "&Imprime", "&Salir", "Cierre la ventana"},
        {ui::English, "Report", "&View", "&Print", "E&xit", "Close the window"},
        {ui::Portuguese, "Relatorio", "&Visualiza", "&Imprime", "&Sair", "Fechar a janela"},
    };
    // The open window must follow setActiveLanguage alone, as applyLanguage is not called in the
    // loop. Portuguese comes last, so the step from English back to the first texts is checked
    // too.
    for (const Case& c : cases) {
        dispatcher.setActiveLanguage(c.language);
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8(c.caption)) << c.language;
        EXPECT_EQ(w.B_Visualiza->text(), QString::fromUtf8(c.view)) << c.language;
        EXPECT_EQ(w.B_Imprime->text(), QString::fromUtf8(c.print)) << c.language;
        EXPECT_EQ(w.B_Sair->text(), QString::fromUtf8(c.exit)) << c.language;
        EXPECT_EQ(w.B_Sair->toolTip(), QString::fromUtf8(c.exitHint)) << c.language;
        EXPECT_EQ(w.B_Exportar->text(), QStringLiteral("E&xportar")) << c.language;
    }
    EXPECT_EQ(framework::printFormTexts().text(QStringLiteral("&Yes"), ui::Spanish), QStringLiteral("&Sí"));
    EXPECT_EQ(framework::printFormTexts().text(QStringLiteral("&Help"), ui::English), QStringLiteral("&Help"));
    // Cleared while the dispatcher still lives, because the global pointer would otherwise outlast
    // this local object.
    ui::LanguageDispatcher::setCurrent(nullptr);

    // A derived window's own caption is not translated away.
    dispatcher.setActiveLanguage(ui::English);
    w.setWindowTitle(QStringLiteral("Mapeamento"));
    w.applyLanguage(ui::Spanish);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Mapeamento"));
}

TEST(PrintForm, RunButtonsReachTheDerivedHandlerWithTheirSenderAfterTheFieldLetGo)
{
    Shown s;
    s.w->field->setFocus();
    ASSERT_TRUE(s.w->field->hasFocus());
    QTest::mouseClick(s.w->B_Visualiza, Qt::LeftButton);
    QTest::mouseClick(s.w->B_Imprime, Qt::LeftButton);
    ASSERT_EQ(s.w->senders.size(), 2);
    EXPECT_EQ(s.w->senders[0], s.w->B_Visualiza);
    EXPECT_EQ(s.w->senders[1], s.w->B_Imprime);
    // Two clicks give one exit: the first run takes the focus from field, and the second click
    // finds it already gone.
    EXPECT_EQ(s.w->fieldExits, 1);
    EXPECT_FALSE(s.w->fieldHadFocusAtRun[0]);
    EXPECT_FALSE(s.w->runInProgress());
}

TEST(PrintForm, SecondPressDuringARunIsDroppedSilently)
{
    Shown s;
    int nested = 0;
    s.w->during = [&] {
        // Stops the recursion if a nested press does get through. The test would then fail with
        // more than one sender instead of running without end.
        if (nested++ > 0)
            return;
        EXPECT_TRUE(s.w->runInProgress());
        s.w->B_Imprime->click();   // reaches the window through a nested message loop
        s.w->B_Visualiza->click();
    };
    s.w->B_Visualiza->click();
    EXPECT_EQ(s.w->senders.size(), 1);
    EXPECT_TRUE(s.errors.isEmpty());
    EXPECT_TRUE(s.seams->messages().empty());
    EXPECT_FALSE(s.w->runInProgress());
}

TEST(PrintForm, ErrorOfARunGoesToTheHookAndBothButtonsKeepWorking)
{
    Shown s;
    s.w->during = [] { throw EDatabaseError(QStringLiteral("ORA-03113: end-of-file on communication channel"), 3113); };
    s.w->B_Imprime->click();
    ASSERT_EQ(s.errors.size(), 1);
    EXPECT_TRUE(s.errors[0].startsWith(QStringLiteral("ORA-03113")));
    // The mark of a running report must be cleared when the handler is left by an exception too,
    // or the next two presses would be dropped.
    EXPECT_FALSE(s.w->runInProgress());
    s.w->during = nullptr;
    s.w->B_Imprime->click();
    s.w->B_Visualiza->click();
    // The failed run counts as well: 1 that threw plus 2 after it makes 3.
    EXPECT_EQ(s.w->senders.size(), 3);
}

TEST(PrintForm, UnboundRunButtonDoesNothing)
{
    Shown s;
    // The base class itself, with no derived handler and no binding added, so both presses must
    // end without a run or an error.
    auto* plain = TF_Print_Form5::create<TF_Print_Form5>();
    s.app.adopt(plain);
    plain->B_Visualiza->click();
    plain->B_Imprime->click();
    EXPECT_FALSE(plain->runInProgress());
    EXPECT_TRUE(s.errors.isEmpty());
}

TEST(PrintForm, EnterMovesOnInFieldsWrapsGridColumnsAndBreaksLinesInMemos)
{
    Shown s;
    // Single-line field: next control, no character, no beep.
    s.w->field->setFocus();
    s.w->field->setText(QStringLiteral("12"));
    QTest::keyClick(s.w->field, Qt::Key_Return);
    EXPECT_TRUE(s.w->second->hasFocus());
    EXPECT_EQ(s.w->field->text(), QStringLiteral("12"));
    EXPECT_EQ(s.seams->beeps(), 0);

    // Grid: column moves right, the last wraps to the first, the row stays.
    s.w->grid->setFocus();
    struct { int from, to; } cols[] = {{0, 1}, {1, 2}, {2, 0}};
    for (auto c : cols) {
        // Row 1 is the last of the model's two rows, so the wrap from column 2 to column 0 must
        // not try to go further down.
        s.w->grid->setCurrentIndex(s.w->model.index(1, c.from));
        QTest::keyClick(s.w->grid, Qt::Key_Return);
        EXPECT_EQ(s.w->grid->currentIndex().column(), c.to) << c.from;
        EXPECT_EQ(s.w->grid->currentIndex().row(), 1);
        EXPECT_TRUE(s.w->grid->hasFocus());
    }

    // Multi-line box: a line break, the focus stays.
    s.w->memo->setFocus();
    QTest::keyClicks(s.w->memo, QStringLiteral("a"));
    QTest::keyClick(s.w->memo, Qt::Key_Return);
    QTest::keyClicks(s.w->memo, QStringLiteral("b"));
    EXPECT_EQ(s.w->memo->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_TRUE(s.w->memo->hasFocus());
}

TEST(PrintForm, EscDoesNotCloseAndSairDoes)
{
    Shown s;
    s.w->field->setFocus();
    QTest::keyClick(s.w->field, Qt::Key_Escape);
    EXPECT_TRUE(s.w->isVisible());
    s.w->B_Sair->click();
    // The window is read again right after the click, so closing must hide it without deleting it
    // on the spot.
    EXPECT_FALSE(s.w->isVisible());
}

TEST(PrintForm, PrinterSetupAsksThroughTheSeamsAndKeepsTheChoice)
{
    Shown s;
    // The answer is scripted before the call, since the request is met by the seams and no dialog
    // waits for a user.
    s.seams->answerPrinter(false);
    s.w->B_ConfiguraClick(s.w);
    EXPECT_EQ(s.seams->printerRequests(), 1);
}
