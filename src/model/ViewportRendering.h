#pragma once
// The viewport: a black ground, the blue zero axis and up to four traces computed from
// SignalParameters (the quantised samples as blue bars, the lime input sine, the fuchsia
// output joining the quantised samples, the red error between input and output).

#include "model/SignalParameters.h"
#include "model/Theme.h"

class TCanvas;

// The quantiser step for a full scale of -1 to +1: 2 / 2^bits, in real arithmetic.
double QuantizerStep(double bits);

// Quantises v with the given step. The rounding is asymmetric on purpose: values from
// -0.5 step up to (not including) +0.5 step give 0 and +0.5 step gives +step, but a
// negative value below -0.5 step moves one step further towards zero than rounding to
// nearest would (-2 step gives -step). Nothing is clipped to full scale.
double Quantize(double v, double step);

// Paints the viewport of the given size on the canvas from scratch: the ground, the axis,
// then each trace that params switches on, in the order bars, input, output, error, so that
// each lies over the ones before. Every real coordinate is truncated toward zero.
//
// Each loop takes its times by repeated addition, t = 0, t + step, ... while t < the end of
// the span, and a time that the addition no longer advances is its last. Up to 2^24 samples
// per viewport the bars and the output are drawn from every sample; beyond that, from 128
// samples per pixel column chosen evenly among them by index, the first and the last sample
// always among them, so that a paint stays bounded and the traces still reach as far.
// (Drawn from every sample means those pixels: the samples of a column past the point where
// it has reached the highest and the lowest row that any sample can take change none, and
// are not worked out.)
//
// Nothing is checked first. A floating-point fault (a sample rate of 0, a width of 0, zero
// cycles with the bars on, a value overflowing on its way to a coordinate) raises the
// platform's exception where it happens, and what was drawn before it stays on the canvas.
// On return, the canvas's pen, brush and pen position are those the last step left.
//
// The colours are the window's, the dark theme's; the light theme has the same picture in
// its palette's colours (ViewportPaletteOf), for figures on paper.
void PaintViewport(TCanvas& canvas, int width, int height, const SignalParameters& params,
    FigureTheme theme = FigureTheme::Dark);
