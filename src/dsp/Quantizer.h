#pragma once
// The quantiser that turns a sample's value into one of the levels of the word length.
// It is a small value type built from its design numbers (the kind and the step), with one
// method that evaluates it, so that other rules can take its place without touching the
// reconstructions that read its samples.

namespace dsp {

enum class QuantizerKind {
    // The main window's rule: u = v + step / 2, then floor(u / step) x step for u > 0 and
    // ceil(u / step) x step otherwise. Values from -step / 2 up to (not including)
    // +step / 2 give 0, but a negative value below -step / 2 lands one step nearer to zero
    // than rounding to nearest would. Nothing is clipped.
    MainWindow,
    // No quantisation at all: every value passes as it is.
    None,
};

struct Quantizer {
    QuantizerKind Kind = QuantizerKind::MainWindow;
    double Step = 2.0 / 65536.0; // the distance between levels, full scale being -1 to +1

    // The main window's quantiser of the given word length: step 2 / 2^bits, bits a real
    // number. A word length whose step is not a positive finite number (2^bits beyond the
    // double range either way) gives the quantiser that passes values unchanged.
    static Quantizer MainWindowRule(double bits);
    static Quantizer Unquantized() { return Quantizer{QuantizerKind::None, 0.0}; }

    double operator()(double value) const;
};

} // namespace dsp
