// Flood fill: the LED lamps recoloured from their centre, 4-connectivity, the clip, and
// the border mode.

#include "LedLetterPictures.h"
#include "LedBitmaps.h"

#include "gfx/Bitmap.h"
#include "gfx/Canvas.h"

#include <QImage>
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

namespace {

char Letter(const LedLetterPicture& picture, int x, int y) { return picture.Rows[std::size_t(y * (picture.Width + 1) + x)]; }

TColor LetterColor(char letter)
{
    switch (letter) {
    case 'W':
        return clWhite;
    case 'S':
        return clSilver;
    case 'G':
        return clGray;
    case 'K':
        return clBlack;
    default:
        return clLime;
    }
}

class LampFillTest : public ::testing::TestWithParam<LedLetterPicture> {
protected:
    void SetUp() override { RegisterLedBitmaps(); }
};

// Exactly the lime pixels take the new colour; frame and glint keep theirs.
TEST_P(LampFillTest, SurfaceFillFromTheCentreRecoloursExactlyTheLamp)
{
    const LedLetterPicture& picture = GetParam();
    for (const TColor lamp : {clFuchsia, clPurple, clGreen, clSilver, clWhite, clLime}) {
        TBitmap bitmap;
        bitmap.SetImage(LoadBitmapResource(picture.Name));
        ASSERT_EQ(bitmap.Width(), picture.Width);
        bitmap.Canvas().Brush.SetColor(lamp);
        bitmap.Canvas().FloodFill(picture.Width / 2, picture.Height / 2, clLime, fsSurface);
        for (int y = 0; y < picture.Height; ++y)
            for (int x = 0; x < picture.Width; ++x) {
                const char letter = Letter(picture, x, y);
                const TColor expected = letter == 'L' ? lamp : LetterColor(letter);
                ASSERT_EQ(bitmap.Canvas().Pixel(x, y), std::optional<TColor>(expected))
                    << picture.Name << " lamp " << std::hex << lamp << " at (" << std::dec << x << ", " << y << ")";
            }
    }
}

INSTANTIATE_TEST_SUITE_P(AllStyles, LampFillTest, ::testing::ValuesIn(kLedLetterPictures),
    [](const ::testing::TestParamInfo<LedLetterPicture>& info) { return std::string(info.param.Name); });

// A small fixture drawn in letters: '.' white, 'L' lime, 'K' black.
QImage Picture(const std::vector<std::string>& rows)
{
    QImage image(int(rows[0].size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const char c = rows[std::size_t(y)][std::size_t(x)];
            image.setPixel(x, y, c == 'L' ? 0xFF00FF00u : c == 'K' ? 0xFF000000u : 0xFFFFFFFFu);
        }
    return image;
}

// The picture back as letters, with 'R' for red.
std::vector<std::string> Letters(const QImage& image)
{
    std::vector<std::string> rows;
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x) {
            switch (image.pixel(x, y)) {
            case 0xFF00FF00u:
                row += 'L';
                break;
            case 0xFF000000u:
                row += 'K';
                break;
            case 0xFFFF0000u:
                row += 'R';
                break;
            case 0xFFFFFFFFu:
                row += '.';
                break;
            default:
                row += '?';
            }
        }
        rows.push_back(row);
    }
    return rows;
}

struct FillCase {
    const char* Name;
    std::vector<std::string> Before;
    int X, Y;
    TFillStyle Style;
    TColor Color;
    std::vector<std::string> After;
    friend void PrintTo(const FillCase& c, std::ostream* os) { *os << c.Name; }
};

class FloodFillCaseTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(FloodFillCaseTest, PaintsTheConnectedRegion)
{
    const FillCase& c = GetParam();
    QImage image = Picture(c.Before);
    TCanvas canvas(&image);
    canvas.Brush.SetColor(clRed);
    canvas.FloodFill(c.X, c.Y, c.Color, c.Style);
    EXPECT_EQ(Letters(image), c.After);
}

INSTANTIATE_TEST_SUITE_P(Cases, FloodFillCaseTest,
    ::testing::Values(
        // Neighbours across an edge connect; a corner does not.
        FillCase{"DiagonalDoesNotConnect", {"LL...", "LL...", "..LLL", "..L.L"}, 0, 0, fsSurface, clLime,
            {"RR...", "RR...", "..LLL", "..L.L"}},
        // A region that winds back on itself is filled whole (runs above and below).
        FillCase{"Spiral", {"LLLLL", "....L", "LLL.L", "L...L", "LLLLL"}, 2, 2, fsSurface, clLime,
            {"RRRRR", "....R", "RRR.R", "R...R", "RRRRR"}},
        FillCase{"StartNotOfTheColour", {"LLL", ".LL"}, 0, 1, fsSurface, clLime, {"LLL", ".LL"}},
        // Border mode fills up to the border colour, whatever the other colours are.
        FillCase{"BorderMode", {"KKKKK.", "K.L.K.", "K.KKK.", "KKK..."}, 1, 1, fsBorder, clBlack,
            {"KKKKK.", "KRRRK.", "KRKKK.", "KKK..."}},
        FillCase{"BorderModeStartOnTheBorder", {"KK", "K."}, 0, 0, fsBorder, clBlack, {"KK", "K."}}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.Name); });

// Pixels outside the clip rectangle are neither painted nor connect the region; the
// start point is in canvas coordinates.
TEST(FloodFillTest, KeepsToTheClipRectangle)
{
    QImage image = Picture({
        ".......",
        ".L...L.",
        ".L...L.",
        ".LLLLL.",
    });
    TCanvas canvas(&image);
    canvas.SetOrigin(1, 1);
    // The clip leaves out the bottom row, the only link between the two arms.
    canvas.SetClipRect(Rect(-1, -1, 6, 2));
    canvas.Brush.SetColor(clRed);
    canvas.FloodFill(0, 1, clLime, fsSurface);
    EXPECT_EQ(Letters(image), (std::vector<std::string>{
                                  ".......",
                                  ".R...L.",
                                  ".R...L.",
                                  ".LLLLL.",
                              }));

    // A start point outside the clip fills nothing.
    QImage again = Picture({".LLLLL.", ".LLLLL."});
    TCanvas other(&again);
    other.SetClipRect(Rect(0, 0, 3, 2));
    other.Brush.SetColor(clRed);
    other.FloodFill(4, 0, clLime, fsSurface);
    EXPECT_EQ(Letters(again), (std::vector<std::string>{".LLLLL.", ".LLLLL."}));
}

} // namespace
