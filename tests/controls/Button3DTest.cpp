// The 3D button as a control: defaults, owner drawing through the platform, the writer
// rules, the active flag, and the pushes by mouse, double click and Enter.
#include "controls/Button3D.h"

#include "ControlFixture.h"
#include "PixelArt.h"

#include "platform/Edit.h"

#include <QTest>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

namespace {

// Opens the protected hooks that the platform calls.
class TestButton3D : public TButton3D {
public:
    using TButton3D::TButton3D;
    using TButton3D::SetButtonStyle;
    unsigned WindowStyle() { return WindowParams().Style; }
};

class Button3DTest : public ControlTest {
protected:
    static TColor At(const TControl* control, int x, int y)
    {
        return PixelToColor(qtbridge::Grab(control).pixel(x, y));
    }
};

TEST_F(Button3DTest, Defaults)
{
    auto* b = Create<TestButton3D>();
    EXPECT_EQ(b->Width(), 75);
    EXPECT_EQ(b->Height(), 25);
    EXPECT_TRUE(b->TabStop());
    EXPECT_EQ(b->FaceColor(), clBtnFace);
    EXPECT_EQ(b->FaceShadowColor(), clBtnShadow);
    EXPECT_EQ(b->HighLightColor(), clBtnHighlight);
    EXPECT_EQ(b->ShadowColor(), clBtnShadow);
    EXPECT_EQ(b->Bevel(), TButton3DBevel::bvRaised);
    EXPECT_EQ(b->ShadowSize(), 1);
    EXPECT_EQ(b->PressState(), bvNonePress);
    EXPECT_FALSE(b->Active());
    EXPECT_FALSE(b->Pressed());
}

// Owner-drawn whether Default is set or not.
TEST_F(Button3DTest, OwnerDrawnStyle)
{
    for (const bool isDefault : {false, true}) {
        auto* b = Create<TestButton3D>();
        b->SetDefault(isDefault);
        EXPECT_EQ(b->WindowStyle() & BS_TYPEMASK, BS_OWNERDRAW) << "Default " << isDefault;
    }
}

// The platform's draw notifications reach the button's own look: released, held down with
// the mouse (focused, so framed, and pushed), released again.
TEST_F(Button3DTest, MousePushDrawsThePushedLook)
{
    auto* b = Create<TestButton3D>();
    b->SetCaption("Go");
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    Settle();
    EXPECT_EQ(At(b, 0, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(At(b, 1, 1), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(At(b, 5, 23), ColorToRGB(clBtnShadow)) << "the shadow band";
    EXPECT_EQ(At(b, 5, 22), ColorToRGB(clBtnShadow)) << "the shadow band";
    EXPECT_EQ(At(b, 5, 21), ColorToRGB(clBtnFace));

    QWidget* w = qtbridge::WidgetOf(b);
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(30, 12));
    Settle();
    EXPECT_TRUE(b->Pressed());
    EXPECT_EQ(At(b, 0, 0), ColorToRGB(clWindowFrame));
    EXPECT_EQ(At(b, 1, 1), ColorToRGB(clBtnShadow));
    EXPECT_EQ(At(b, 2, 2), ColorToRGB(clBtnFace)) << "no highlight while pushed";
    EXPECT_EQ(At(b, 5, 22), ColorToRGB(clBtnFace)) << "no band while pushed";
    EXPECT_EQ(At(b, 5, 23), ColorToRGB(clBtnShadow)) << "the face's outline, inside the frame";

    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(30, 12));
    Settle();
    EXPECT_FALSE(b->Pressed());
    EXPECT_EQ(At(b, 2, 2), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(clicks, 1);
}

// A write of the stored value repaints nothing; a new value repaints later; PressState never
// repaints by itself.
TEST_F(Button3DTest, WritesRepaintOnlyOnChange)
{
    struct Case {
        const char* name;
        std::function<void(TButton3D*)> same, changed;
        bool repaints;
    };
    const std::vector<Case> cases = {
        {"FaceColor", [](TButton3D* b) { b->SetFaceColor(clBtnFace); }, [](TButton3D* b) { b->SetFaceColor(clRed); }, true},
        {"FaceShadowColor", [](TButton3D* b) { b->SetFaceShadowColor(clBtnShadow); },
            [](TButton3D* b) { b->SetFaceShadowColor(clRed); }, true},
        {"HighLightColor", [](TButton3D* b) { b->SetHighLightColor(clBtnHighlight); },
            [](TButton3D* b) { b->SetHighLightColor(clRed); }, true},
        {"ShadowColor", [](TButton3D* b) { b->SetShadowColor(clBtnShadow); },
            [](TButton3D* b) { b->SetShadowColor(clRed); }, true},
        {"Bevel", [](TButton3D* b) { b->SetBevel(TButton3DBevel::bvRaised); },
            [](TButton3D* b) { b->SetBevel(TButton3DBevel::bvShadow); }, true},
        {"ShadowSize", [](TButton3D* b) { b->SetShadowSize(1); }, [](TButton3D* b) { b->SetShadowSize(3); }, true},
        {"PressState", [](TButton3D* b) { b->SetPressState(bvNonePress); },
            [](TButton3D* b) { b->SetPressState(bvPress); }, false},
        {"Enabled", [](TButton3D* b) { b->SetEnabled(true); }, [](TButton3D* b) { b->SetEnabled(false); }, true},
    };
    for (const Case& c : cases) {
        auto* b = Create<TestButton3D>();
        Settle();
        const int paints = b->PaintCount();
        c.same(b);
        Settle();
        EXPECT_EQ(b->PaintCount(), paints) << c.name << ": unchanged";
        c.changed(b);
        Settle();
        EXPECT_EQ(b->PaintCount() > paints, c.repaints) << c.name << ": changed";
        delete b;
    }
}

// The font's colour draws the caption; a new font repaints.
TEST_F(Button3DTest, FontChangeRepaints)
{
    auto* b = Create<TestButton3D>();
    b->SetCaption("III");
    b->SetBevel(TButton3DBevel::bvNone);
    Settle();
    const int paints = b->PaintCount();
    TFont font = b->Font();
    font.Color = clRed;
    b->SetFont(font);
    Settle();
    EXPECT_GT(b->PaintCount(), paints);
    // Antialiased glyphs: red blended with the face, red far above green and blue.
    const TRect red = InkBoundsWhere(qtbridge::Grab(b), TRect{0, 0, 75, 25},
        [](QRgb p) { return qRed(p) - std::max(qGreen(p), qBlue(p)) > 64; });
    EXPECT_FALSE(red.IsEmpty());
}

// Disabled: engraved, white under grey, whatever the bevel.
TEST_F(Button3DTest, DisabledCaptionIsEngraved)
{
    auto* b = Create<TestButton3D>();
    b->SetCaption("III");
    b->SetBevel(TButton3DBevel::bvShadow);
    b->SetShadowColor(clRed);
    b->SetEnabled(false);
    Settle();
    const QImage image = qtbridge::Grab(b);
    const TRect inside{3, 3, 72, 21};
    // Antialiased glyphs: the white copy is what is lighter than the face, the grey text what
    // is darker.
    const int face = qGray(ColorToPixel(clBtnFace));
    const TRect grey = InkBoundsWhere(image, inside, [face](QRgb p) { return qGray(p) < face - 16; });
    const TRect white = InkBoundsWhere(image, inside, [face](QRgb p) { return qGray(p) > face + 16; });
    ASSERT_FALSE(grey.IsEmpty());
    EXPECT_EQ(white.Right, grey.Right + 1);
    EXPECT_EQ(white.Bottom, grey.Bottom + 1);
    EXPECT_EQ(CountColor(image, clRed, inside), 0);
}

// A new active flag repaints at once (before any event is handled); the same flag does not.
TEST_F(Button3DTest, ActiveFlagRepaintsAtOnce)
{
    auto* b = Create<TestButton3D>();
    Settle();
    int paints = b->PaintCount();
    b->SetButtonStyle(false);
    EXPECT_EQ(b->PaintCount(), paints);

    b->SetButtonStyle(true);
    EXPECT_GT(b->PaintCount(), paints);
    EXPECT_TRUE(b->Active());
    EXPECT_EQ(At(b, 0, 0), ColorToRGB(clWindowFrame));

    paints = b->PaintCount();
    b->SetButtonStyle(true);
    EXPECT_EQ(b->PaintCount(), paints);

    b->SetButtonStyle(false);
    EXPECT_GT(b->PaintCount(), paints);
    EXPECT_EQ(At(b, 0, 0), ColorToRGB(clBtnShadow));
}

// The focus on an edit field makes the Default button active, and Enter pushes it; the focus
// on another button makes that one active instead.
TEST_F(Button3DTest, EnterPushesTheActiveButton)
{
    auto* edit = Create<TEdit>(10, 10);
    auto* recalc = Create<TestButton3D>(10, 40);
    auto* other = Create<TestButton3D>(100, 40);
    recalc->SetDefault(true);
    int recalcClicks = 0, otherClicks = 0;
    recalc->OnClick = [&](TObject*) { ++recalcClicks; };
    other->OnClick = [&](TObject*) { ++otherClicks; };
    Settle();
    edit->SetFocus();
    Settle();
    EXPECT_TRUE(recalc->Active());
    EXPECT_FALSE(other->Active());
    EXPECT_EQ(At(recalc, 0, 0), ColorToRGB(clWindowFrame));

    QTest::keyClick(qtbridge::WidgetOf(edit), Qt::Key_Return);
    Settle();
    EXPECT_EQ(recalcClicks, 1);
    EXPECT_EQ(otherClicks, 0);

    other->SetFocus();
    Settle();
    EXPECT_FALSE(recalc->Active());
    EXPECT_TRUE(other->Active());
    EXPECT_EQ(At(recalc, 0, 0), ColorToRGB(clBtnShadow));
    QTest::keyClick(qtbridge::WidgetOf(other), Qt::Key_Return);
    Settle();
    EXPECT_EQ(recalcClicks, 1);
    EXPECT_EQ(otherClicks, 1);
}

// The second press of a double click is an ordinary press: two clicks. The double click goes
// through the form's window, so that the toolkit makes press, release, double press, release
// of it as a real one.
TEST_F(Button3DTest, DoubleClickPushesTwice)
{
    auto* b = Create<TestButton3D>(10, 10);
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    Settle();
    QTest::mouseDClick(qtbridge::WidgetOf(form_)->windowHandle(), Qt::LeftButton, {}, QPoint(30, 20));
    Settle();
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(b->Pressed());
}

} // namespace
