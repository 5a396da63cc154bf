// The embedded LED pictures, their file format, and TBitmap with its own canvas.

#include "LedLetterPictures.h"

#include "LedBitmaps.h"
#include "gfx/Bitmap.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Checks the LED pictures twice against the same letter tables: once as decoded pixels from
// LoadBitmapResource, and once as the raw bytes of the stored file, so an error in decoding can be
// told from one in the file. Letters become colours for the first check and palette indices for
// the second. The remaining tests cover the lookup of names and the tie between a TBitmap and its
// canvas, which has a handle only while there is a picture. Tests that load a picture call
// RegisterLedBitmaps first.
std::uint32_t LetterPixel(char letter)
{
    switch (letter) {
    case 'W':
        return 0xFFFFFFFFu;
    case 'S':
        return 0xFFC0C0C0u;
    case 'G':
        return 0xFF808080u;
    case 'K':
        return 0xFF000000u;
    case 'L':
        return 0xFF00FF00u;
    }
    // Reports without returning, since the fatal assertions cannot be used in a function that
    // returns a value. The 0 that follows has no alpha, so it equals no pixel of an RGB32 image
    // and the caller's comparison fails too.
    ADD_FAILURE() << "unknown letter " << letter;
    return 0;
}

// Rows is one run of characters with one extra after each row, hence the stride of Width + 1: in a
// picture 14 wide, (3, 2) is character 2 * 15 + 3 = 33.
char Letter(const LedLetterPicture& picture, int x, int y) { return picture.Rows[std::size_t(y * (picture.Width + 1) + x)]; }

// Goes from the highest byte down, so 76 00 00 00 (hex) gives 118. The cast to an unsigned byte
// matters where char is signed: a byte from 0x80 up would otherwise extend its sign over the upper
// bits.
std::uint32_t Le32(const QByteArray& b, int at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | std::uint8_t(b[at + i]);
    return v;
}
std::uint16_t Le16(const QByteArray& b, int at) { return std::uint16_t(std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8)); }

class LedPictureTest : public ::testing::TestWithParam<LedLetterPicture> {
protected:
    // Runs before each picture's case, so the registration has to bear being repeated in one
    // process.
    void SetUp() override { RegisterLedBitmaps(); }
};

TEST_P(LedPictureTest, LoadsAtItsSizeAsTheLetterPicture)
{
    const LedLetterPicture& picture = GetParam();
    const QImage image = LoadBitmapResource(picture.Name);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    ASSERT_EQ(image.width(), picture.Width);
    ASSERT_EQ(image.height(), picture.Height);
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x)
            ASSERT_EQ(image.pixel(x, y), LetterPixel(Letter(picture, x, y)))
                << picture.Name << " at (" << x << ", " << y << ")";
}

// The stored file: a 4-bit uncompressed bitmap, the 16-colour palette in its standard
// order, rows bottom-up and padded to 32 bits.
TEST_P(LedPictureTest, IsAFourBitBottomUpBitmapWithTheStandardPalette)
{
    const LedLetterPicture& picture = GetParam();
    QFile file(QStringLiteral(":/leds/%1.bmp").arg(QString::fromLatin1(picture.Name.data(), picture.Name.size())));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray b = file.readAll();
    // Fatal, because the reads at fixed offsets below reach into the palette, which ends at byte
    // 118.
    ASSERT_GE(b.size(), 118);
    EXPECT_EQ(b.left(2), QByteArray("BM"));
    EXPECT_EQ(Le32(b, 2), std::uint32_t(b.size()));
    EXPECT_EQ(Le32(b, 10), 118u); // 14 + 40 + 16 * 4
    EXPECT_EQ(Le32(b, 14), 40u);
    EXPECT_EQ(std::int32_t(Le32(b, 18)), picture.Width);
    EXPECT_EQ(std::int32_t(Le32(b, 22)), picture.Height); // positive: bottom-up
    EXPECT_EQ(Le16(b, 26), 1);
    EXPECT_EQ(Le16(b, 28), 4);
    EXPECT_EQ(Le32(b, 30), 0u); // BI_RGB
    // Listed as red, green, blue, whereas the file stores blue first; the loop below therefore
    // compares in reverse.
    static constexpr std::uint8_t kPalette[16][3] = {{0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0},
        {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},
        {0, 255, 0}, {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (int i = 0; i < 16; ++i) {
        const int at = 54 + 4 * i; // blue, green, red, reserved
        EXPECT_EQ(std::uint8_t(b[at + 2]), kPalette[i][0]) << "palette entry " << i;
        EXPECT_EQ(std::uint8_t(b[at + 1]), kPalette[i][1]) << "palette entry " << i;
        EXPECT_EQ(std::uint8_t(b[at + 0]), kPalette[i][2]) << "palette entry " << i;
    }
    // Rounds the row's bits up to whole 32-bit words: 14 pixels are 56 bits and take 8 bytes, 22
    // pixels are 88 bits and take 12.
    const int rowBytes = ((picture.Width * 4 + 31) / 32) * 4;
    // The exact size also keeps the pixel reads below within the array.
    ASSERT_EQ(b.size(), 118 + rowBytes * picture.Height);
    // The first stored row is the picture's bottom row; the high nibble is the left pixel.
    const auto index = [&](char letter) {
        switch (letter) {
        case 'K':
            return 0;
        case 'S':
            return 7;
        case 'G':
            return 8;
        case 'L':
            return 10;
        default:
            // White, but an unknown letter lands here as well; LetterPixel is what reports those.
            return 15;
        }
    };
    for (int y = 0; y < picture.Height; ++y) {
        // Row 0 is stored last: with 22 rows of 8 bytes it starts at 118 + 8 * 21 = 286.
        const int stored = 118 + rowBytes * (picture.Height - 1 - y);
        for (int x = 0; x < picture.Width; ++x) {
            const std::uint8_t byte = std::uint8_t(b[stored + x / 2]);
            const int nibble = (x % 2 == 0) ? byte >> 4 : byte & 0x0F;
            ASSERT_EQ(nibble, index(Letter(picture, x, y))) << picture.Name << " at (" << x << ", " << y << ")";
        }
    }
}

// The picture names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(AllStyles, LedPictureTest, ::testing::ValuesIn(kLedLetterPictures),
    [](const ::testing::TestParamInfo<LedLetterPicture>& info) { return std::string(info.param.Name); });

TEST(LoadBitmapResourceTest, UnknownNamesGiveANullImage)
{
    RegisterLedBitmaps();
    // Near misses of a registered name, including its full resource path: the argument is looked
    // up whole and not opened as a path.
    for (const char* name : {"", "ALED", "ALEDXX", "../ALEDSM", "ALEDSM.bmp", ":/leds/ALEDSM"})
        EXPECT_TRUE(LoadBitmapResource(name).isNull()) << '"' << name << '"';
}

TEST(LoadBitmapResourceTest, TwoLoadsAreIndependentImages)
{
    RegisterLedBitmaps();
    QImage a = LoadBitmapResource("ALEDSM");
    const QImage b = LoadBitmapResource("ALEDSM");
    a.setPixel(0, 0, 0xFF123456u);
    EXPECT_EQ(b.pixel(0, 0), 0xFFFFFFFFu);
}

// A name finds what was registered under it, in any case, and nothing else; a name whose
// file is not there finds nothing either.
TEST(LoadBitmapResourceTest, ANameFindsOnlyWhatIsRegisteredUnderIt)
{
    RegisterLedBitmaps();
    RegisterBitmapResource("TestPicture", ":/leds/ALEDVT.bmp");
    RegisterBitmapResource("TestMissing", ":/leds/NOSUCH.bmp");
    TBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadFromResourceName("testpicture"));
    EXPECT_EQ(bitmap.Width(), 14);
    EXPECT_EQ(bitmap.Height(), 22);
    EXPECT_TRUE(bitmap.Canvas().HasHandle());
    // A failed load does not keep the previous 14 x 22 picture: it empties the bitmap and unbinds
    // the canvas.
    EXPECT_FALSE(bitmap.LoadFromResourceName("TestMissing"));
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_FALSE(bitmap.Canvas().HasHandle());
    EXPECT_FALSE(bitmap.LoadFromResourceName("ALEDVT.bmp"));
    RegisterBitmapResource("TestPicture", ":/leds/ALEDHZ.bmp"); // moves the name
    ASSERT_TRUE(bitmap.LoadFromResourceName("TESTPICTURE"));
    EXPECT_EQ(bitmap.Width(), 22);
    EXPECT_EQ(bitmap.Height(), 14);
}

TEST(BitmapTest, CanvasFollowsThePictureThroughEveryChange)
{
    TBitmap bitmap;
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_FALSE(bitmap.Canvas().HasHandle());

    bitmap.SetSize(4, 3);
    ASSERT_EQ(bitmap.Width(), 4);
    ASSERT_EQ(bitmap.Height(), 3);
    EXPECT_EQ(bitmap.Image().format(), QImage::Format_RGB32);
    EXPECT_EQ(bitmap.Image().pixel(3, 2), 0xFF000000u);
    // Red here and blue further down would show swapped colour channels, which lime alone would
    // not.
    bitmap.Canvas().SetPixel(3, 2, clRed);
    EXPECT_EQ(bitmap.Image().pixel(3, 2), 0xFFFF0000u);

    // A picture taken over (of another format) is drawn on from then on.
    QImage indexed(2, 2, QImage::Format_Indexed8);
    indexed.setColorTable({0xFF00FF00u});
    indexed.fill(0);
    bitmap.SetImage(indexed);
    ASSERT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.Image().format(), QImage::Format_RGB32);
    // Compared as an optional, so a canvas without a pixel to give fails the check instead of
    // being dereferenced.
    EXPECT_EQ(bitmap.Canvas().Pixel(1, 1), std::optional<TColor>(clLime));
    bitmap.Canvas().SetPixel(1, 1, clBlue);
    EXPECT_EQ(bitmap.Image().pixel(1, 1), 0xFF0000FFu);
    EXPECT_EQ(indexed.pixel(1, 1), 0xFF00FF00u); // the caller's image is not drawn on

    // Taking over a null picture empties the bitmap and unbinds its canvas.
    bitmap.SetImage(QImage());
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_FALSE(bitmap.Canvas().HasHandle());
    // One zero dimension is enough to leave no picture, whatever the other is.
    bitmap.SetSize(0, 5);
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_FALSE(bitmap.Canvas().HasHandle());
}

} // namespace
