#pragma once
// The viewport: a black ground, the blue zero axis and up to four traces computed from
// SignalParameters (the quantised samples as blue bars, the lime input sine, the fuchsia
// output joining the quantised samples, the red error between input and output).

#include "model/SignalParameters.h"

class TCanvas;

// Each loop of a paint takes at most this many steps. The per-sample loops run once per
// sample period across the viewport, and nothing bounds the parameters: a high sample rate
// with a low frequency or a huge cycle count asks for billions of samples. 2^19 steps is
// about 270 samples per pixel column on a 1920-pixel viewport and 11 seconds of audio at
// 48 kHz, far past the point where the bars and the output fill every column solidly. The
// slowest steps (a sine of a huge argument, with its drawing about 120 ns a step) keep the
// two per-sample loops of one paint near 0.13 s, inside the quarter of a second that a
// paint may take. A loop that reaches the bound stops there, and the picture shows the
// samples drawn so far.
inline constexpr long kMaxLoopSteps = 1L << 19;

// The ideal input at time t (seconds): sin(2 pi x t x SignalFrequency + SignalPhase) x
// SignalAmplitude, the products taken left to right.
double SignalValue(const SignalParameters& params, double t);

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
// Nothing is checked first. A floating-point fault (a sample rate of 0, a width of 0, zero
// cycles with the bars on, a value overflowing on its way to a coordinate) raises the
// platform's exception where it happens, and what was drawn before it stays on the canvas.
// On return, the canvas's pen, brush and pen position are those the last step left.
void PaintViewport(TCanvas& canvas, int width, int height, const SignalParameters& params);
