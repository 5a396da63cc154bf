#pragma once
// The status-line text of a drag across the viewport.

#include "model/SignalParameters.h"

#include <optional>
#include <string>

// Measures the horizontal span from dragStartX to x (either direction) on a viewport
// viewportWidth pixels wide, in whole sample periods, and gives the status-line text
// "<samples> samples\t<seconds> seconds\t<hertz> Hz", each number in C's "%1.2e" form with
// a "." whatever the locale. A span shorter than one sample period gives nothing: the
// status line keeps what it shows.
//
// Nothing is checked first: a ViewportSamples or SampleRate of 0 raises the platform's
// floating-point exception.
std::optional<std::string> MeasureDrag(int dragStartX, int x, int viewportWidth, const SignalParameters& params);
