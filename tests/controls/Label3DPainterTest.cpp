// The 3D label's look, drawn from settled states: the background, and the text copies against
// the canvas's own text drawing at the places and in the colours that the label's look names.
#include "controls/Label3DPainter.h"

#include "PixelArt.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr TColor kGuide = clTeal; // the parent, showing through a transparent label
constexpr TColor kBack = clSilver;
constexpr TColor kHighLight = clYellow;
constexpr TColor kShadow = clMaroon;
constexpr TColor kText = clBlue;

constexpr int kW = 90;
constexpr int kH = 40;

TLabel3DLook TestLook(TLabel3DBevel bevel, std::uint8_t shadowSize = 1)
{
    TLabel3DLook look;
    look.HighLightColor = kHighLight;
    look.ShadowColor = kShadow;
    look.Bevel = bevel;
    look.ShadowSize = shadowSize;
    return look;
}

TFont TestFont()
{
    TFont font;
    font.Color = kText;
    return font;
}

QImage GuideImage()
{
    QImage image(kW, kH, QImage::Format_RGB32);
    image.fill(ColorToPixel(kGuide));
    return image;
}

QImage Draw(const TLabel3DLook& look, TLabel3DDrawState state)
{
    QImage image = GuideImage();
    TCanvas canvas(&image);
    state.Client = TRect{0, 0, kW, kH};
    state.Color = kBack;
    state.Font = TestFont();
    TLabel3DPainter(canvas, look, state).Paint();
    return image;
}

struct Copy {
    int offset;
    TColor color;
};

struct LabelCase {
    const char* name;
    TLabel3DBevel bevel;
    bool enabled;
    bool transparent;
    std::uint8_t shadowSize;
    std::vector<Copy> copies; // in drawing order
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

// Two words and a tab, so that the text must wrap in the label's width and expand its tab.
const char* const kText2 = "Sampling\tand quantising &both";

class Label3DLook : public ::testing::TestWithParam<LabelCase> {};

TEST_P(Label3DLook, CopiesAtTheirPlaces)
{
    const LabelCase& c = GetParam();
    TLabel3DDrawState state;
    state.Enabled = c.enabled;
    state.Transparent = c.transparent;
    state.Caption = kText2;
    const QImage image = Draw(TestLook(c.bevel, c.shadowSize), state);

    QImage expected = GuideImage();
    TCanvas canvas(&expected);
    if (!c.transparent) {
        canvas.Brush.SetColor(kBack);
        canvas.FillRect(TRect{0, 0, kW, kH});
    }
    canvas.Brush.SetStyle(bsClear);
    canvas.Font = TestFont();
    for (const Copy& copy : c.copies) {
        TRect r{0, 0, kW, kH};
        OffsetRect(r, copy.offset, copy.offset);
        canvas.Font.Color = copy.color;
        canvas.DrawText(kText2, r, DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS);
    }
    EXPECT_EQ(FirstDifference(image, expected, TRect{0, 0, kW, kH}), "");
    for (const Copy& copy : c.copies)
        EXPECT_GT(CountColor(image, copy.color, TRect{0, 0, kW, kH}), 0) << "colour " << std::hex << copy.color;
    EXPECT_EQ(CountColor(image, kGuide, TRect{0, 0, kW, kH}) > 0, c.transparent);
}

using enum TLabel3DBevel;

INSTANTIATE_TEST_SUITE_P(Looks, Label3DLook,
    ::testing::Values(
        LabelCase{"RaisedFilled", bvRaised, true, false, 1, {{-1, kHighLight}, {1, kShadow}, {0, kText}}},
        LabelCase{"RaisedTransparent", bvRaised, true, true, 1, {{-1, kHighLight}, {1, kShadow}, {0, kText}}},
        LabelCase{"RaisedDisabled", bvRaised, false, false, 1, {{1, kShadow}, {0, clGrayText}}},
        LabelCase{"LoweredFilled", bvLowered, true, false, 2, {{-2, kShadow}, {2, kHighLight}, {0, kText}}},
        LabelCase{"LoweredDisabledTransparent", bvLowered, false, true, 2, {{2, kHighLight}, {0, clGrayText}}},
        LabelCase{"ShadowFilled", bvShadow, true, false, 2, {{2, kShadow}, {0, kText}}},
        LabelCase{"ShadowDisabled", bvShadow, false, true, 2, {{2, kShadow}, {0, clGrayText}}},
        LabelCase{"NoneFilled", bvNone, true, false, 1, {{0, kText}}},
        LabelCase{"NoneDisabledNotGreyed", bvNone, false, true, 1, {{0, kText}}},
        LabelCase{"ShadowSize0", bvRaised, true, false, 0, {{0, kText}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The text always wraps at word breaks, starts at the top edge, and follows the alignment.
TEST(Label3DLayout, WrapsFromTheTopInItsAlignment)
{
    TCanvas probe(nullptr);
    probe.Font = TestFont();
    const int lineHeight = probe.TextHeight("Ag");
    for (const auto& [flag, name] : {std::pair{DT_LEFT, "left"}, {DT_CENTER, "centre"}, {DT_RIGHT, "right"}}) {
        TLabel3DDrawState state;
        state.Caption = "one two three four five six";
        state.AlignmentFlag = flag;
        const QImage image = Draw(TestLook(bvNone), state);
        // Every pixel that the text touched, its antialiased edges too.
        const std::uint32_t back = ColorToPixel(kBack) & 0xFFFFFF;
        const TRect ink = InkBoundsWhere(image, TRect{0, 0, kW, kH}, [back](QRgb p) { return (p & 0xFFFFFF) != back; });
        ASSERT_FALSE(ink.IsEmpty()) << name;
        EXPECT_GT(ink.Height(), lineHeight) << name << ": more than one line";
        EXPECT_LT(ink.Top, lineHeight / 2) << name << ": from the top edge";
        if (flag == DT_LEFT) {
            EXPECT_LE(ink.Left, 2) << name;
        } else if (flag == DT_RIGHT) {
            EXPECT_GE(ink.Right, kW - 2) << name;
        } else {
            EXPECT_NEAR((ink.Left + ink.Right) / 2.0, kW / 2.0, 4.0) << name;
        }
    }
}

// With the accelerator character an ampersand underlines the next character and two show one;
// without it the ampersands are drawn as they are.
TEST(Label3DLayout, AcceleratorCharacter)
{
    const char* const text = "R&&D &x";
    for (const bool showAccel : {true, false}) {
        TLabel3DDrawState state;
        state.Caption = text;
        state.ShowAccelChar = showAccel;
        const QImage image = Draw(TestLook(bvNone), state);

        QImage expected = GuideImage();
        TCanvas canvas(&expected);
        canvas.Brush.SetColor(kBack);
        canvas.FillRect(TRect{0, 0, kW, kH});
        canvas.Brush.SetStyle(bsClear);
        canvas.Font = TestFont();
        TRect r{0, 0, kW, kH};
        canvas.DrawText(text, r, DT_WORDBREAK | DT_EXPANDTABS | (showAccel ? 0u : DT_NOPREFIX));
        EXPECT_EQ(FirstDifference(image, expected, TRect{0, 0, kW, kH}), "") << "ShowAccelChar " << showAccel;
    }
}

// An empty caption paints the background only.
TEST(Label3DLayout, EmptyCaption)
{
    for (const bool transparent : {false, true}) {
        TLabel3DDrawState state;
        state.Transparent = transparent;
        const QImage image = Draw(TestLook(bvRaised), state);
        EXPECT_EQ(CountColor(image, transparent ? kGuide : kBack, TRect{0, 0, kW, kH}), kW * kH);
    }
}

} // namespace
