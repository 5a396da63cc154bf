// The standard controls: label sizing and background, panel bevels and content area,
// alignment of children, inherited fonts and colours, the edit field and the shape.

#include "platform/Edit.h"
#include "platform/Label.h"
#include "platform/Panel.h"
#include "platform/Shape.h"

#include "PlatformTestSupport.h"

#include <QLineEdit>

#include <utility>

using namespace platform_test;

namespace {

// Checks the standard controls in two ways. Layout tests use controls without a window and read
// their bounds right after a property is set. Drawing tests put a control on the fixture's form,
// show it, grab its picture and compare single pixels, calling Pump between a later change and the
// next grab. Expected text sizes come from Extent and not from fixed numbers, so they follow
// whatever font the machine supplies. The yellow of this font also serves as the marker by which
// caption pixels are found.
const TFont kArialBold{"Arial", -11, fsBold, clYellow};

// The extent of a text as the canvas measures it, on a canvas of the test's own.
TPoint Extent(const std::string& text, const TFont& font)
{
    TCanvas canvas;
    // The font has to be in place before measuring, as both extents depend on it.
    canvas.Font = font;
    return TPoint{canvas.TextWidth(text), canvas.TextHeight(text)};
}

} // namespace

TEST(LabelAutoSize, SizesToItsTextKeepingTheEdgeItIsAlignedTo)
{
    struct Case {
        const char* caption;
        TAlignment alignment;
        bool showAccel;
        const char* measured; // the text whose extent the label takes
    };
    // With accelerators on, the ampersand is a mark and takes no room, so "&Go" measures as "Go";
    // with them off it is ordinary text. An empty caption is sized as one space, which keeps the
    // label a line high.
    const Case cases[] = {
        {"Sample Rate:", taLeftJustify, true, "Sample Rate:"},
        {"Signal Phase (degrees):", taRightJustify, true, "Signal Phase (degrees):"},
        {"&Go", taLeftJustify, true, "Go"},
        {"&Go", taLeftJustify, false, "&Go"},
        {"", taLeftJustify, true, " "},
    };
    for (const Case& c : cases) {
        TLabel label(nullptr);
        // The size of a new label, before any caption or font has been set.
        EXPECT_EQ(label.Width(), 65);
        EXPECT_EQ(label.Height(), 17);
        EXPECT_TRUE(label.AutoSize());
        // The right edge is 62 + 131 = 193. A right-aligned label must keep that edge and move
        // Left when its width changes; the others keep Left at 62.
        label.SetBounds(62, 88, 131, 14);
        label.SetAlignment(c.alignment);
        label.SetShowAccelChar(c.showAccel);
        label.SetFont(kArialBold);
        label.SetCaption(c.caption);
        // The detour through a longer text must leave no trace: neither the size nor the kept edge
        // may drift over several changes.
        label.SetCaption(std::string(c.caption) + "x"); // two changes, the last one counts
        label.SetCaption(c.caption);
        const TPoint extent = Extent(c.measured, kArialBold);
        EXPECT_EQ(label.Width(), extent.X) << c.caption;
        EXPECT_EQ(label.Height(), extent.Y) << c.caption;
        if (c.alignment == taRightJustify)
            EXPECT_EQ(label.Left() + label.Width(), 62 + 131) << "keeps its right edge";
        else
            EXPECT_EQ(label.Left(), 62);
        EXPECT_EQ(label.Top(), 88);
    }
}

TEST(LabelAutoSize, OffKeepsTheBounds)
{
    TLabel label(nullptr);
    label.SetAutoSize(false);
    label.SetBounds(1, 2, 40, 13);
    label.SetCaption("a long caption that does not fit");
    // TRect holds edges, not sizes: 1 + 40 = 41 and 2 + 13 = 15.
    EXPECT_EQ(label.BoundsRect(), (TRect{1, 2, 41, 15}));
}

// The label draws its caption where its alignment says, and a change of alignment moves it:
// the ink of a right-aligned caption lies (width - text width) to the right of the
// left-aligned ink, a centred one half as far (rounded down).
TEST_F(FormFixture, LabelDrawsItsCaptionWhereItsAlignmentSays)
{
    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    // A label that fits its text has no spare width, and then no alignment could be told from
    // another.
    label->SetAutoSize(false);
    label->SetBounds(10, 10, 120, 20);
    label->SetColor(clNavy);
    label->SetFont(kArialBold);
    label->SetCaption("Input:");
    ShowAndActivate(*form);
    const int slack = label->Width() - Extent("Input:", kArialBold).X;
    // With a slack of 1 the centred shift would be 1 / 2 = 0, the same as left-aligned.
    ASSERT_GT(slack, 1);

    // The first and last column with ink (the font's yellow), or -1.
    const auto inkColumns = [&] {
        // Only pixels of exactly the font's colour count, so blended edges are ignored. Columns
        // are scanned from left to right: the first hit is kept and last is overwritten until the
        // final one.
        const QImage image = qtbridge::Grab(label);
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (PixelAt(image, x, y) == clYellow) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        return std::pair{first, last};
    };
    // Measured before any alignment is set, so the default left-aligned ink is the baseline for
    // each case.
    const auto [left, leftEnd] = inkColumns();
    ASSERT_GE(left, 0);
    // The sequence reaches the centre from both sides, and the shifts are measured from the
    // baseline, not from the previous case. With a slack of 85, right moves the ink by 85 and
    // centre by 42.
    const struct {
        TAlignment alignment;
        int shift;
    } cases[] = {{taRightJustify, slack}, {taCenter, slack / 2}, {taLeftJustify, 0}, {taCenter, slack / 2},
        {taRightJustify, slack}};
    for (const auto& c : cases) {
        label->SetAlignment(c.alignment);
        // Lets the paint caused by the new alignment run before the picture is taken.
        Pump();
        const auto [first, last] = inkColumns();
        EXPECT_EQ(first, left + c.shift) << "alignment " << int(c.alignment);
        EXPECT_EQ(last, leftEnd + c.shift) << "alignment " << int(c.alignment);
    }
}

TEST_F(FormFixture, LabelFillsWithItsColourUnlessTransparent)
{
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    // Without a bevel there are no edge colours to mix with the navy.
    panel->SetBevelOuter(TPanelBevel::bvNone);
    panel->SetColor(clNavy);
    panel->SetBounds(0, 0, 200, 100);
    // No colour is set on this label, so it takes the panel's.
    auto* filled = new TLabel(panel);
    filled->SetParent(panel);
    filled->SetAutoSize(false);
    filled->SetBounds(10, 10, 80, 20);
    filled->SetFont(kArialBold);
    filled->SetCaption("Input:");
    auto* clear = new TLabel(panel);
    clear->SetParent(panel);
    clear->SetAutoSize(false);
    clear->SetBounds(10, 40, 80, 20);
    clear->SetTransparent(true);
    // White differs from the panel on purpose: it would show up if a transparent label still
    // filled its background.
    clear->SetColor(clWhite);
    clear->SetFont(kArialBold);
    clear->SetCaption("Input:");
    ShowAndActivate(*form);

    const QImage a = qtbridge::Grab(filled);
    const QImage b = qtbridge::Grab(clear);
    EXPECT_EQ(filled->Color(), clNavy) << "the parent's colour";
    // (79, 19) is the bottom right pixel of an 80 by 20 label, away from the caption at the top
    // left.
    EXPECT_EQ(PixelAt(a, 79, 19), clNavy);
    EXPECT_EQ(PixelAt(b, 79, 19), clNavy) << "the panel shows through";
    clear->SetTransparent(false);
    Pump();
    EXPECT_EQ(PixelAt(qtbridge::Grab(clear), 79, 19), clWhite);

    // The caption is drawn in the font's colour, from the top left.
    int ink = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            ink += PixelAt(a, x, y) == clYellow;
    EXPECT_GT(ink, 10);
    // Both labels have the same caption, font and size, so filling the background or not must
    // leave the same number of text pixels. The picture b was taken while clear was still
    // transparent.
    EXPECT_EQ(ink, [&] {
        int same = 0;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x)
                same += PixelAt(b, x, y) == clYellow;
        return same;
    }());
}

TEST_F(FormFixture, PanelBevelsAndTheContentAreaInsideThem)
{
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBounds(10, 10, 40, 30);
    panel->SetColor(clYellow);
    panel->SetBevelInner(TPanelBevel::bvLowered);
    panel->SetBevelOuter(TPanelBevel::bvRaised);
    panel->SetBevelWidth(3);
    auto* content = new TPanel(panel);
    content->SetParent(panel);
    content->SetAlign(alClient);
    // Two bevels of 3 take 6 from each side of the 40 by 30 panel: 40 - 6 = 34 and 30 - 6 = 24.
    EXPECT_EQ(content->BoundsRect(), (TRect{6, 6, 34, 24}));
    // The child would cover the middle of the panel and draw its own bevel there, so it is hidden
    // before the grab.
    content->SetVisible(false);
    ShowAndActivate(*form);

    const TColor light = RGB(255, 255, 255);
    const TColor dark = RGB(128, 128, 128);
    struct Probe {
        int x, y;
        TColor color;
    };
    const QImage image = qtbridge::Grab(panel);
    // On the far sides the outer rings take columns 37 to 39 and rows 27 to 29, the inner ones
    // columns 34 to 36 and rows 24 to 26. So (33, 23) is the last content pixel and (34, 24)
    // already belongs to the bevel.
    const Probe probes[] = {
        // outer raised rings 0..2: light on top and left, dark on bottom and right, the
        // top-right and bottom-left corners dark
        {0, 0, light}, {38, 0, light}, {39, 0, dark}, {0, 28, light}, {0, 29, dark}, {39, 29, dark},
        {2, 2, light}, {37, 2, dark}, {2, 27, dark},
        // inner lowered rings 3..5: the reverse
        {3, 3, dark}, {35, 3, dark}, {36, 3, light}, {3, 26, light}, {36, 26, light}, {5, 5, dark},
        {34, 24, light}, {33, 23, clYellow},
        // content
        {6, 6, clYellow}, {20, 15, clYellow},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(PixelAt(image, p.x, p.y), p.color) << p.x << "," << p.y;
}

TEST(Alignment, ChildrenShareTheContentAreaByKindThenCreationOrder)
{
    TPanel parent(nullptr);
    parent.SetBevelOuter(TPanelBevel::bvNone);
    parent.SetBounds(0, 0, 200, 100);
    auto child = [&](TAlign align, int w, int h) {
        auto* c = new TPanel(&parent);
        // Alignment replaces the size along the shared edge, so only the height counts for top and
        // bottom and only the width for left and right. The 1s are placeholders.
        c->SetBounds(0, 0, w, h);
        c->SetAlign(align);
        c->SetParent(&parent);
        return c;
    };
    // Created first, yet it gets only what the other kinds leave over, which shows that kind comes
    // before creation order.
    TPanel* client = child(alClient, 1, 1);
    TPanel* top1 = child(alTop, 1, 10);
    TPanel* bottom = child(alBottom, 1, 5);
    TPanel* top2 = child(alTop, 1, 15);
    TPanel* hidden = child(alTop, 1, 50);
    // A hidden child gives up its space; otherwise its 50 rows would push the sides and the client
    // down.
    hidden->SetVisible(false);
    TPanel* left = child(alLeft, 20, 1);
    TPanel* right = child(alRight, 30, 1);
    // The tops stack to 10 + 15 = 25 and the bottom starts at 100 - 5 = 95. The sides fit between
    // those rows, and the client keeps columns 20 to 200 - 30 = 170.
    EXPECT_EQ(top1->BoundsRect(), (TRect{0, 0, 200, 10}));
    EXPECT_EQ(top2->BoundsRect(), (TRect{0, 10, 200, 25}));
    EXPECT_EQ(bottom->BoundsRect(), (TRect{0, 95, 200, 100}));
    EXPECT_EQ(left->BoundsRect(), (TRect{0, 25, 20, 95}));
    EXPECT_EQ(right->BoundsRect(), (TRect{170, 25, 200, 95}));
    EXPECT_EQ(client->BoundsRect(), (TRect{20, 25, 170, 95}));

    parent.SetBounds(0, 0, 300, 200);
    // A new parent size realigns at once: 300 - 30 = 270 and 200 - 5 = 195.
    EXPECT_EQ(client->BoundsRect(), (TRect{20, 25, 270, 195}));
    parent.SetBorderWidth(2);
    // The border narrows the content area by 2 on each side, so the first top panel spans 2 to 298
    // and keeps its height of 10.
    EXPECT_EQ(top1->BoundsRect(), (TRect{2, 2, 298, 12}));
}

TEST(Inheritance, FontAndColourFollowTheParentUntilSetOnTheControl)
{
    TPanel parent(nullptr);
    auto* follower = new TLabel(&parent);
    follower->SetParent(&parent);
    auto* own = new TLabel(&parent);
    own->SetParent(&parent);
    // Set before the parent changes, so the later font and colour of the parent have to pass this
    // label by.
    own->SetFont(TFont{"Courier New", -11, 0, clLime});
    own->SetColor(clGreen);
    parent.SetFont(kArialBold);
    parent.SetColor(clMaroon);
    EXPECT_EQ(follower->Font(), kArialBold);
    EXPECT_EQ(follower->Color(), clMaroon);
    EXPECT_EQ(own->Font().Name, "Courier New");
    EXPECT_EQ(own->Color(), clGreen);
    own->SetParentFont(true);
    // Following again takes the font the parent has now, although it was set while the label had
    // its own.
    EXPECT_EQ(own->Font(), kArialBold);
}

TEST_F(FormFixture, EditHoldsWhatIsTypedAndWhatIsSet)
{
    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetText("44.1e3");
    auto* line = qobject_cast<QLineEdit*>(W(edit));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("44.1e3"));
    std::vector<std::string> changes;
    // Attached after SetText, so the list holds only changes made by typing.
    edit->OnChange = [&](TObject*) { changes.push_back(edit->Text()); };
    ShowAndActivate(*form);
    // With everything selected, the first key replaces the old text in one step, so the first
    // change reported is "8" and not an empty text.
    line->selectAll();
    QTest::keyClicks(line, "8e3");
    EXPECT_EQ(edit->Text(), "8e3");
    EXPECT_EQ(changes, (std::vector<std::string>{"8", "8e", "8e3"})) << "typing over the selection replaces it";
}

TEST_F(FormFixture, ShapeKeepsAWidePenInsideItsRectangle)
{
    auto* shape = new TShape(form.get());
    shape->SetParent(form.get());
    shape->SetBounds(20, 20, 30, 20);
    shape->SetPen(TPen{clPurple, 2, psSolid});
    TBrush brush;
    brush.SetColor(clBlue);
    shape->SetBrush(brush);
    ShowAndActivate(*form);
    const QImage image = qtbridge::Grab(shape);
    // The outline runs half a pen inside the bounds, so the 2-pixel pen covers the two
    // outermost columns on either side and nothing outside.
    EXPECT_EQ(PixelAt(image, 0, 10), clPurple);
    // In a shape 30 wide the pen covers columns 0 and 1 on the left and 28 and 29 on the right,
    // leaving 2 to 27 to the brush. Row 10 is halfway down, clear of the top and bottom outline.
    EXPECT_EQ(PixelAt(image, 1, 10), clPurple);
    EXPECT_EQ(PixelAt(image, 2, 10), clBlue);
    EXPECT_EQ(PixelAt(image, 15, 10), clBlue);
    EXPECT_EQ(PixelAt(image, 27, 10), clBlue);
    EXPECT_EQ(PixelAt(image, 28, 10), clPurple);
    EXPECT_EQ(PixelAt(image, 29, 10), clPurple);
}
