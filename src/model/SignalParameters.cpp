#include "model/SignalParameters.h"

#include "model/NumberText.h"
#include "platform_base/FloatMath.h"

namespace {

// The phase conversion works in extended precision, with pi as the double constant and
// 1/360 as an extended-precision one, so that 45 degrees gives pi/4 to the last bit.
constexpr long double kPi = 3.141592653589793;
constexpr long double kOneOver360 = 1.0L / 360.0L;

} // namespace

void ReadParameters(SignalParameters& params, const ParameterInputs& inputs)
{
    params.SampleRate = TextToNumber(inputs.SampleRate);
    params.SignalFrequency = TextToNumber(inputs.SignalFrequency);
    params.SignalAmplitude = TextToNumber(inputs.SignalAmplitude);

    // degrees x 2.0 x pi x (1 / 360), left to right, rounded to double when stored.
    long double phase = TextToNumber(inputs.SignalPhase);
    phase = fpu::MulExtended(phase, 2.0L);
    phase = fpu::MulExtended(phase, kPi);
    phase = fpu::MulExtended(phase, kOneOver360);
    params.SignalPhase = fpu::ToDouble(phase);

    params.ViewportCycles = TextToNumber(inputs.ViewportCycles);
    // Multiply first, then divide.
    params.ViewportSamples =
        (Real(params.ViewportCycles) * Real(params.SampleRate) / Real(params.SignalFrequency)).value();
    params.ViewportBits = TextToNumber(inputs.ViewportBits);
    params.AmplitudeZoom = TextToNumber(inputs.AmplitudeZoom);

    params.ShowInput = inputs.Input;
    params.ShowDigital = inputs.Digital;
    params.ShowOutput = inputs.Output;
    params.ShowDifference = inputs.Difference;
}
