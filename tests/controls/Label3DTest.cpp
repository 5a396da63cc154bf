// The 3D label as a control: defaults, painting through the platform over its parent, the
// writer rules, and the text that wraps whatever WordWrap holds.
#include "controls/Label3D.h"

#include "ControlFixture.h"
#include "PixelArt.h"

#include <functional>
#include <string>
#include <vector>

namespace {

class Label3DTest : public ControlTest {};

TEST_F(Label3DTest, Defaults)
{
    auto* l = new TLabel3D(form_);
    EXPECT_EQ(l->HighLightColor(), clBtnHighlight);
    EXPECT_EQ(l->ShadowColor(), clBtnShadow);
    EXPECT_EQ(l->Bevel(), TLabel3DBevel::bvRaised);
    EXPECT_EQ(l->ShadowSize(), 1);
    EXPECT_TRUE(l->AutoSize());
    EXPECT_TRUE(l->ShowAccelChar());
    EXPECT_FALSE(l->Transparent());
    EXPECT_EQ(l->Width(), 65);
    EXPECT_EQ(l->Height(), 17);
}

// On the screen: the parent shows through a transparent label; a filled one has its Color
// behind the copies; a disabled one loses its light copy and greys its text.
TEST_F(Label3DTest, PaintsOverItsParent)
{
    form_->SetColor(clTeal);
    for (const bool transparent : {false, true})
        for (const bool enabled : {true, false}) {
            auto* l = Create<TLabel3D>(20, 20);
            l->SetAutoSize(false);
            l->SetBounds(20, 20, 80, 24);
            l->SetCaption("Quantise");
            l->SetColor(clSilver);
            l->SetTransparent(transparent);
            l->SetEnabled(enabled);
            l->SetHighLightColor(clYellow);
            l->SetShadowColor(clMaroon);
            Settle();

            QImage expected(80, 24, QImage::Format_RGB32);
            expected.fill(ColorToPixel(transparent ? clTeal : clSilver));
            TCanvas canvas(&expected);
            canvas.Brush.SetStyle(bsClear);
            canvas.Font = l->Font();
            const auto copy = [&](int offset, TColor color) {
                TRect r{offset, offset, 80 + offset, 24 + offset};
                canvas.Font.Color = color;
                canvas.DrawText("Quantise", r, DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS);
            };
            if (enabled)
                copy(-1, clYellow);
            copy(1, clMaroon);
            copy(0, enabled ? l->Font().Color : clGrayText);

            // Over the parent, the glyphs' antialiased edges are composed from the label's
            // translucent pixels, which may round one step off the picture drawn in place.
            EXPECT_EQ(FirstDifference(qtbridge::Grab(l), expected, TRect{0, 0, 80, 24}, transparent ? 2 : 0), "")
                << (transparent ? "transparent" : "filled") << (enabled ? " enabled" : " disabled");
            delete l;
        }
}

// A text wider than the label wraps at word breaks although WordWrap is off.
TEST_F(Label3DTest, AlwaysWraps)
{
    auto* l = Create<TLabel3D>(10, 10);
    l->SetAutoSize(false);
    l->SetWordWrap(false);
    l->SetBounds(10, 10, 70, 60);
    l->SetBevel(TLabel3DBevel::bvNone);
    l->SetCaption("sample rate and signal frequency");
    Settle();
    const TRect ink = InkBounds(qtbridge::Grab(l), l->Font().Color, TRect{0, 0, 70, 60});
    TCanvas probe(nullptr);
    probe.Font = l->Font();
    EXPECT_GT(ink.Height(), probe.TextHeight("Ag"));
}

TEST_F(Label3DTest, WritesRepaintOnlyOnChange)
{
    struct Case {
        const char* name;
        std::function<void(TLabel3D*)> same, changed;
    };
    const std::vector<Case> cases = {
        {"HighLightColor", [](TLabel3D* l) { l->SetHighLightColor(clBtnHighlight); },
            [](TLabel3D* l) { l->SetHighLightColor(clRed); }},
        {"ShadowColor", [](TLabel3D* l) { l->SetShadowColor(clBtnShadow); }, [](TLabel3D* l) { l->SetShadowColor(clRed); }},
        {"Bevel", [](TLabel3D* l) { l->SetBevel(TLabel3DBevel::bvRaised); },
            [](TLabel3D* l) { l->SetBevel(TLabel3DBevel::bvLowered); }},
        {"ShadowSize", [](TLabel3D* l) { l->SetShadowSize(1); }, [](TLabel3D* l) { l->SetShadowSize(2); }},
    };
    for (const Case& c : cases) {
        auto* l = Create<TLabel3D>();
        l->SetCaption("Text");
        Settle();
        const int paints = l->PaintCount();
        c.same(l);
        Settle();
        EXPECT_EQ(l->PaintCount(), paints) << c.name << ": unchanged";
        c.changed(l);
        Settle();
        EXPECT_GT(l->PaintCount(), paints) << c.name << ": changed";
        delete l;
    }
}

} // namespace
