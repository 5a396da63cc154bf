// The lab window on a 2x screen: its time view and spectrum are worked out at the screen's
// device pixels, their traces one device pixel thin, and the spectrum's labels are as
// large on the screen as at 1x and drawn at device resolution.

#include "../app/LabWindows.h"

#include "gfx/Canvas.h"
#include "model/LabSpectrum.h"
#include "model/LabView.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kRatio = 2;

class LabHiDpiTest : public apptest::LabWindows {
protected:
    void SetUp() override
    {
        LabWindows::SetUp();
        apptest::Key(form->EditSampleRate, Qt::Key_F2);
        ASSERT_TRUE(lab->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(lab));
        lab->resize(LabWindow::kDefaultWidth, LabWindow::kDefaultHeight);
        apptest::Settle();
    }
};

bool Is(const QImage& image, int x, int y, TColor color)
{
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() && apptest::At(image, x, y) == color;
}

// How a trace of one colour lies: the pixels inside a horizontal run (a pixel of the colour
// on their left and on their right), where the trace runs flat, and those inside a
// vertical run, where it runs steep; and how many of each have the colour beside them
// across the run, which a line one pixel thin never has.
struct Thickness {
    int Flat = 0, FlatThick = 0, Steep = 0, SteepThick = 0;
};

// The legend's swatches (given in the window's pixels) are left out: they are bars.
Thickness Measure(const QImage& image, TColor color, const std::vector<LabLegendEntry>& legend = {})
{
    Thickness t;
    const auto inLegend = [&](int x, int y) {
        for (const LabLegendEntry& e : legend)
            if (x >= e.Rect.Left * kRatio && x < e.Rect.Right * kRatio && y >= e.Rect.Top * kRatio
                && y < e.Rect.Bottom * kRatio)
                return true;
        return false;
    };
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (!Is(image, x, y, color) || inLegend(x, y))
                continue;
            if (Is(image, x - 1, y, color) && Is(image, x + 1, y, color)) {
                ++t.Flat;
                t.FlatThick += Is(image, x, y - 1, color) || Is(image, x, y + 1, color);
            }
            if (Is(image, x, y - 1, color) && Is(image, x, y + 1, color)) {
                ++t.Steep;
                t.SteepThick += Is(image, x - 1, y, color) || Is(image, x + 1, y, color);
            }
        }
    return t;
}

struct Box {
    int Left, Top, Right, Bottom; // half-open
};

// The bounding box of the ink (pixels that are not black) in the region.
Box InkBox(const QImage& image, const Box& region)
{
    Box b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int y = std::max(region.Top, 0); y < std::min(region.Bottom, image.height()); ++y)
        for (int x = std::max(region.Left, 0); x < std::min(region.Right, image.width()); ++x)
            if (apptest::At(image, x, y) != clBlack)
                b = Box{std::min(b.Left, x), std::min(b.Top, y), std::max(b.Right, x + 1), std::max(b.Bottom, y + 1)};
    return b;
}

// The region of a label, a pixel of room around it, at the given scale.
Box Around(const TRect& r, int scale)
{
    return Box{(r.Left - 1) * scale, (r.Top - 1) * scale, (r.Right + 1) * scale, (r.Bottom + 1) * scale};
}

// Within two device pixels of the 1x box enlarged, the far end of a text within three and
// 2 % of its width (the enlarged font's glyphs are hinted to whole device pixels).
::testing::AssertionResult SameSize(const Box& at2x, const Box& at1x)
{
    const int d[] = {at2x.Left - kRatio * at1x.Left, at2x.Top - kRatio * at1x.Top, at2x.Right - kRatio * at1x.Right,
        at2x.Bottom - kRatio * at1x.Bottom};
    const int slack[] = {2, 2, 3 + kRatio * (at1x.Right - at1x.Left) / 50, 2};
    for (int i = 0; i < 4; ++i)
        if (std::abs(d[i]) > slack[i])
            return ::testing::AssertionFailure() << "2x box (" << at2x.Left << ", " << at2x.Top << ", " << at2x.Right
                                                 << ", " << at2x.Bottom << ") against the 1x box (" << at1x.Left
                                                 << ", " << at1x.Top << ", " << at1x.Right << ", " << at1x.Bottom
                                                 << ") enlarged";
    return ::testing::AssertionSuccess();
}

// How many 2 x 2 blocks of the region are not of one colour.
int UnevenBlocks(const QImage& image, const Box& region)
{
    int n = 0;
    for (int y = region.Top & ~1; y + 1 < region.Bottom; y += 2)
        for (int x = region.Left & ~1; x + 1 < region.Right; x += 2) {
            const QRgb p = image.pixel(x, y);
            n += p != image.pixel(x + 1, y) || p != image.pixel(x, y + 1) || p != image.pixel(x + 1, y + 1);
        }
    return n;
}

// The labels outside the plot (the axes' numbers, the legend, the texts along the top),
// found from the 1x paint's report: each one's ink at 2x is the 1x ink enlarged, and the
// longest is drawn at device resolution. How many were compared.
int CompareLabels(const QImage& at2xPicture, const QImage& oneX, const LabViewReport& report)
{
    const TRect plot = report.Plot;
    int compared = 0;
    const LabLabel* longest = nullptr;
    for (const LabLabel& l : report.Labels) {
        const bool inPlot = l.Rect.Left < plot.Right && plot.Left < l.Rect.Right && l.Rect.Top < plot.Bottom
            && plot.Top < l.Rect.Bottom;
        if (inPlot)
            continue;
        const Box at1x = InkBox(oneX, Around(l.Rect, 1)), at2x = InkBox(at2xPicture, Around(l.Rect, kRatio));
        EXPECT_GT(at1x.Right, at1x.Left) << l.Text;
        EXPECT_TRUE(SameSize(at2x, at1x)) << l.Text;
        ++compared;
        if (!longest || l.Text.size() > longest->Text.size())
            longest = &l;
    }
    if (longest) {
        EXPECT_GT(UnevenBlocks(at2xPicture, InkBox(at2xPicture, Around(longest->Rect, kRatio))), 40)
            << longest->Text << ": the text is drawn at device resolution";
    }
    return compared;
}

// The time view, with the band-limited output over the input and its tiny error along the
// axis, and with the hold's staircase, which runs flat and steep in turn: each trace is one
// device pixel thin, where it runs flat and where it runs steep. (The hold's error is left
// out: its spikes, one column wide, are two columns wide at any resolution.)
TEST_F(LabHiDpiTest, TheTimeViewsTracesAreOneDevicePixelThin)
{
    const struct {
        dsp::ReconstructionKind Kind;
        const char* Name;
        std::vector<TColor> Traces;
    } cases[] = {{dsp::ReconstructionKind::Sinc, "sinc", {kLabInputColor, kLabOutputColor, kLabErrorColor}},
        {dsp::ReconstructionKind::ZeroOrderHold, "hold", {kLabInputColor, kLabOutputColor}}};
    for (const auto& c : cases) {
        Change([&](LabSettings& s) { s.Reconstruction = c.Kind; });
        const QImage view = Shot(lab->TimeView());
        const int w = lab->TimeView()->width(), h = lab->TimeView()->height();
        ASSERT_EQ(view.size(), QSize(w * kRatio, h * kRatio));
        QImage oneX(w, h, QImage::Format_RGB32);
        TCanvas canvas(&oneX);
        LabViewReport report;
        PaintLabView(canvas, w, h, form->SignalParameters, lab->State().Settings, 1, &report);
        int flat = 0, steep = 0;
        for (TColor trace : c.Traces) {
            const Thickness t = Measure(view, trace, report.Legend);
            EXPECT_EQ(t.FlatThick, 0) << c.Name << ", colour " << trace << ": " << t.Flat << " flat";
            EXPECT_EQ(t.SteepThick, 0) << c.Name << ", colour " << trace << ": " << t.Steep << " steep";
            flat += t.Flat;
            steep += t.Steep;
        }
        EXPECT_GT(flat, 200) << c.Name;
        EXPECT_GT(CompareLabels(view, oneX, report), 10) << c.Name;
        EXPECT_GT(steep, 200) << c.Name;
    }
}

// The spectrum up to 44 kHz through linear interpolation, whose response falls from flat at
// 0 Hz to steep by the null at the sample rate: the response and the tone's line are one
// device pixel thin; the labels stand where the 1x picture has them, enlarged, as large
// within two device pixels, and drawn at device resolution.
TEST_F(LabHiDpiTest, TheSpectrumsTracesAreThinAndItsLabelsTheirOneXSize)
{
    Change([](LabSettings& s) { s.Reconstruction = dsp::ReconstructionKind::Linear; });
    EnterLab(Find<QLineEdit>("EditLimit"), "44100");
    const QImage spectrum = Shot(lab->SpectrumView());
    const int w = lab->SpectrumView()->width(), h = lab->SpectrumView()->height();
    ASSERT_EQ(spectrum.size(), QSize(w * kRatio, h * kRatio));
    QImage oneX(w, h, QImage::Format_RGB32);
    TCanvas canvas(&oneX);
    LabViewReport report;
    PaintLabSpectrum(canvas, w, h, form->SignalParameters, lab->State().Settings, 1, &report);

    const Thickness response = Measure(spectrum, kLabResponseColor, report.Legend);
    const Thickness tone = Measure(spectrum, kLabInputColor, report.Legend);
    EXPECT_GT(response.Flat, 100);
    EXPECT_GT(response.Steep, 20);
    EXPECT_EQ(response.FlatThick, 0);
    EXPECT_EQ(response.SteepThick, 0);
    EXPECT_GT(tone.Steep, 20);
    EXPECT_EQ(tone.SteepThick, 0);

    EXPECT_GT(CompareLabels(spectrum, oneX, report), 10);
}

} // namespace
