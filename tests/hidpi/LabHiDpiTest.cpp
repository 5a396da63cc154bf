// The lab window on a 2x screen: its time view and spectrum are worked out at the screen's
// device pixels, their traces one device pixel thin, and the spectrum's labels are as
// large on the screen as at 1x and drawn at device resolution.

#include "../app/LabWindows.h"

#include "gfx/Canvas.h"
#include "model/LabSpectrum.h"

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
        ASSERT_TRUE(lab->Visible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(apptest::WindowOf(lab)));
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

Thickness Measure(const QImage& image, TColor color)
{
    Thickness t;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (!Is(image, x, y, color))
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

// The bounding boxes of the ink (pixels that are not black) in the region, split where
// `gap` whole rows (byRows) or columns of the region in a row are free of ink.
std::vector<Box> InkBoxes(const QImage& image, const Box& region, bool byRows, int gap)
{
    const auto ink = [&](int x, int y) { return apptest::At(image, x, y) != clBlack; };
    std::vector<Box> boxes;
    const int from = byRows ? region.Top : region.Left, to = byRows ? region.Bottom : region.Right;
    int empty = gap;
    for (int i = from; i <= to; ++i) {
        Box line{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        if (i < to) {
            const int x0 = byRows ? region.Left : i, x1 = byRows ? region.Right : i + 1;
            const int y0 = byRows ? i : region.Top, y1 = byRows ? i + 1 : region.Bottom;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    if (ink(x, y))
                        line = Box{std::min(line.Left, x), std::min(line.Top, y), std::max(line.Right, x + 1),
                            std::max(line.Bottom, y + 1)};
        }
        if (line.Left == INT32_MAX) {
            ++empty;
            continue;
        }
        if (empty >= gap)
            boxes.push_back(line);
        empty = 0;
        Box& b = boxes.back();
        b = Box{std::min(b.Left, line.Left), std::min(b.Top, line.Top), std::max(b.Right, line.Right),
            std::max(b.Bottom, line.Bottom)};
    }
    return boxes;
}

// The spectrum's labels, found from the picture: the level axis is the column with the most
// grey, the frequency axis the row with the most, and the ticks are the grey runs that leave
// them outward. The labels are the ink beyond the ticks: the levels on the left (one box
// each), the frequencies below (one box each, apart by more than a space is wide at the
// picture's scale), and the measured SNR above the top of the level axis.
struct Labels {
    std::vector<Box> Levels, Frequencies;
    Box Snr{};
};

Labels FindLabels(const QImage& image, int scale)
{
    std::vector<int> columns(std::size_t(image.width())), rows(std::size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Is(image, x, y, clGray)) {
                ++columns[std::size_t(x)];
                ++rows[std::size_t(y)];
            }
    const int axisX = int(std::max_element(columns.begin(), columns.end()) - columns.begin());
    const int axisY = int(std::max_element(rows.begin(), rows.end()) - rows.begin());
    int axisTop = 0;
    while (axisTop < axisY && !Is(image, axisX, axisTop, clGray))
        ++axisTop;
    int tickLeft = axisX, tickBottom = axisY;
    for (int y = axisTop; y < axisY; ++y)
        for (int x = axisX - 1; Is(image, x, y, clGray); --x)
            tickLeft = std::min(tickLeft, x);
    for (int x = axisX; x < image.width(); ++x)
        for (int y = axisY + 1; Is(image, x, y, clGray); ++y)
            tickBottom = std::max(tickBottom, y);

    Labels labels;
    labels.Levels = InkBoxes(image, Box{0, 0, tickLeft, axisY}, true, 3 * scale);
    labels.Frequencies = InkBoxes(image, Box{0, tickBottom + 1, image.width(), image.height()}, false, 6 * scale);
    const std::vector<Box> top = InkBoxes(image, Box{axisX + 1, 0, image.width(), axisTop}, true, 3 * scale);
    if (top.size() == 1)
        labels.Snr = top[0];
    return labels;
}

// Within two device pixels of the 1x box enlarged.
::testing::AssertionResult SameSize(const Box& at2x, const Box& at1x)
{
    const int d[] = {at2x.Left - kRatio * at1x.Left, at2x.Top - kRatio * at1x.Top, at2x.Right - kRatio * at1x.Right,
        at2x.Bottom - kRatio * at1x.Bottom};
    for (int v : d)
        if (std::abs(v) > 2)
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

// The time view, with the band-limited output over the input and its tiny error along the
// axis, and with the hold's staircase, which runs flat and steep in turn: each trace is one
// device pixel thin, where it runs flat and where it runs steep. (The hold's error is left
// out: its spikes, one column wide, are two columns wide at any resolution.)
TEST_F(LabHiDpiTest, TheTimeViewsTracesAreOneDevicePixelThin)
{
    const struct {
        TALed* Lamp;
        std::vector<TColor> Traces;
    } cases[] = {{lab->ALedSinc, {clLime, clFuchsia, clRed}}, {lab->ALedHold, {clLime, clFuchsia}}};
    for (const auto& c : cases) {
        apptest::ClickCentre(c.Lamp);
        const QImage view = apptest::Picture(lab->PaintBoxLab);
        ASSERT_EQ(view.size(), QSize(lab->PaintBoxLab->Width() * kRatio, lab->PaintBoxLab->Height() * kRatio));
        int flat = 0, steep = 0;
        for (TColor trace : c.Traces) {
            const Thickness t = Measure(view, trace);
            EXPECT_EQ(t.FlatThick, 0) << c.Lamp->Name() << ", colour " << trace << ": " << t.Flat << " flat";
            EXPECT_EQ(t.SteepThick, 0) << c.Lamp->Name() << ", colour " << trace << ": " << t.Steep << " steep";
            flat += t.Flat;
            steep += t.Steep;
        }
        EXPECT_GT(flat, 200) << c.Lamp->Name();
        EXPECT_GT(steep, 200) << c.Lamp->Name();
    }
}

// The spectrum up to 44 kHz through linear interpolation, whose response falls from flat at
// 0 Hz to steep by the null at the sample rate: the response and the tone's line are one
// device pixel thin; the labels stand where the 1x picture has them, enlarged, as large
// within two device pixels, and drawn at device resolution.
TEST_F(LabHiDpiTest, TheSpectrumsTracesAreThinAndItsLabelsTheirOneXSize)
{
    apptest::ClickCentre(lab->ALedLinear);
    Enter(lab->EditLimit, "44100");
    const QImage spectrum = apptest::Picture(lab->PaintBoxSpectrum);
    const int w = lab->PaintBoxSpectrum->Width(), h = lab->PaintBoxSpectrum->Height();
    ASSERT_EQ(spectrum.size(), QSize(w * kRatio, h * kRatio));
    const Thickness response = Measure(spectrum, clYellow), tone = Measure(spectrum, clLime);
    EXPECT_GT(response.Flat, 100);
    EXPECT_GT(response.Steep, 20);
    EXPECT_EQ(response.FlatThick, 0);
    EXPECT_EQ(response.SteepThick, 0);
    EXPECT_GT(tone.Steep, 20);
    EXPECT_EQ(tone.SteepThick, 0);

    QImage oneX(w, h, QImage::Format_RGB32);
    TCanvas canvas(&oneX);
    canvas.Font = lab->PaintBoxSpectrum->Font();
    PaintLabSpectrum(canvas, w, h, form->SignalParameters, lab->Settings);

    const Labels at2x = FindLabels(spectrum, kRatio), at1x = FindLabels(oneX, 1);
    ASSERT_GE(at1x.Levels.size(), 3u);
    ASSERT_GE(at1x.Frequencies.size(), 3u);
    ASSERT_EQ(at2x.Levels.size(), at1x.Levels.size());
    ASSERT_EQ(at2x.Frequencies.size(), at1x.Frequencies.size());
    for (std::size_t i = 0; i < at1x.Levels.size(); ++i)
        EXPECT_TRUE(SameSize(at2x.Levels[i], at1x.Levels[i])) << "level label " << i;
    for (std::size_t i = 0; i < at1x.Frequencies.size(); ++i)
        EXPECT_TRUE(SameSize(at2x.Frequencies[i], at1x.Frequencies[i])) << "frequency label " << i;
    ASSERT_GT(at1x.Snr.Right, at1x.Snr.Left);
    EXPECT_TRUE(SameSize(at2x.Snr, at1x.Snr)) << "the measured SNR";
    EXPECT_GT(UnevenBlocks(spectrum, at2x.Snr), 40) << "the text is drawn at device resolution";
}

} // namespace
