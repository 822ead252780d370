/*
 * Checks the size, look and focus behaviour of SpeedButton and its factory createSpeedButton.
 * Properties are compared directly, but whether glyph and caption really fit is judged from the
 * painted picture: inkRows grabs the button and returns the first and last row with dark pixels.
 */
#include "platform/ui/SpeedButton.h"

#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace valto::ui;

namespace {

// Rows of the button's picture that hold caption or glyph ink (anything clearly non-white).
std::pair<int, int> inkRows(QWidget& w)
{
    // grab paints the widget into a pixmap even if it was never shown, so the callers need no
    // visible window.
    const QImage img = w.grab().toImage();
    // Both stay at -1 if no dark pixel turns up, so callers check for that before comparing rows.
    int first = -1;
    int last = -1;
    // The navy caption is well under the limit: qGray of (0, 0, 128) is 128 * 5 / 32 = 20.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 160) {
                // Set once, at the topmost row with ink, while last moves down with each further
                // one. One dark pixel settles a row, hence the break.
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

} // namespace

TEST(SpeedButton, GlyphSizeFollowsTheButtonAndCaption)
{
    QWidget bar;
    // The captioned button of height 50 leaves 24 pixels beside its glyph; the same margin at
    // height 26 would leave a glyph of 2, so the lower bound of 12 takes over.
    const struct {
        QString caption;
        QSize size;
        QSize glyph;
    } cases[] = {
        {QStringLiteral("&Sair"), QSize(65, 50), QSize(26, 26)},
        {QStringLiteral("&Imprime"), QSize(65, 26), QSize(12, 12)}, // never below 12
        {QString(), QSize(25, 25), QSize(19, 19)},
    };
    for (const auto& c : cases) {
        // The bar is the parent and deletes the buttons, so the loop does not.
        SpeedButton* b = createSpeedButton(&bar, QStringLiteral("B"), c.caption, QStringLiteral("hint"),
                                           Glyph::Print, c.size);
        EXPECT_EQ(b->size(), c.size) << c.caption.toStdString();
        EXPECT_EQ(b->iconSize(), c.glyph) << c.caption.toStdString();
        EXPECT_EQ(b->text(), c.caption);
        EXPECT_EQ(b->toolTip(), QStringLiteral("hint"));
        EXPECT_TRUE(b->autoRaise());
        EXPECT_TRUE(b->font().bold());
        EXPECT_EQ(b->palette().color(QPalette::ButtonText), QColor(0, 0, 128));
    }
}

TEST(SpeedButton, ClickingLeavesTheFocusWhereItWas)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    SpeedButton* b = createSpeedButton(&window, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"), {},
                                       Glyph::Print, QSize(65, 26));
    layout->addWidget(field);
    layout->addWidget(b);
    window.show();
    window.activateWindow();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Without the focus in the field beforehand, finding it there after the click would prove
    // nothing.
    ASSERT_TRUE(field->hasFocus());

    QSignalSpy clicked(b, &QToolButton::clicked);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
}

TEST(SpeedButton, GlyphAndCaptionFitTheToolbarHeight)
{
    // The suite's toolbars are 26 pixels high: the caption must show whole under the glyph.
    SpeedButton* b = createSpeedButton(nullptr, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), {}, Glyph::Exit,
                                       QSize(65, 26));
    // Created without a parent, so the test has to delete it.
    std::unique_ptr<SpeedButton> owner(b);
    const auto [top, bottom] = inkRows(*b);
    ASSERT_GE(top, 0) << "nothing drawn";
    // A blank row at the top and another at the bottom show that nothing is cut off at the edges.
    EXPECT_GT(top, 0);
    EXPECT_LT(bottom, b->height() - 1);
    // The glyph's 12 rows plus the caption's ascent, less 2 for slack: with an ascent of 11 the
    // ink has to span at least 21 rows, more than either part alone.
    EXPECT_GE(bottom - top, 12 + QFontMetrics(b->font()).ascent() - 2); // glyph and caption both there

    // Without a glyph the caption alone stands centred.
    SpeedButton plain;
    plain.setText(QStringLiteral("&OK"));
    plain.setFixedSize(100, 25);
    const auto [ptop, pbottom] = inkRows(plain);
    ASSERT_GE(ptop, 0);
    // Centred ink has first and last rows that add up to height - 1: at height 25, rows 8 and 16
    // give 24. A difference of 3 in the sum allows the middle to be 1.5 pixels off.
    EXPECT_LE(std::abs((ptop + pbottom) - (plain.height() - 1)), 3);
}
