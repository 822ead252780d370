/*
 * Drives the number field as a real widget in an active window, with real focus changes, key
 * presses and clicks. It covers what the key rules alone can't show: the switch between plain and
 * formatted text on focus, the signals, and the range check that can keep the focus in the field.
 * Scripted seams take the beeps so that the tests can count them.
 */
#include "framework/NumEdit.h"

#include "support/ScriptedModalSeams.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using valto::framework::TNumEdit;
using namespace valto::ui;

namespace {

// The window is declared first because both edits are created as its children, and it deletes
// them. The second edit gives the focus somewhere to go.
struct Form {
    QWidget window;
    TNumEdit* edit = new TNumEdit(&window);
    QLineEdit* other = new QLineEdit(&window);

    Form()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        window.resize(200, 100);
        window.show();
        window.activateWindow();
        // Focus events depend on the window being active, so the tests may start only after this.
        // It is an EXPECT because ASSERT returns from its function with a value, which a
        // constructor can't do.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

} // namespace

// text() holds the plain number, while paintedText() is what an unfocused field displays, with the
// thousands separator if that is switched on.
TEST(TNumEdit, FocusShowsPlainNumberAllSelectedAndPaintsFormattedOtherwise)
{
    ScopedScriptedSeams seams;
    Form f;
    f.other->setFocus();
    f.edit->setValue(1234.5);
    EXPECT_EQ(f.edit->text(), QStringLiteral("1234,50"));
    EXPECT_EQ(f.edit->paintedText(), QStringLiteral("1.234,50"));
    f.edit->setShowSeparator(false);
    EXPECT_EQ(f.edit->paintedText(), QStringLiteral("1234,50"));

    QSignalSpy entered(f.edit, &TNumEdit::entered);
    // A text that the value would never produce, so the rewrite on entry can be seen.
    f.edit->setText(QStringLiteral("-0"));
    f.edit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(f.edit->text(), QStringLiteral("0,00")); // rewritten from the value on entry
    EXPECT_EQ(f.edit->selectedText(), f.edit->text());

    // Changing the decimals while the field has the focus rewrites the text and must select it
    // again.
    f.edit->setDecimals(0);
    EXPECT_EQ(f.edit->text(), QStringLiteral("0"));
    EXPECT_EQ(f.edit->selectedText(), QStringLiteral("0"));
}

TEST(TNumEdit, KeysThroughTheWidget)
{
    ScopedScriptedSeams seams;
    Form f;
    f.edit->setFocus(Qt::TabFocusReason);
    // All selected after entry: the minus replaces the text, digits follow it.
    QTest::keyClicks(f.edit, QStringLiteral("-12.5"));
    // The typed full stop has become a comma, and the second decimal place is still free.
    EXPECT_EQ(f.edit->text(), QStringLiteral("-12,5"));
    EXPECT_DOUBLE_EQ(f.edit->Value(), -12.5);
    QTest::keyClick(f.edit, Qt::Key_7);
    QTest::keyClick(f.edit, Qt::Key_9); // decimals full, caret at the end
    EXPECT_EQ(f.edit->text(), QStringLiteral("-12,57"));
    // Only the 9 was refused: the 7 filled the second decimal place.
    EXPECT_EQ(seams->beeps(), 1);
    QTest::keyClick(f.edit, Qt::Key_A);
    QTest::keyClick(f.edit, Qt::Key_Return);
    QTest::keyClick(f.edit, Qt::Key_Z, Qt::ControlModifier);
    // The letter, the Enter character and Ctrl+Z are refused with one beep apiece: 1 + 3 = 4.
    EXPECT_EQ(seams->beeps(), 4);
    QTest::keyClick(f.edit, Qt::Key_Home);
    // The caret stands in front of the sign here, yet a minus still toggles it instead of being
    // refused like a digit.
    QTest::keyClick(f.edit, Qt::Key_Minus);
    EXPECT_EQ(f.edit->text(), QStringLiteral("12,57"));
    QTest::keyClick(f.edit, Qt::Key_End);
    QTest::keyClick(f.edit, Qt::Key_Backspace);
    EXPECT_EQ(f.edit->text(), QStringLiteral("12,5"));
}

TEST(TNumEdit, KeyDownSeesEveryKeyAndCanConsumeIt)
{
    ScopedScriptedSeams seams;
    Form f;
    f.edit->setFocus(Qt::TabFocusReason);
    QList<int> seen;
    // The key arrives by reference, and a handler that sets it to 0 consumes it. The 5 is
    // therefore seen but never reaches the text. Down is reported too, although it types nothing.
    QObject::connect(f.edit, &TNumEdit::keyDown, f.edit, [&](int& key, Qt::KeyboardModifiers) {
        seen << key;
        if (key == Qt::Key_5)
            key = 0;
    });
    QTest::keyClicks(f.edit, QStringLiteral("152"));
    QTest::keyClick(f.edit, Qt::Key_Down);
    EXPECT_EQ(seen, (QList<int>{Qt::Key_1, Qt::Key_5, Qt::Key_2, Qt::Key_Down}));
    EXPECT_EQ(f.edit->text(), QStringLiteral("12"));
}

TEST(TNumEdit, RangeCheckOnFocusLoss)
{
    // Both limits at 0 mean no check, so -999 may leave. Limits are inclusive: 10 passes 0..10 and
    // 11 does not. With 5..0 both bounds still apply, so 5 fails the maximum and 0 fails the
    // minimum.
    struct Case { double min, max, value; bool leaves; } cases[] = {
        {0, 0, -999, true}, {0, 10, 10, true}, {0, 10, 11, false}, {5, 0, 5, false}, {5, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " value " << c.value);
        // A connected handler takes the place of the beep, so the refusal is run once without and
        // once with one.
        for (const bool withHandler : {false, true}) {
            ScopedScriptedSeams seams;
            Form f;
            f.edit->setMinValue(c.min);
            f.edit->setMaxValue(c.max);
            int outOfRange = 0;
            if (withHandler)
                QObject::connect(f.edit, &TNumEdit::outOfRange, f.edit, [&](TNumEdit* sender) {
                    EXPECT_EQ(sender, f.edit);
                    ++outOfRange;
                });
            QSignalSpy exited(f.edit, &TNumEdit::exited);
            f.edit->setFocus(Qt::TabFocusReason);
            f.edit->setValue(c.value);
            // The check runs inside this focus change. When the value is refused, the focus is
            // back in the field by the time the call returns, and exited has not been sent.
            f.other->setFocus(Qt::TabFocusReason);
            EXPECT_EQ(f.edit->hasFocus(), !c.leaves);
            EXPECT_EQ(exited.count(), c.leaves ? 1 : 0);
            EXPECT_EQ(outOfRange, !c.leaves && withHandler ? 1 : 0);
            EXPECT_EQ(seams->beeps(), !c.leaves && !withHandler ? 1 : 0);
            if (!c.leaves) {
                // After a refusal everything is selected, so the next typed number replaces the
                // bad one.
                EXPECT_EQ(f.edit->selectedText(), f.edit->text());
            }
        }
    }
}

// The first click brings the focus and must not lose the selection made on entry. The second one,
// at the same spot, acts as an ordinary click and clears it.
TEST(TNumEdit, ClickIntoUnfocusedFieldSelectsAllAndSecondClickPlacesCaret)
{
    ScopedScriptedSeams seams;
    Form f;
    f.edit->setValue(1234.5);
    f.other->setFocus();
    QTest::mouseClick(f.edit, Qt::LeftButton, {}, QPoint(5, f.edit->height() / 2));
    EXPECT_TRUE(f.edit->hasFocus());
    EXPECT_EQ(f.edit->selectedText(), QStringLiteral("1234,50"));
    QTest::mouseClick(f.edit, Qt::LeftButton, {}, QPoint(5, f.edit->height() / 2));
    EXPECT_FALSE(f.edit->hasSelectedText());
}
