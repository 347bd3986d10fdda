// The application icon the build drew, at every themed size.
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace {

const QDir icons(QStringLiteral(TUMBLEFUR_GENERATED_ICONS));

class GeneratedIcon : public ::testing::TestWithParam<int> {};

TEST_P(GeneratedIcon, isPixelCrispAndFillsItsSquare)
{
    const int size = GetParam();
    const QImage icon(icons.filePath(QStringLiteral("tumblefur-%1.png").arg(size)));
    ASSERT_FALSE(icon.isNull());
    ASSERT_EQ(icon.size(), QSize(size, size));

    // Drawn on a 16, 24 or 32 pixel grid and scaled by a whole number, never smoothed: every block of
    // the largest grid that divides the size is one colour, either opaque or clear.
    int grid = 0;
    for (int candidate : {16, 24, 32})
        if (size % candidate == 0)
            grid = candidate;
    ASSERT_NE(grid, 0);
    const int block = size / grid;
    QRect drawn;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb pixel = icon.pixel(x, y);
            ASSERT_TRUE(qAlpha(pixel) == 0 || qAlpha(pixel) == 255) << x << "," << y;
            ASSERT_EQ(pixel, icon.pixel(x - x % block, y - y % block)) << x << "," << y;
            if (qAlpha(pixel) == 255)
                drawn |= QRect(x, y, 1, 1);
        }
    }
    // A face that reads at a glance uses nearly all of the square.
    EXPECT_GE(drawn.width(), size * 7 / 8);
    EXPECT_GE(drawn.height(), size * 7 / 8);
}

INSTANTIATE_TEST_SUITE_P(ThemeSizes, GeneratedIcon, ::testing::Values(16, 24, 32, 48, 64, 128, 256));

TEST(GeneratedIconBundle, isTheLargestThemedIcon)
{
    const QImage bundled(QStringLiteral(TUMBLEFUR_GENERATED_BUNDLE "/tumblefur.png"));
    const QImage largest(icons.filePath(QStringLiteral("tumblefur-256.png")));
    ASSERT_FALSE(bundled.isNull());
    EXPECT_EQ(bundled, largest);
}

} // namespace
