#pragma once
// The numbers from which the viewport is drawn and drag spans are measured, and how they
// are read from the main window's fields and display switches.

#include <string>

struct SignalParameters {
    double SampleRate = 0.0;      // samples per second
    double SignalFrequency = 0.0; // hertz
    double SignalAmplitude = 0.0; // peak value; full scale is 1.0
    double SignalPhase = 0.0;     // radians (typed in degrees)
    double ViewportCycles = 0.0;  // signal periods across the viewport
    double ViewportSamples = 0.0; // the viewport's length in sample periods
    double ViewportBits = 0.0;    // quantiser word length; a real number, not rounded
    double AmplitudeZoom = 0.0;   // vertical magnification
    bool ShowInput = false;
    bool ShowDigital = false;
    bool ShowOutput = false;
    bool ShowDifference = false;

    friend bool operator==(const SignalParameters&, const SignalParameters&) = default;
};

// What ReadParameters reads: the texts of the seven fields as typed, and the Value of the
// four display LEDs. The initial values are those the main window starts with.
struct ParameterInputs {
    std::string SampleRate = "44.1e3";
    std::string SignalFrequency = "8e3";
    std::string SignalAmplitude = "1.0";
    std::string SignalPhase = "0";
    std::string ViewportCycles = "10";
    std::string ViewportBits = "16";
    std::string AmplitudeZoom = "1.0";
    bool Input = true;
    bool Digital = true;
    bool Output = false;
    bool Difference = false;

    friend bool operator==(const ParameterInputs&, const ParameterInputs&) = default;
};

// Fills params from the inputs, field by field in declaration order, storing each field as
// soon as its value is known. Nothing is validated, clamped or rounded.
//
// A floating-point fault (a number beyond the double range, the phase or the viewport's
// length overflowing, a signal frequency of 0) raises the platform's exception from the
// step that faults: the fields before it hold their new values, that field and the ones
// after it keep their old ones.
void ReadParameters(SignalParameters& params, const ParameterInputs& inputs);
