// Figures of the views in PNG, SVG and PDF: the vector files read back by rsvg-convert and
// pdftoppm coincide with the PNG trace by trace, their labels are text where the views put
// them, a dense span stays light, and the light theme is the dark picture in colours that
// print, read and are told apart.
#include "model/FigureExport.h"
#include "model/LabLabels.h"
#include "model/LabSpectrum.h"
#include "model/LabView.h"
#include "model/Theme.h"
#include "gfx/Canvas.h"
#include "gfx/Figure.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/FigureReadBack.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

// A test tone of frequency f sampled at fs, with input and bars shown, and output and difference
// hidden until a test turns them on. The sixth value follows from the others, so f must not be
// zero: it is the number of sample periods in the given cycles. Ten cycles of 8 kHz at 44.1 kHz
// make 10 * 44100 / 8000 = 55.125.
SignalParameters Tone(double fs, double f, double bits, double cycles = 10.0)
{
    return SignalParameters{fs, f, 1.0, 0.0, cycles, cycles * fs / f, bits, 1.0, true, true, false, false};
}

// The mask drops the top byte. Callers mask image pixels in the same way, since Format_RGB32 keeps
// 0xFF there and an unmasked comparison would not match.
std::uint32_t Rgb(TColor c) { return ColorToPixel(c) & 0xFFFFFFu; }

// Reads a PNG figure back into pixels. Only Problem is checked here and not Fault, because the
// fault test also decodes pictures whose paint was cut short. The conversion to RGB32 matters to
// the tests that compare whole images, as QImage's equality also looks at the format and the
// painted images are RGB32.
QImage Decoded(const FigureBytes& figure)
{
    EXPECT_EQ(figure.Problem, "");
    return QImage::fromData(reinterpret_cast<const uchar*>(figure.Bytes.data()), int(figure.Bytes.size()), "PNG")
        .convertToFormat(QImage::Format_RGB32);
}

// A view with one trace alone, and that trace's colour.
struct OneTrace {
    std::string Name;
    FigureRequest Request;
    // The trace's colour and the ground it lies on must come from the palette of the request's own
    // theme, since the comparison finds the trace by them.
    TColor Color;
    TColor Ground;
};

// Builds 13 requests for a theme: four of the main viewport, four of the time view and five of the
// spectrum. The main viewport picks its trace by a flag in the parameters, the lab views by a
// single bit in the settings' trace mask.
std::vector<OneTrace> EachTraceAlone(FigureTheme theme)
{
    std::vector<OneTrace> cases;
    const ViewportPalette& main = ViewportPaletteOf(theme);
    const LabPalette& lab = LabPaletteOf(theme);
    FigureRequest base;
    base.Width = 480;
    base.Height = 200;
    base.Settings.Theme = theme;

    // The main viewport: 8 kHz at 44.1 kHz, 4 bits so that the bars step.
    const std::pair<bool SignalParameters::*, TColor> switches[] = {{&SignalParameters::ShowInput, main.Input},
        {&SignalParameters::ShowDigital, main.Bars}, {&SignalParameters::ShowOutput, main.Output},
        {&SignalParameters::ShowDifference, main.Error}};
    // Each entry points to a member of SignalParameters, so one loop body can switch on a
    // different flag each time.
    for (const auto& [show, color] : switches) {
        FigureRequest r = base;
        r.View = FigureView::Main;
        r.Params = Tone(44100.0, 8000.0, 4.0);
        // Tone leaves these two flags on and the other two off. Clearing them first leaves the
        // flag set on the next line as the only one.
        r.Params.ShowInput = r.Params.ShowDigital = false;
        r.Params.*show = true;
        // The name takes the size before the push, so these cases are called "main 0" to "main 3".
        cases.push_back({"main " + std::to_string(cases.size()), r, color, main.Ground});
    }
    // The time view rebuilt by straight lines, whose error is large enough to see.
    for (const LabTrace trace : {LabTrace::Input, LabTrace::Samples, LabTrace::Output, LabTrace::Error}) {
        FigureRequest r = base;
        r.View = FigureView::Lab;
        // Four cycles here span 4 * 44100 / 8000 = 22.05 sample periods.
        r.Params = Tone(44100.0, 8000.0, 16.0, 4.0);
        r.Settings.Reconstruction = dsp::ReconstructionKind::Linear;
        r.Settings.Traces = LabTraceBit(trace);
        cases.push_back({"lab " + std::to_string(unsigned(trace)), r, LabTraceColor(trace, lab), lab.Ground});
    }
    // The spectrum of a 30 kHz tone held, at 8 bits so that the floor shows.
    for (const LabTrace trace :
        {LabTrace::Samples, LabTrace::Input, LabTrace::Response, LabTrace::Output, LabTrace::Floor}) {
        FigureRequest r = base;
        r.View = FigureView::Spectrum;
        // 30 kHz lies above half the sample rate, 22.05 kHz, so the sampled tone has an alias at
        // 44.1 - 30 = 14.1 kHz.
        r.Params = Tone(44100.0, 30000.0, 8.0);
        r.Settings.Reconstruction = dsp::ReconstructionKind::ZeroOrderHold;
        r.Settings.Traces = LabTraceBit(trace);
        cases.push_back({"spectrum " + std::to_string(unsigned(trace)), r, LabTraceColor(trace, lab), lab.Ground});
    }
    return cases;
}

// The texts of an SVG: each one's text, x and baseline.
struct SvgText {
    std::string Text;
    double X, Y;
};
std::vector<SvgText> TextsOf(const std::string& svg)
{
    std::vector<SvgText> texts;
    // Expects y directly after x in the tag, and text without nested elements: a label split into
    // inner tags would not be found.
    const std::regex element(R"re(<text[^>]* x="([-0-9.]+)" y="([-0-9.]+)"[^>]*>([^<]*)</text>)re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it) {
        std::string text = (*it)[3];
        // The ampersand must come last. A label that reads "&lt;" is written "&amp;lt;"; decoding
        // "&amp;" first would leave "&lt;" for a later round to turn into "<".
        for (const auto& [entity, c] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"},
                 {"&amp;", "&"}})
            for (std::size_t at; (at = text.find(entity)) != std::string::npos;)
                text.replace(at, std::string(entity).size(), c);
        texts.push_back({text, std::stod((*it)[1]), std::stod((*it)[2])});
    }
    return texts;
}

// Runs of blanks as one space, so that a reader's layout of the words does not matter.
std::string Words(const std::string& text)
{
    std::string out;
    // Blanks at the start are dropped, while a run at the end leaves one space: " a  b " becomes
    // "a b ". The cast is needed because isspace is undefined for negative values, which the bytes
    // of non-ASCII text can have where char is signed.
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    return out;
}

// WCAG's relative luminance and contrast ratio, from the colour's sRGB channels.
double Luminance(TColor c)
{
    // Undoes the sRGB transfer curve, as the weights below hold for linear light only. The curve
    // is straight near black and a power above that.
    const auto lin = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * lin(GetRValue(c)) + 0.7152 * lin(GetGValue(c)) + 0.0722 * lin(GetBValue(c));
}
double Contrast(TColor a, TColor b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour as a viewer with a colour deficiency sees it (Machado, Oliveira and Fernandes,
// 2009, at full severity), in CIELAB.
std::array<double, 3> SeenLab(TColor c, const double (*m)[3])
{
    const auto lin = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    // The matrix is applied to linear light, so the channels are linearised before it. A null m
    // stands for normal vision and leaves them as they are.
    const double rgb[3] = {lin(GetRValue(c)), lin(GetGValue(c)), lin(GetBValue(c))};
    double s[3];
    for (int i = 0; i < 3; ++i)
        s[i] = m ? std::clamp(m[i][0] * rgb[0] + m[i][1] * rgb[1] + m[i][2] * rgb[2], 0.0, 1.0) : rgb[i];
    // X and Z are divided by those of the white point, so that white comes out near 1 on each axis
    // and greys get a and b close to 0. The channels were clamped to 0..1 before this because the
    // matrices have negative entries and entries above 1: pure blue, for one, gives a red of
    // -0.204868 under kProtan.
    const double X = (0.4124 * s[0] + 0.3576 * s[1] + 0.1805 * s[2]) / 0.95047;
    const double Y = 0.2126 * s[0] + 0.7152 * s[1] + 0.0722 * s[2];
    const double Z = (0.0193 * s[0] + 0.1192 * s[1] + 0.9505 * s[2]) / 1.08883;
    // The straight piece replaces the cube root near zero, where that is too steep. At 0 it gives
    // 16 / 116, which makes the lightness of black exactly 116 * 16 / 116 - 16 = 0.
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    return {116.0 * f(Y) - 16.0, 500.0 * (f(X) - f(Y)), 200.0 * (f(Y) - f(Z))};
}

} // namespace

TEST(FigureExport, EachTraceOfEachViewInSvgAndPdfCoincidesWithThePng)
{
    QTemporaryDir dir;
    std::vector<OneTrace> cases = EachTraceAlone(FigureTheme::Dark);
    // The light theme adds only its four time view cases to the 13 dark ones, so 17 figures are
    // rendered through both vector formats.
    for (OneTrace& c : EachTraceAlone(FigureTheme::Light))
        if (c.Request.View == FigureView::Lab)
            cases.push_back(c);
    for (const OneTrace& c : cases) {
        SCOPED_TRACE(c.Name + (c.Request.Settings.Theme == FigureTheme::Light ? " light" : " dark"));
        const int w = c.Request.Width, h = c.Request.Height;
        const QImage png = Decoded(MakeFigure(c.Request, FigureFormat::Png));
        const FigureBytes svg = MakeFigure(c.Request, FigureFormat::Svg);
        const FigureBytes pdf = MakeFigure(c.Request, FigureFormat::Pdf);
        // The joined text is empty only if neither format reported a fault.
        EXPECT_EQ(svg.Fault + pdf.Fault, "");
        // Both files are rendered at the request's own width and height, so that their pixels can
        // be set against the PNG's one to one.
        for (const auto& [format, rendered] : {std::pair{"svg", RenderSvg(WriteBytes(dir, "f.svg", svg.Bytes), w, h)},
                 std::pair{"pdf", RenderPdf(WriteBytes(dir, "f.pdf", pdf.Bytes), w, h)}}) {
            SCOPED_TRACE(format);
            const TraceComparison t = CompareTrace(png, rendered, Rgb(c.Color), Rgb(c.Ground));
            // Without this, a trace that the PNG does not show at all would pass, having nothing
            // to miss.
            EXPECT_GT(t.InPng, 20);
            EXPECT_EQ(t.MissingInVector, 0) << t.First;
            EXPECT_EQ(t.StrayInVector, 0) << t.First;
        }
    }
}

TEST(FigureExport, EveryLabelIsTextWhereTheViewPutIt)
{
    QTemporaryDir dir;
    FigureRequest r;
    r.View = FigureView::LabBoth;
    r.Width = 640;
    r.Height = 480;
    r.Params = Tone(44100.0, 30000.0, 8.0);
    // Gives the label "error x1000" that is looked for below.
    r.Settings.ErrorZoom = 1000.0;
    // The labels as the views report them, the spectrum's below the time view.
    LabViewReport time, spectrum;
    {
        // The pixels of this image are not used. The views are painted only to fill the two
        // reports, with the same split as the figure: the time view gets Height / 2 and the
        // spectrum the rest.
        QImage scratch(r.Width, r.Height, QImage::Format_RGB32);
        TCanvas canvas(&scratch);
        PaintLabView(canvas, r.Width, r.Height / 2, r.Params, r.Settings, 1, &time);
        PaintLabSpectrum(canvas, r.Width, r.Height - r.Height / 2, r.Params, r.Settings, 1, &spectrum);
    }
    std::vector<LabLabel> labels = time.Labels;
    for (LabLabel l : spectrum.Labels) {
        // The spectrum was painted on a canvas starting at 0, so its rectangles move down by 240
        // to where the figure has them.
        OffsetRect(l.Rect, 0, r.Height / 2);
        labels.push_back(l);
    }
    // The loop over the labels would prove nothing on an empty list, so the test ends here if the
    // views report too few.
    ASSERT_GT(labels.size(), 20u);

    const std::vector<SvgText> texts = TextsOf(MakeFigure(r, FigureFormat::Svg).Bytes);
    const std::string pdfText = Words(PdfText(WriteBytes(dir, "f.pdf", MakeFigure(r, FigureFormat::Pdf).Bytes)));
    // Confirms that the reports hold the labels this tone must give, before they serve as the
    // reference. The alias is 44.1 - 30 = 14.1 kHz, and the theoretical ratio for 8 bits is 6.02 *
    // 8 + 1.76 = 49.9 dB.
    for (const std::string expected : {"error x1000", "alias 14.1 kHz", "1 FS", "theory 49.9 dB"})
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const LabLabel& l) { return l.Text == expected; }))
            << expected;
    for (const LabLabel& l : labels) {
        SCOPED_TRACE(l.Text);
        // In the SVG: from the label's left edge, on a baseline inside its rectangle.
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const SvgText& t) {
            // An SVG text's y is its baseline, not its top, so it has to fall below the
            // rectangle's top and no lower than its bottom. The left edge has one pixel of
            // tolerance.
            return t.Text == l.Text && t.X >= l.Rect.Left - 1 && t.X < l.Rect.Right && t.Y > l.Rect.Top
                && t.Y <= l.Rect.Bottom;
        }));
        // In the PDF only the presence of the words is checked, not their place. Both sides go
        // through Words, so line breaks and spacing chosen by the reader do not count.
        EXPECT_NE(pdfText.find(Words(l.Text)), std::string::npos) << pdfText;
    }
}

TEST(FigureExport, ADenseSpanStaysLight)
{
    // Ten million periods: every pixel column merges thousands of samples.
    for (const FigureView view : {FigureView::Main, FigureView::Lab, FigureView::LabBoth}) {
        FigureRequest r;
        r.View = view;
        // This spans 1e7 * 44100 / 8000 = 55,125,000 sample periods. A file that wrote each of
        // them out could not stay under the limit below.
        r.Params = Tone(44100.0, 8000.0, 16.0, 1e7);
        r.Params.ShowOutput = r.Params.ShowDifference = true;
        if (view == FigureView::LabBoth)
            r.Height = 360;
        const FigureBytes svg = MakeFigure(r, FigureFormat::Svg);
        EXPECT_EQ(svg.Fault, "");
        std::cout << "SVG of view " << int(view) << " at 1e7 periods: " << svg.Bytes.size() << " bytes\n";
        // The limit is 2 * 2^20 = 2,097,152 bytes.
        EXPECT_LT(svg.Bytes.size(), 2u << 20);
    }
}

TEST(FigureExport, BothLabViewsAreTheTimeViewAboveTheSpectrum)
{
    FigureRequest r;
    r.View = FigureView::LabBoth;
    r.Width = 400;
    // An odd height shows where the spare row goes: 301 / 2 is 150 for the time view, which leaves
    // 151 for the spectrum.
    r.Height = 301;
    r.Params = Tone(48000.0, 997.0, 8.0);
    const QImage both = Decoded(MakeFigure(r, FigureFormat::Png));
    QImage time(400, 150, QImage::Format_RGB32), spectrum(400, 151, QImage::Format_RGB32);
    TCanvas a(&time), b(&spectrum);
    PaintLabView(a, 400, 150, r.Params, r.Settings);
    PaintLabSpectrum(b, 400, 151, r.Params, r.Settings);
    EXPECT_EQ(both.copy(0, 0, 400, 150), time);
    EXPECT_EQ(both.copy(0, 150, 400, 151), spectrum);

    // A height given for the time view takes the place of the even split. Only the upper part is
    // compared here.
    r.TimeViewHeight = 100;
    const QImage split = Decoded(MakeFigure(r, FigureFormat::Png));
    QImage shorter(400, 100, QImage::Format_RGB32);
    TCanvas c(&shorter);
    PaintLabView(c, 400, 100, r.Params, r.Settings);
    EXPECT_EQ(split.copy(0, 0, 400, 100), shorter);
}

TEST(FigureExport, EveryViewIsDescribedWholeAndWrittenWholeToItsFile)
{
    QTemporaryDir dir;
    for (const FigureViewRow& row : kFigureViewRows) {
        SCOPED_TRACE(std::string(row.Key));
        FigureRequest r;
        r.View = row.Kind;
        r.Height = 360;
        r.Params = Tone(44100.0, 30000.0, 8.0);
        r.Params.ShowOutput = r.Params.ShowDifference = true;
        // Nothing that the views draw is left out of the vector files.
        TFigure figure(r.Width, r.Height, clBtnFace);
        // The same request is recorded directly as a reference for the file written below. Size
        // and ground colour have to be those that WriteFigure uses, or the texts would differ.
        PaintFigure(figure.Canvas(), r);
        EXPECT_EQ(figure.Recording().Missing(), "");
        EXPECT_GT(figure.Recording().Groups().size(), 2u); // more than the grounds

        const std::string path = dir.filePath("figure.svg").toStdString();
        const FigureWriteResult written = WriteFigure(path, r, FigureFormat::Svg);
        EXPECT_TRUE(written.Written) << written.Written.Reason;
        EXPECT_EQ(written.Fault, "");
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Byte equality shows that the file is complete, and it also requires that two runs of the
        // same request write the same SVG.
        EXPECT_EQ(f.readAll().toStdString(), figure.Svg());
    }
    // A missing folder has to come back as a failed result with the system's own reason, not as an
    // exception.
    const FigureWriteResult nowhere = WriteFigure(dir.filePath("no/such/folder/f.pdf").toStdString(), FigureRequest{},
        FigureFormat::Pdf);
    EXPECT_FALSE(nowhere.Written);
    EXPECT_EQ(nowhere.Written.Reason, std::strerror(ENOENT));
}

TEST(FigureExport, TheFormatIsNamedByItsKeyOrTheFilesExtension)
{
    // Only the last extension counts, in either case, and it needs both a dot and a name before
    // it: "notes.svg.txt", "svg" and ".pdf" all name no format.
    const std::pair<const char*, std::optional<FigureFormat>> names[] = {{"figure.svg", FigureFormat::Svg},
        {"FIGURE.PDF", FigureFormat::Pdf}, {"a.b.png", FigureFormat::Png}, {"notes.svg.txt", std::nullopt},
        {"svg", std::nullopt}, {".pdf", std::nullopt}, {"figure", std::nullopt}};
    for (const auto& [name, format] : names)
        EXPECT_EQ(FigureFormatOfFileName(name), format) << name;
    for (const FigureFormatRow& row : kFigureFormatRows)
        EXPECT_EQ(FigureFormatNamed(row.Key), row.Kind);
    // Keys are matched exactly, unlike the extensions above.
    EXPECT_EQ(FigureFormatNamed("SVG"), std::nullopt);
}

TEST(FigureExport, AFaultKeepsWhatWasDrawnInEveryFormat)
{
    FigureRequest r;
    r.Params = Tone(44100.0, 8000.0, 16.0);
    // Set after Tone has run, so that the count of sample periods stays at 55.125 and the zero
    // rate alone makes the paint fail.
    r.Params.SampleRate = 0.0;
    for (const FigureView view : {FigureView::Main, FigureView::Lab}) {
        r.View = view;
        for (const FigureFormat format : {FigureFormat::Png, FigureFormat::Svg, FigureFormat::Pdf}) {
            const FigureBytes f = MakeFigure(r, format);
            // Fault and Problem are separate outcomes. A fault raised while painting is reported
            // in Fault and still leaves a figure with bytes; Problem tells that no figure could be
            // made, as with the zero width below.
            EXPECT_EQ(f.Fault, "Floating point division by zero");
            EXPECT_EQ(f.Problem, "");
            EXPECT_FALSE(f.Bytes.empty());
        }
        // Nothing but the window's face where the paint had drawn nothing yet.
        const QImage png = Decoded(MakeFigure(r, FigureFormat::Png));
        EXPECT_EQ(png.pixel(0, 0) & 0xFFFFFFu, Rgb(clBtnFace));
    }
    r.Width = 0;
    EXPECT_EQ(MakeFigure(r, FigureFormat::Svg).Problem, "not enough memory for a 0 x 180 picture");
}

TEST(Theme, TheLightPictureIsTheDarkOneInItsOwnColours)
{
    // Counts the pixels where only one of the two pictures has the role's colour. Testing both
    // directions matters: if two roles shared a colour in the light theme alone, the light picture
    // would have extra pixels of it. The check on count rejects a colour that the dark picture
    // never shows, which would otherwise match trivially.
    const auto sameSets = [](const QImage& dark, const QImage& light, TColor d, TColor l) {
        int differ = 0, count = 0;
        for (int y = 0; y < dark.height(); ++y)
            for (int x = 0; x < dark.width(); ++x) {
                const bool a = (dark.pixel(x, y) & 0xFFFFFFu) == Rgb(d);
                count += a;
                differ += a != ((light.pixel(x, y) & 0xFFFFFFu) == Rgb(l));
            }
        EXPECT_GT(count, 0);
        return differ;
    };
    const LabPalette& dl = LabPaletteOf(FigureTheme::Dark);
    const LabPalette& ll = LabPaletteOf(FigureTheme::Light);
    const ViewportPalette& dv = ViewportPaletteOf(FigureTheme::Dark);
    const ViewportPalette& lv = ViewportPaletteOf(FigureTheme::Light);
    struct Case {
        FigureView View;
        // Pairs of one role's colour, the dark theme's first and the light theme's second.
        std::vector<std::pair<TColor, TColor>> Colors;
    };
    const Case cases[] = {
        {FigureView::Main, {{dv.Ground, lv.Ground}, {dv.Bars, lv.Bars}, {dv.Input, lv.Input}, {dv.Output, lv.Output},
                               {dv.Error, lv.Error}}},
        {FigureView::Lab, {{dl.Ground, ll.Ground}, {dl.Input, ll.Input}, {dl.Samples, ll.Samples},
                              {dl.Output, ll.Output}, {dl.Error, ll.Error}}},
        {FigureView::Spectrum, {{dl.Ground, ll.Ground}, {dl.Samples, ll.Samples}, {dl.Input, ll.Input},
                                   {dl.Response, ll.Response}, {dl.Output, ll.Output}, {dl.Floor, ll.Floor}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.View));
        FigureRequest r;
        r.View = c.View;
        r.Width = 500;
        r.Height = 240;
        r.Params = Tone(44100.0, 30000.0, 8.0, 4.0);
        r.Params.ShowOutput = r.Params.ShowDifference = true;
        r.Settings.Reconstruction = dsp::ReconstructionKind::ZeroOrderHold;
        r.Settings.ErrorZoom = 10.0;
        const QImage dark = Decoded(MakeFigure(r, FigureFormat::Png));
        // Nothing but the theme changes between the two pictures, so any difference in the pixel
        // sets comes from the theme.
        r.Settings.Theme = FigureTheme::Light;
        const QImage light = Decoded(MakeFigure(r, FigureFormat::Png));
        for (const auto& [d, l] : c.Colors)
            EXPECT_EQ(sameSets(dark, light, d, l), 0) << std::hex << d << " as " << l;
    }
}

TEST(Theme, TextsReadAndTracesStandOutAndAreToldApartInEveryTheme)
{
    // Machado, Oliveira and Fernandes's matrices for protanopia, deuteranopia and tritanopia.
    static constexpr double kProtan[3][3] = {
        {0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}};
    // The rows of these matrices each add up to 1, within rounding, so greys and white stay as
    // they are and only hues shift.
    static constexpr double kDeutan[3][3] = {
        {0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}};
    static constexpr double kTritan[3][3] = {
        {1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}};
    for (const FigureThemeRow& row : kFigureThemeRows) {
        SCOPED_TRACE(std::string(row.Key));
        const LabPalette& p = LabPaletteOf(row.Kind);
        // 4.5 is WCAG's minimum for normal text at level AA; the traces below need 3, its minimum
        // for graphical objects.
        for (const TColor text : {p.Text, p.Figure, p.Hidden})
            EXPECT_GE(Contrast(text, p.Ground), 4.5) << std::hex << text;
        const std::vector<TColor> timeView{p.Input, p.Samples, p.Output, p.Error};
        const std::vector<TColor> spectrum{p.Samples, p.Input, p.Response, p.Output, p.Floor};
        for (const TColor trace : spectrum)
            EXPECT_GE(Contrast(trace, p.Ground), 3.0) << std::hex << trace;
        const ViewportPalette& v = ViewportPaletteOf(row.Kind);
        // The main viewport's traces are held to the stricter ratio in the light theme only.
        if (row.Kind == FigureTheme::Light) {
            for (const TColor trace : {v.Bars, v.Input, v.Output, v.Error})
                EXPECT_GE(Contrast(trace, v.Ground), 4.5) << std::hex << trace;
        }
        // Every two traces of a view lie apart by 10 in CIELAB (a difference seen at a
        // glance) for normal vision and for each of the three deficiencies.
        for (const auto* view : {&timeView, &spectrum})
            for (const double(*m)[3] : {static_cast<const double(*)[3]>(nullptr), kProtan, kDeutan, kTritan})
                for (std::size_t i = 0; i < view->size(); ++i)
                    for (std::size_t j = i + 1; j < view->size(); ++j) {
                        // The three-argument hypot gives the straight-line distance in CIELAB. The
                        // time view has 6 pairs and the spectrum 10, so with four kinds of vision
                        // each theme goes through 64 comparisons. A colour changed in a palette
                        // has to keep its distance in all of those it takes part in.
                        const auto a = SeenLab((*view)[i], m), b = SeenLab((*view)[j], m);
                        EXPECT_GE(std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]), 10.0)
                            << std::hex << (*view)[i] << " and " << (*view)[j];
                    }
    }
    EXPECT_EQ(FigureThemeNamed("light"), FigureTheme::Light);
    // Theme keys are case-sensitive, like the format keys.
    EXPECT_EQ(FigureThemeNamed("Light"), std::nullopt);
}
