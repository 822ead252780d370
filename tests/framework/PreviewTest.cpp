/*
 * Tests the preview window's own behaviour against a fake viewer of five pages: focus, keys,
 * buttons, zoom choices and errors. A test hands its steps to execute(), which shows the window
 * through scripted seams and runs them while it is open. The steps act on the window's controls
 * and then read what the fake recorded. One test uses the real modal seams instead, to check that
 * the window blocks and closes as it should.
 */
#include "framework/U_Preview.h"

#include "FakeViewer.h"
#include "framework/NumEdit.h"
#include "platform/report/Report.h"
#include "platform/ui/Application.h"
#include "support/ScriptedModalSeams.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTreeWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace valto;
using namespace valto::framework;
using namespace valto::ui;

namespace {

// An empty report: the fake viewer makes no pages of it, but the window reads its preview options.
valto::report::Report& someReport()
{
    // One object for the whole run, so a test can compare its address with the report that the
    // viewer was given.
    static valto::report::Report report;
    return report;
}

struct PreviewFixture : testing::Test {
    ScopedScriptedSeams seams;
    Application app;
    QStringList errors;
    // Declared before the preview, which takes ownership of it in the next line. The plain pointer
    // is kept for the tests and is valid as long as the preview lives.
    FakeViewer* viewer = new FakeViewer(5);
    TF_Preview preview{std::unique_ptr<PreviewViewer>(viewer)};

    PreviewFixture()
    {
        app.setExceptionHook([this](const Exception& e) { errors << e.message(); });
    }

    // Runs the preview "modally" and does `action` while it is shown.
    void execute(const std::function<void()>& action)
    {
        // Capturing by reference is enough because the function is called before Execute()
        // returns.
        seams->answerModal([&](QWidget& w) {
            EXPECT_EQ(&w, &preview);
            // The steps check and move the focus, which works only once the window is active.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&preview));
            action();
            return ModalRejected;
        });
        preview.Execute(someReport());
    }

    void key(int k, Qt::KeyboardModifiers mods = {})
    {
        // Keys go to the page field even if another control has the focus; tests of other controls
        // send theirs directly.
        QTest::keyClick(preview.NumEdit1, Qt::Key(k), mods);
    }
};

// Generation starts when the page field is entered, so the test leaves and enters it again to show
// that one showing generates only once.
TEST_F(PreviewFixture, OpensOnFirstPageAtPageWidthAndStartsGenerationOncePerShowing)
{
    execute([&] {
        EXPECT_TRUE(preview.isMaximized());
        EXPECT_EQ(preview.windowTitle(), QStringLiteral("Visualização"));
        EXPECT_TRUE(preview.NumEdit1->hasFocus());
        EXPECT_EQ(viewer->generations, 1);
        EXPECT_EQ(preview.AdrockComboBox1->currentText(), QStringLiteral("Largura da Página"));
        EXPECT_TRUE(viewer->zoom.isEmpty()); // selected, not applied
        EXPECT_EQ(preview.NumEdit1->text(), QStringLiteral("1"));
        EXPECT_EQ(preview.L_Status->text(), QStringLiteral("Página 1 de 5"));
        // Leaving the field and coming back does not generate again.
        preview.AdrockComboBox1->setFocus(Qt::TabFocusReason);
        preview.NumEdit1->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(viewer->generations, 1);
    });
    ASSERT_EQ(seams->modalRuns().size(), 1u);
    EXPECT_EQ(seams->modalRuns()[0].objectName, QStringLiteral("F_Preview"));
    EXPECT_EQ(viewer->report(), &someReport());

    execute([] {});
    // The counter runs on over both showings: one from the first and one more from this.
    EXPECT_EQ(viewer->generations, 2); // a new showing generates again
}

TEST_F(PreviewFixture, TypedPageIsShownOnEnterAndOnTab)
{
    execute([&] {
        QTest::keyClick(preview.NumEdit1, Qt::Key_3);
        key(Qt::Key_Return);
        EXPECT_EQ(viewer->requested, QList<int>{3});
        EXPECT_EQ(viewer->absolutePageNo(), 3);
        // Enter has two effects: the window shows the page, and the field still refuses the
        // character with its beep.
        EXPECT_EQ(seams->beeps(), 1); // the field itself refuses the Enter character
        // Selected so that the 4 replaces the 3 instead of following it.
        preview.NumEdit1->selectAll();
        QTest::keyClick(preview.NumEdit1, Qt::Key_4);
        // Leaving the field shows the typed page as Enter does, and the focus goes on to the zoom
        // list.
        QTest::keyClick(preview.NumEdit1, Qt::Key_Tab);
        EXPECT_EQ(viewer->absolutePageNo(), 4);
        EXPECT_TRUE(preview.AdrockComboBox1->hasFocus());
    });
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PreviewFixture, ZoomEntries)
{
    const char* expected[] = {"width", "whole", "100", "10", "25", "50", "75", "100", "150"};
    // Stops the test here if an entry was added or removed, since the loop goes through the
    // entries by index.
    ASSERT_EQ(preview.AdrockComboBox1->count(), 9);
    execute([&] {
        for (int i = 0; i < 9; ++i) {
            // Puts the focus on the list first, so that its return to the page field after the
            // choice can be seen.
            preview.AdrockComboBox1->setFocus();
            preview.AdrockComboBox1->setCurrentIndex(i);
            emit preview.AdrockComboBox1->activated(i);
            // One choice leaves one entry, so entry i belongs to choice i. value() gives an empty
            // string if it is missing, which fails the check without a crash.
            EXPECT_EQ(viewer->zoom.value(i), QString::fromUtf8(expected[i])) << i;
            EXPECT_TRUE(preview.NumEdit1->hasFocus()) << i;
        }
        // A translated caption chooses the same zoom.
        preview.AdrockComboBox1->setItemText(1, QStringLiteral("Whole page"));
        preview.AdrockComboBox1->setCurrentIndex(1);
        emit preview.AdrockComboBox1->activated(1);
        // The tenth entry, after the nine of the loop. The zoom goes by the position in the list,
        // not by its text.
        EXPECT_EQ(viewer->zoom.value(9), QStringLiteral("whole"));
    });
}

// Rows give page and scroll position before and after a key. Page Down moves 100 to 300 within the
// page, but at 500, the end of the range, it turns to page 3 and starts at 0. Ctrl+Home changes
// the page and keeps the scroll position; with Shift added it only scrolls.
TEST_F(PreviewFixture, PagingKeys)
{
    struct Case {
        const char* name;
        int startPage, startV;
        int key;
        Qt::KeyboardModifiers mods;
        int page, v;
    } cases[] = {
        {"down", 2, 100, Qt::Key_Down, {}, 2, 120},
        {"up", 2, 100, Qt::Key_Up, {}, 2, 80},
        {"page down mid-page", 2, 100, Qt::Key_PageDown, {}, 2, 300},
        {"page down at bottom turns page", 2, 500, Qt::Key_PageDown, {}, 3, 0},
        {"page up mid-page", 2, 300, Qt::Key_PageUp, {}, 2, 100},
        {"page up at top turns back", 2, 0, Qt::Key_PageUp, {}, 1, 500},
        {"home scrolls", 3, 300, Qt::Key_Home, {}, 3, 0},
        {"ctrl+home first page", 3, 300, Qt::Key_Home, Qt::ControlModifier, 1, 300},
        {"ctrl+shift+home scrolls only", 3, 300, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, 3, 0},
        {"end scrolls", 3, 100, Qt::Key_End, {}, 3, 500},
        {"ctrl+end last page", 3, 100, Qt::Key_End, Qt::ControlModifier, 5, 100},
    };
    execute([&] {
        for (const Case& c : cases) {
            // Moves the fake directly. Its pageChange signal also brings the page field up to
            // date, so rows don't depend on each other.
            viewer->gotoPage(c.startPage);
            viewer->verticalBar()->setValue(c.startV);
            key(c.key, c.mods);
            EXPECT_EQ(viewer->absolutePageNo(), c.page) << c.name;
            EXPECT_EQ(viewer->verticalBar()->value(), c.v) << c.name;
            EXPECT_EQ(preview.NumEdit1->Value(), c.page) << c.name; // the field follows the viewer
        }
        viewer->horizontalBar()->setValue(50);
        key(Qt::Key_Right);
        EXPECT_EQ(viewer->horizontalBar()->value(), 60);
        key(Qt::Key_Left);
        key(Qt::Key_Left);
        // From 60, two steps of 10 to the left.
        EXPECT_EQ(viewer->horizontalBar()->value(), 40);
    });
}

TEST_F(PreviewFixture, ButtonsAndMenuShortcuts)
{
    bool closedByEsc = false;
    execute([&] {
        viewer->gotoPage(3);
        // The four buttons are clicked so that each result differs from the one before: from page
        // 3 to 1, then 2, 5 and 4.
        QTest::mouseClick(preview.SpeedButton3, Qt::LeftButton);
        EXPECT_EQ(viewer->absolutePageNo(), 1);
        QTest::mouseClick(preview.SpeedButton5, Qt::LeftButton);
        EXPECT_EQ(viewer->absolutePageNo(), 2);
        QTest::mouseClick(preview.SpeedButton6, Qt::LeftButton);
        EXPECT_EQ(viewer->absolutePageNo(), 5);
        QTest::mouseClick(preview.SpeedButton4, Qt::LeftButton);
        EXPECT_EQ(viewer->absolutePageNo(), 4);
        EXPECT_TRUE(preview.NumEdit1->hasFocus()); // the page buttons take no focus

        key(Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(viewer->prints, 1);
        // The page field alone would refuse Ctrl+Z with a beep. The zero beeps at the end show
        // that the window takes its shortcuts before the field does.
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(preview.AdrockComboBox1->hasFocus());
        QTest::keyClick(preview.AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
        EXPECT_TRUE(preview.NumEdit1->hasFocus());
        key(Qt::Key_Escape);
        // Read before the function returns, so it is Esc that closed the window and not the end of
        // the modal run.
        closedByEsc = !preview.isVisible();
    });
    EXPECT_TRUE(closedByEsc);
    EXPECT_EQ(seams->beeps(), 0);
}

TEST_F(PreviewFixture, ErrorsReachTheHookAndTheWindowStaysUsable)
{
    // Both flags must be set before the showing, because generation starts as the window opens.
    viewer->failGeneration = true;
    viewer->failPrint = true;
    execute([&] {
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0], QStringLiteral("ORA-01013: user requested cancel"));
        QTest::mouseClick(preview.B_Imprime, Qt::LeftButton);
        // value() gives an empty string if no second error arrived, so the check fails without
        // reading past the list.
        EXPECT_EQ(errors.value(1), QStringLiteral("printer offline"));

        // A value that is no whole number: conversion error, page unchanged.
        preview.NumEdit1->setText(QStringLiteral("3,5"));
        // setText() put the comma in without passing the key rules. The conversion throws before
        // the viewer is asked, so no page request is recorded.
        key(Qt::Key_Return);
        EXPECT_EQ(errors.value(2), QStringLiteral("'3,5' is not a valid integer value"));
        EXPECT_TRUE(viewer->requested.isEmpty());

        // Generation is asked again on the next entry, since it never completed.
        viewer->failGeneration = false;
        preview.AdrockComboBox1->setFocus(Qt::TabFocusReason);
        preview.NumEdit1->setFocus(Qt::TabFocusReason);
        // The failed attempt counts as well: one at opening and one on this entry.
        EXPECT_EQ(viewer->generations, 2);
        EXPECT_TRUE(preview.isVisible());
    });
}

TEST(PreviewModalRun, QtSeamsRunUntilSairAndGenerateOnShow)
{
    // Swaps in the seams that run a real modal loop and keeps the earlier ones, which are put back
    // below for the tests that follow.
    auto previous = setSeams(std::make_unique<QtModalSeams>());
    auto* viewer = new FakeViewer(3);
    TF_Preview preview{std::unique_ptr<PreviewViewer>(viewer)};
    bool shownModal = false;
    // Set up before Execute(), which blocks until the window closes. The timer fires inside the
    // modal loop, notes the state and then clicks the button that ends it.
    QTimer::singleShot(50, &preview, [&] {
        shownModal = preview.isVisible() && preview.windowModality() == Qt::ApplicationModal;
        preview.B_Sair->click();
    });
    preview.Execute(someReport());
    setSeams(std::move(previous));
    EXPECT_TRUE(shownModal);
    EXPECT_FALSE(preview.isVisible());
    EXPECT_EQ(viewer->generations, 1);
}


// Page keys turn the pages from wherever the focus is, except the keys a text box or a list uses
// itself; a click on the page takes the focus there.
TEST_F(PreviewFixture, PageKeysWorkFromEveryControlButTheKeysItUsesItself)
{
    // A report of its own, since switching these options on in the shared one would change the
    // window for other tests.
    valto::report::Report report;
    report.preview().textSearch = true;
    report.preview().outline = true;
    struct Case {
        const char* where;
        QWidget* control;
        int key;
        Qt::KeyboardModifiers mods;
        bool turns; // else the control keeps the key
    };
    // Set up by hand because execute() always shows the shared report.
    seams->answerModal([&](QWidget&) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&preview));
        QTest::mouseClick(viewer->page, Qt::LeftButton);
        EXPECT_TRUE(viewer->page->hasFocus()) << "clicking the page takes the focus";
        const Case cases[] = {
            {"page", viewer->page, Qt::Key_End, Qt::ControlModifier, true},
            {"page", viewer->page, Qt::Key_PageUp, {}, true},
            {"page", viewer->page, Qt::Key_Down, {}, true},
            {"zoom list", preview.AdrockComboBox1, Qt::Key_Home, Qt::ControlModifier, true},
            {"zoom list", preview.AdrockComboBox1, Qt::Key_PageDown, {}, true},
            {"zoom list", preview.AdrockComboBox1, Qt::Key_Down, {}, false},
            {"find box", preview.E_Localiza, Qt::Key_End, Qt::ControlModifier, true},
            {"find box", preview.E_Localiza, Qt::Key_PageDown, {}, true},
            {"find box", preview.E_Localiza, Qt::Key_Home, {}, false},
            {"find box", preview.E_Localiza, Qt::Key_Down, {}, false},
            {"outline", preview.TV_Estrutura, Qt::Key_Up, {}, false},
            {"outline", preview.TV_Estrutura, Qt::Key_End, {}, false},
            {"outline", preview.TV_Estrutura, Qt::Key_PageDown, {}, true},
            {"outline", preview.TV_Estrutura, Qt::Key_Home, Qt::ControlModifier, true},
        };
        for (const Case& c : cases) {
            // Starts in the middle, on page 3 of 5 and at 200 of 500, so a key can show its effect
            // in either direction.
            viewer->gotoPage(3);
            viewer->verticalBar()->setValue(200);
            const int zoom = preview.AdrockComboBox1->currentIndex();
            c.control->setFocus();
            QTest::keyClick(c.control, Qt::Key(c.key), c.mods);
            // Scrolling counts as well as turning: Down on the page moves 200 to 220 and leaves
            // the page number alone.
            const bool moved = viewer->absolutePageNo() != 3 || viewer->verticalBar()->value() != 200;
            EXPECT_EQ(moved, c.turns) << c.where << " key " << c.key;
            if (c.control == preview.AdrockComboBox1 && !c.turns) {
                // Shows that the key was used by the list and not just lost.
                EXPECT_NE(preview.AdrockComboBox1->currentIndex(), zoom) << "the zoom list's arrows are its own";
            }
        }
        // Esc in the find box closes the box, not the preview.
        preview.E_Localiza->setFocus();
        QTest::keyClick(preview.E_Localiza, Qt::Key_Escape);
        EXPECT_TRUE(preview.Panel5->isHidden());
        EXPECT_TRUE(preview.isVisible());
        // Sent from the page field, since the box is hidden and can't have the focus.
        QTest::keyClick(preview.NumEdit1, Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(preview.Panel5->isVisible()) << "Ctrl+F opens it again";
        return ModalRejected;
    });
    preview.Execute(report);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace
