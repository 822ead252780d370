#include "platform/demoplant/Logo.h"

#include <QImage>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Report headers show the whole picture: initials that ran to the badge's edge looked cut off.
TEST(Logo, TheInitialsKeepAMarginInsideTheBadge)
{
    for (const char* initials : {"VALTO", "SJ", "WWWWWWW"}) {
        const QImage logo = QImage::fromData(valto::demoplant::drawLogo(QString::fromLatin1(initials),
                                                                         QColor(0, 51, 128), "PNG"));
        ASSERT_EQ(logo.size(), QSize(160, 64));
        // White on the badge, right of the carcass drawing, is the initials.
        int right = -1;
        for (int y = 12; y < 52; ++y) {   // clear of the rounded corners
            for (int x = 64; x < 156; ++x) {
                if (qGray(logo.pixel(x, y)) > 200)
                    right = std::max(right, x);
            }
        }
        ASSERT_GE(right, 0) << initials << ": no initials drawn";
        EXPECT_LE(right, 152) << initials;   // the badge ends at 158
    }
}

} // namespace
