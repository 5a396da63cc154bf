// The 3D button's look, drawn from settled states: frame, face, shadow band and highlight as
// pictures in letters worked out by hand from the button's drawing rules and the canvas's pen
// rule (a pen w wide covers -(w-1)/2 .. +w/2 around each pixel of its line), and the caption
// copies against the canvas's own text drawing at the places the button's look names.
#include "controls/Button3DPainter.h"

#include "PixelArt.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr TColor kGuide = clTeal; // what the button must not touch
constexpr TColor kFace = clSilver;
constexpr TColor kFaceShadow = clNavy;
constexpr TColor kHighLight = clYellow;
constexpr TColor kShadow = clMaroon;
constexpr TColor kText = clBlue;

const TLetters kLetters = {
    {'.', kGuide}, {'F', kFace}, {'S', kFaceShadow}, {'H', kHighLight}, {'K', clWindowFrame}};

TButton3DLook TestLook(std::uint8_t shadowSize = 1)
{
    TButton3DLook look;
    look.FaceColor = kFace;
    look.FaceShadowColor = kFaceShadow;
    look.HighLightColor = kHighLight;
    look.ShadowColor = kShadow;
    look.ShadowSize = shadowSize;
    return look;
}

TFont TestFont()
{
    TFont font;
    font.Color = kText;
    return font;
}

QImage GuideImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(ColorToPixel(kGuide));
    return image;
}

QImage Draw(int w, int h, const TButton3DLook& look, TButton3DDrawState state)
{
    QImage image = GuideImage(w, h);
    TCanvas canvas(&image);
    state.Client = TRect{0, 0, w, h};
    TButton3DPainter(canvas, look, state).DrawButton();
    return image;
}

struct FrameCase {
    const char* name;
    std::uint8_t shadowSize;
    bool pressed;
    bool focused;
    TArt art;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class Button3DFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(Button3DFrame, MatchesPicture)
{
    const FrameCase& c = GetParam();
    TButton3DDrawState state;
    state.Pressed = c.pressed;
    state.Focused = c.focused;
    state.Font = TestFont();
    const QImage image = Draw(int(c.art[0].size()), int(c.art.size()), TestLook(c.shadowSize), state);
    EXPECT_EQ(ArtFromImage(image, kLetters), JoinArt(c.art));
}

// 10 x 7 buttons without a caption. Released: outline, face, the band along the bottom (the
// 2-pixel pen of ShadowSize 1 on row 5 covers rows 4 and 5) and the right (on column 9, the
// outline, it covers columns 8 and 9), the highlight over the left column from the bottom
// edge up and along the top. Pushed: the face-coloured band is drawn first and the outlined
// face on top of it. Focused: the black frame first; when pushed, the face-coloured band's
// right run lies on the frame's right column.
INSTANTIATE_TEST_SUITE_P(Looks, Button3DFrame,
    ::testing::Values(
        FrameCase{"Released", 1, false, false,
            {"SSSSSSSSSS",
             "SHHHHHHHHS",
             "SHFFFFFFSS",
             "SHFFFFFFSS",
             "SHSSSSSSSS",
             "SHSSSSSSSS",
             "SHSSSSSSSS"}},
        FrameCase{"Pushed", 1, true, false,
            {"SSSSSSSSSS",
             "SFFFFFFFFS",
             "SFFFFFFFFS",
             "SFFFFFFFFS",
             "SFFFFFFFFS",
             "SFFFFFFFFS",
             "SSSSSSSSSS"}},
        FrameCase{"ReleasedFocused", 1, false, true,
            {"KKKKKKKKKK",
             "KSSSSSSSSK",
             "KSHHHHHHSK",
             "KSHSSSSSSK",
             "KSHSSSSSSK",
             "KSHSSSSSSK",
             "KKKKKKKKKK"}},
        FrameCase{"PushedFocused", 1, true, true,
            {"KKKKKKKKKK",
             "KSSSSSSSSF",
             "KSFFFFFFSF",
             "KSFFFFFFSF",
             "KSFFFFFFSF",
             "KSSSSSSSSF",
             "KKKKKKKKKK"}},
        // ShadowSize 0: a 1-pixel band on the outline's bottom row and right column.
        FrameCase{"ReleasedShadowSize0", 0, false, false,
            {"SSSSSSSSSS",
             "SHHHHHHHHS",
             "SHFFFFFFFS",
             "SHFFFFFFFS",
             "SHFFFFFFFS",
             "SHFFFFFFFS",
             "SHSSSSSSSS"}},
        // ShadowSize 3: a 4-pixel pen on y = 6 - 3 covers rows 1..4 on the bottom and columns
        // 7..9 on the right from row 0 down to row 3; the highlight is drawn over it.
        FrameCase{"ReleasedShadowSize3", 3, false, false,
            {"SSSSSSSSSS",
             "SHHHHHHHHS",
             "SHSSSSSSSS",
             "SHSSSSSSSS",
             "SHSSSSSSSS",
             "SHFFFFFFFS",
             "SHSSSSSSSS"}},
        FrameCase{"PushedShadowSize3", 3, true, false,
            {"SSSSSSSSSS",
             "SFFFFFFFFS",
             "SFFFFFFFFS",
             "SFFFFFFFFS",
             "SFFFFFFFFS",
             "SFFFFFFFFS",
             "SSSSSSSSSS"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The active button: one black frame, focused or not, and the dotted focus rectangle on the
// client rectangle shrunk by 4 (drawn by the canvas's own focus-rectangle routine here).
TEST(Button3DActive, OneFrameAndTheFocusRectangle)
{
    const TArt art = {
        "KKKKKKKKKKKK",
        "KSSSSSSSSSSK",
        "KSHHHHHHHHSK",
        "KSHFFFFFFSSK",
        "KSHFFFFFFSSK",
        "KSHFFFFFFSSK",
        "KSHFFFFFFSSK",
        "KSHSSSSSSSSK",
        "KSHSSSSSSSSK",
        "KSHSSSSSSSSK",
        "KKKKKKKKKKKK"};
    QImage expected = ImageFromArt(art, kLetters);
    TCanvas(&expected).DrawFocusRect(TRect{4, 4, 8, 7});
    ASSERT_NE(FirstDifference(expected, ImageFromArt(art, kLetters), TRect{4, 4, 8, 7}), "");

    for (const bool focused : {false, true}) {
        TButton3DDrawState state;
        state.Active = true;
        state.Focused = focused;
        state.Font = TestFont();
        const QImage image = Draw(12, 11, TestLook(), state);
        EXPECT_EQ(FirstDifference(image, expected, TRect{0, 0, 12, 11}), "") << "focused " << focused;
    }
}

// With the defaults the button is in the system's button colours.
TEST(Button3DDefaults, SystemColours)
{
    TButton3DDrawState state;
    const QImage image = Draw(10, 7, TButton3DLook{}, state);
    const TLetters system = {{'F', clBtnFace}, {'S', clBtnShadow}, {'H', clBtnHighlight}};
    EXPECT_EQ(ArtFromImage(image, system),
        JoinArt({"SSSSSSSSSS",
                 "SHHHHHHHHS",
                 "SHFFFFFFSS",
                 "SHFFFFFFSS",
                 "SHSSSSSSSS",
                 "SHSSSSSSSS",
                 "SHSSSSSSSS"}));
}

// ---- Caption ---------------------------------------------------------------------------

struct Copy {
    int offset; // the same horizontally and vertically
    TColor color;
};

struct CaptionCase {
    const char* name;
    TButton3DBevel bevel;
    TButton3DPressState pressState;
    bool pressed;
    bool enabled;
    bool active;
    std::uint8_t shadowSize;
    std::vector<Copy> copies; // in drawing order, relative to the caption's rectangle
};

constexpr int kW = 64;
constexpr int kH = 26;
const char* const kCaption = "&Ag";

// The caption's rectangle: the client rectangle shrunk once (by the face's outline of a
// button without the focus, or as the active button's rule), moved by (1, 1) while pushed.
TRect CaptionRect(const CaptionCase& c)
{
    TRect r{1, 1, kW - 1, kH - 1};
    if (c.pressed)
        OffsetRect(r, 1, 1);
    return r;
}

void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.name; }

class Button3DCaption : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(Button3DCaption, CopiesAtTheirPlaces)
{
    const CaptionCase& c = GetParam();
    TButton3DLook look = TestLook(c.shadowSize);
    look.Bevel = c.bevel;
    look.PressState = c.pressState;
    TButton3DDrawState state;
    state.Pressed = c.pressed;
    state.Enabled = c.enabled;
    state.Active = c.active;
    state.Caption = kCaption;
    state.Font = TestFont();
    const QImage image = Draw(kW, kH, look, state);

    // The face's inside, where only the caption and the focus rectangle draw: clear of the
    // frame, the outline, the highlight and the shadow band.
    const TRect inside{3, 3, kW - 3 - c.shadowSize, kH - 3 - c.shadowSize};
    QImage expected = GuideImage(kW, kH);
    TCanvas canvas(&expected);
    canvas.Brush.SetColor(kFace);
    canvas.FillRect(inside);
    canvas.Brush.SetStyle(bsClear);
    canvas.Font = TestFont();
    for (const Copy& copy : c.copies) {
        TRect r = CaptionRect(c);
        OffsetRect(r, copy.offset, copy.offset);
        canvas.Font.Color = copy.color;
        canvas.DrawText(kCaption, r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    if (c.active)
        canvas.DrawFocusRect(TRect{4, 4, kW - 4, kH - 4});

    EXPECT_EQ(FirstDifference(image, expected, inside), "");
    // Every copy that the case names is seen somewhere (the caption has ink at all).
    for (const Copy& copy : c.copies)
        EXPECT_GT(CountColor(image, copy.color, inside), 0) << "colour " << std::hex << copy.color;
}

using enum TButton3DBevel;

INSTANTIATE_TEST_SUITE_P(Looks, Button3DCaption,
    ::testing::Values(
        CaptionCase{"RaisedReleased", bvRaised, bvNonePress, false, true, false, 1,
            {{-1, kHighLight}, {1, kShadow}, {0, kText}}},
        CaptionCase{"RaisedPushed", bvRaised, bvNonePress, true, true, false, 1,
            {{-1, kHighLight}, {1, kShadow}, {0, kText}}},
        CaptionCase{"RaisedPushedSwaps", bvRaised, bvPress, true, true, false, 1,
            {{-1, kShadow}, {1, kHighLight}, {0, kText}}},
        CaptionCase{"RaisedReleasedPressStateUnused", bvRaised, bvPress, false, true, false, 1,
            {{-1, kHighLight}, {1, kShadow}, {0, kText}}},
        CaptionCase{"LoweredReleased", bvLowered, bvNonePress, false, true, false, 1,
            {{-1, kShadow}, {1, kHighLight}, {0, kText}}},
        CaptionCase{"LoweredPushed", bvLowered, bvNonePress, true, true, false, 1,
            {{-1, kShadow}, {1, kHighLight}, {0, kText}}},
        CaptionCase{"LoweredPushedSwaps", bvLowered, bvPress, true, true, false, 1,
            {{-1, kHighLight}, {1, kShadow}, {0, kText}}},
        CaptionCase{"ShadowReleased", bvShadow, bvNonePress, false, true, false, 2, {{2, kShadow}, {0, kText}}},
        CaptionCase{"ShadowPushed", bvShadow, bvPress, true, true, false, 2, {{0, kText}}},
        CaptionCase{"NoneReleased", bvNone, bvPress, false, true, false, 1, {{0, kText}}},
        CaptionCase{"NonePushed", bvNone, bvPress, true, true, false, 1, {{0, kText}}},
        CaptionCase{"RaisedDisabled", bvRaised, bvPress, false, false, false, 1, {{1, clWhite}, {0, clGray}}},
        CaptionCase{"LoweredDisabledPushed", bvLowered, bvPress, true, false, false, 3,
            {{1, clWhite}, {0, clGray}}},
        CaptionCase{"ShadowDisabled", bvShadow, bvNonePress, false, false, false, 2, {{1, clWhite}, {0, clGray}}},
        CaptionCase{"NoneDisabled", bvNone, bvNonePress, false, false, false, 1, {{1, clWhite}, {0, clGray}}},
        CaptionCase{"ShadowSize0", bvRaised, bvNonePress, false, true, false, 0, {{0, kText}}},
        CaptionCase{"ActiveReleased", bvRaised, bvNonePress, false, true, true, 1,
            {{-1, kHighLight}, {1, kShadow}, {0, kText}}},
        CaptionCase{"ActivePushed", bvLowered, bvNonePress, true, true, true, 1,
            {{-1, kShadow}, {1, kHighLight}, {0, kText}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A caption wider than the button stays on one line, centred on the face's middle row.
TEST(Button3DCaptionLayout, OneLineCentred)
{
    TButton3DLook look = TestLook();
    look.Bevel = bvNone;
    TButton3DDrawState state;
    state.Caption = "Recalculate the whole signal now";
    state.Font = TestFont();
    const QImage image = Draw(40, 40, look, state);
    const TRect ink = InkBounds(image, kText, TRect{0, 0, 40, 40});
    ASSERT_FALSE(ink.IsEmpty());
    TCanvas probe(nullptr);
    probe.Font = TestFont();
    EXPECT_LE(ink.Height(), probe.TextHeight("Ag"));
    EXPECT_NEAR((ink.Top + ink.Bottom) / 2.0, 20.0, 3.0);
}

} // namespace
