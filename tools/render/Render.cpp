// corvelle-render: paints Corvelle's viewport from the parameters given on the command
// line, exactly as the program's main window would, and writes it as an 8-bit RGB PNG or as
// an SVG or PDF drawing of the same picture; or the lab's views, its sounds as a WAV file,
// or its readouts as JSON.
#include "dsp/AnalogFilter.h"
#include "dsp/Reconstruction.h"
#include "model/LabSignal.h"
#include "model/FigureExport.h"
#include "model/LabSound.h"
#include "model/LabSpectrum.h"
#include "model/Experiments.h"
#include "model/LabView.h"
#include "model/NumberText.h"
#include "model/Setup.h"
#include "model/SignalParameters.h"
#include "platform_base/Exceptions.h"
#include "platform_base/FileWrite.h"
#include "version/Version.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cstdlib>
#include <memory>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Bounds each side of the picture in ParseSide and is quoted in the --size message; kHelp spells
// the number out, so a new limit has to be written there too. At the limit on both sides the
// 32-bit picture takes 16384 x 16384 x 4 bytes, which is 1 GiB before the PNG is made.
constexpr int kMaxSide = 16384;

// These statuses are promised to scripts in the exit table of kHelp, so the numbers and that table
// change together. Status 1 does not mean that no file exists: a fault during painting still lets
// main write the picture.
constexpr int kExitFault = 1;
constexpr int kExitUsage = 2;
constexpr int kExitWrite = 3;

constexpr double kMaxSoundSeconds = 60.0;
constexpr int kMinSoundRate = 8000;
constexpr int kMaxSoundRate = 192000;
// The error sound's gain is a factor 10^(dB / 20), which a double holds up to 20 log10 of
// its largest value, 6165.4 dB.
constexpr double kMaxErrorGainDb = 6165.0;
constexpr double kMostDouble = std::numeric_limits<double>::max();

const char kUsage[] = "Usage: corvelle-render [OPTION]... -o FILE\n       corvelle-render [OPTION]... --measure\n"
                      "       corvelle-render [OPTION]... --save-setup FILE.corvelle\n";

// The manual page is made from this text by help2man, which reads its layout: lines fit
// 79 columns; a command too long for one line goes on after a backslash on a line indented
// 20 or more, which help2man keeps with its command; and the --filter table follows a line
// at the description's column, since help2man takes the first line after an option as the
// column its description goes on in and would run the table's rows into the text.
const char kHelp[] = R"(Usage: corvelle-render [OPTION]... -o FILE
       corvelle-render [OPTION]... --measure
       corvelle-render [OPTION]... --save-setup FILE.corvelle
       corvelle-render --list-experiments

Paints Corvelle's viewport from the parameters given, exactly as the program
draws it, and writes the picture to FILE as a PNG (8-bit RGB). Use it to make
figures: the picture is the same pixel for pixel as the one on screen for the
same fields. A FILE named .svg or .pdf (or --format) gets the same picture as a
drawing for slides and print: every trace a path, every label text that can be
searched and selected, at the PNG's geometry (one point to a pixel in a PDF).

The parameter options take the text of the program's field as you would type
it. It is read the way the program reads its fields: the number at the start of
the text, with "." as the decimal point and an optional exponent
("44.1e3", "48k" reads as 48); text that does not start with a number reads as
0. Nothing is checked or rounded.

  --sample-rate TEXT  samples per second (Sample Rate, default 44.1e3)
  --frequency TEXT    frequency of the sine in hertz
                      (Signal Frequency, default 8e3)
  --amplitude TEXT    peak value; full scale is 1.0
                      (Signal Amplitude, default 1.0)
  --phase TEXT        phase of the sine in degrees (Signal Phase, default 0)
  --cycles TEXT       signal periods across the viewport
                      (Cycles per Viewport, default 10)
  --bits TEXT         word length of the quantiser in bits, any real number
                      (Viewport Bits, default 16)
  --zoom TEXT         vertical magnification
                      (Viewport Amplitude Zoom, default 1.0)
  --show LIST         the traces to draw, the program's display switches, as a
                      list with commas between: input (the ideal sine, lime),
                      digital (the quantised samples as bars, blue), output
                      (the samples joined by straight lines, fuchsia), error
                      (the output's error against the input, red), or none for
                      the axis alone (default input,digital)
  --size WxH          the viewport's size in pixels, each side 1 to 16384
                      (default 624x180, the program's viewport at its
                      start size)
  --format KIND       the picture's file format: png, svg or pdf (default: the
                      one that FILE's extension names, else png)
  --theme KIND        dark (the windows' colours, the default) or light: black
                      and dark colours on white, for paper and slides
  -o, --output FILE   where to write the picture or the WAV
                      (required, except with --measure)
  -h, --help          show this text and exit
      --version       show the version and exit

The lab (the program's lab window, which shows every reconstruction). The
values of --limit, --cutoff and --error-zoom are read as the lab's fields read
them: one number, with an optional k or K, M, G or m ("48k" is 48000, "1.5M"
is 1500000).

  --view main|lab|spectrum|both
                      main: the main window's viewport (the default); lab: the
                      lab's time view over the same span, with the input
                      (bluish green), the samples (sky blue), the chosen
                      reconstruction (reddish purple) and the error, input
                      minus output (vermilion), whatever --show says;
                      spectrum: the lab's spectrum, in dB relative to full
                      scale, of the quantised samples (sky blue, with the
                      images around each multiple of the sample rate), the
                      tone (bluish green), the reconstruction's magnitude
                      response (yellow), the output (reddish purple), the
                      folds at each multiple of half the sample rate (grey),
                      the theoretical noise floor (dotted vermilion), the alias
                      and the measured SNR; both: the time view above the
                      spectrum, each half the height, as one figure
  --limit HZ          the spectrum's upper frequency, at most 100 x the sample
                      rate (default 3 x the sample rate)
  --log               the spectrum's frequency axis logarithmic, over three
                      decades
  --quantiser KIND    the lab's quantiser at --bits: nearest (round to nearest
                      and clip, as a converter does, at the largest and
                      smallest levels within [-1, 1): at whole bits -1 and
                      1 - 2 / 2^bits; the default) or main (the main window's
                      rule, which moves negative values below half a step one
                      step towards zero, and does not clip)
  --dither KIND       none (the default), rpdf (uniform, one step wide) or tpdf
                      (triangular, two steps wide), added before rounding
  --seed N            the dither's and the noise's seed, a whole number from 0
                      to 2^64 - 1 (default 1): the same seed gives the same
                      picture
  --shaping KIND      none (the default) or first: first-order noise shaping,
                      which moves the noise from low frequencies towards half
                      the sample rate
  --filter KIND       the lab's reconstruction
                      (default sinc):
)";

// The rest of the help, after the --filter table that FilterTable makes.
const char kHelpTail[] = R"(  --taps N            the sinc's samples on each side, 1 to 1024 (default 128)
  --order N           the filter's order, 1 to 10 (default 4)
  --ripple DB         the Chebyshev filter's passband ripple, 0.1 to 3
                      (default 1)
  --cutoff HZ         the filters' cutoff in hertz, at most 100 x the sample
                      rate (default half the sample rate): the Butterworth's
                      3 dB point, the Chebyshev's edge of its ripple band (an
                      even order of which stands the ripple below 0 dB at 0 Hz)
  --no-delay          take away the reconstruction's delay at the tone's
                      frequency, so that the output lines up with the input
  --error-zoom Z      the error trace's own vertical magnification, 1 to 1e12
                      (default 1)
  --sound KIND        write a sound as a mono WAV file instead of a picture:
                      input (the ideal tone), output (the quantised samples
                      reconstructed by --filter at the rate of --rate, so that
                      an alias sounds as the lower tone it is) or error (input
                      minus output, both as the device plays them); the input
                      and the output play a full-scale sine at -12 dB relative
                      to full scale, the error at its true size raised by
                      --error-gain: its RMS relative to a full-scale sine is
                      error_rms_db plus the gain, within 1 dB, where the error
                      lies below half of --rate (what lies above is left out);
                      20 ms fades; samples beyond full scale are clipped, and
                      standard error says how many. A sound needs a sample
                      rate above 0, and its output and error span at most
                      4e18 sample periods (at a sample rate of 1e18 Hz, about
                      4 s)
  --seconds S         the sound's length in seconds, from one sample at --rate
                      (1/R) to 60 (default 2, and 10 with --sweep)
  --sweep F0:F1       with --sound, glide the signal frequency from F0 to F1
                      hertz (the lab's numbers: 20:96k) over the sound's
                      length, logarithmically, in place of --frequency: the
                      output's alias falls back at every multiple of half the
                      sample rate and rises again, its frequency |f - k x fs|
                      at every instant; the input fades out above half of
                      --rate
  --rate R            the sound's sample rate, a whole number from 8000 to
                      192000 (default 48000); a sound whose main frequency is
                      above half of it cannot be written
  --error-gain DB     the error sound's gain over its true size in dB, at most
                      6165, where its factor fills the double range (default 0)
  --wav FORMAT        the WAV file's samples: pcm16, pcm24 or float (32-bit);
                      by default pcm16, or pcm24 for a sound whose RMS is below
                      -80 dB relative to a full-scale sine and float below
                      -128 dB, so that the sound lies well above the format's
                      own rounding
  --quiet             no progress line: without it, a sound that takes more
                      than a second tells how far it has come on standard
                      error, and a picture that it is still being painted,
                      when standard error is a terminal
  --measure           print the lab's readouts as one JSON object on standard
                      output and write no file: samples_per_period, nyquist_hz,
                      error_rms_db (relative to a full-scale sine),
                      error_peak_db (relative to full scale), delay_s, alias_hz
                      (the tone's alias in the base band, null when the tone
                      lies below half the sample rate or exactly at it),
                      images_hz
                      (the first four images, k x fs +/- f), sqnr_theory_db
                      (6.02 x bits + 1.76), snr_measured_db (the ideal
                      samples' power over that of their departure from them,
                      over the spectrum's own 16384 to 65536 samples from time
                      0, not over the view's span),
                      clipped_samples (how many of those same samples, from
                      time 0, the nearest quantiser clipped at its largest or
                      smallest code; 0 under --quantiser main, which never
                      clips) and error_over_samples (the sample periods from
                      time 0 that the error's figures are taken over: the
                      span's, or where that is too long to measure quickly, or
                      longer than 2^20 with noise shaping, the first 2^k);
                      partial_count (the partials the signal was made of),
                      partials (each as the sampler sees it: hz, level_db
                      relative to full scale and alias_hz, where its samples
                      put it in the base band), aliases_in_band (how many
                      partials above half the sample rate stand above
                      -120 dB; null for a recording) and sinad_db (the
                      output against the input that the sampler sees: its
                      power over the error's); a figure that the parameters
                      leave undefined is null
  --traces LIST       the traces that the lab's views draw, as a list with
                      commas between: input, samples, output, error, response
                      (the spectrum's response of the reconstruction) and
                      floor (its noise floor), filtered (the input after
                      --anti-alias, and its response), or none (default all of
                      them)

Set-ups and experiments. A set-up file (.corvelle) holds every number of the
program's main window and every setting of its lab as JSON, its keys named as
these options without their "--" ("sample-rate", "filter", "taps"); an
experiment is a set-up with a title, a question and an answer.

  --setup FILE        every number and lab setting from the set-up FILE, those
                      that it leaves out at their defaults: options before it
                      are replaced, options after it change what it set; its
                      recording ("input") is taken relative to its folder
  --save-setup FILE   write the set-up that the options make to FILE (whole or
                      not at all); with -o or --measure the picture, the sound
                      or the readouts are made too
  --experiment NAME   every number and lab setting from the experiment NAME,
                      as --setup does
  --list-experiments  list the experiments, one a line: its NAME, then its
                      title; the program's own lie in its data folder
                      (share/corvelle/experiments), a teacher's own in
                      $XDG_DATA_HOME/corvelle/experiments
                      (~/.local/share/corvelle/experiments), which take the
                      place of the program's of the same name; a file there
                      that is not an experiment is named on standard error
)";

// The signals' options, around the --signal table that SignalTable makes.
const char kHelpSignal[] = R"(
The signal: a waveform made of its harmonics at --frequency, --amplitude and
--phase, every one up to 1 MHz or the first 1000, so that those above half the
sample rate alias as they would; and the anti-aliasing filter in front of the
sampler. The lab's views and readouts take the signal as the sampler sees it;
the main view draws the sine.

  --signal KIND       the signal made at the tone
                      (default sine):
)";

const char kHelpSignalTail[] = R"(  --harmonics N       the harmonic series' count, 1 to 1000 (default 10)
  --slope KIND        the series' levels: inverse (1/n, the default),
                      inverse-square (1/n^2) or flat
  --which KIND        the series' harmonics: odd, even or all (the default)
  --duty PERCENT      the pulse's share of the period at +A, 1 to 99
                      (default 25)
  --second-frequency HZ
                      the second tone's frequency (default 1000)
  --second-level DB   the second tone's level relative to the first, at most
                      6165 (default 0)
  --input FILE        a recording as the input in place of --signal: a WAV,
                      FLAC or Ogg file at any rate, 8 to 32-bit integers or
                      floats, taken between its samples by band-limited
                      interpolation (a windowed sinc); --frequency, --phase
                      and --cycles then set nothing (the lab's views span the
                      whole recording), --amplitude its gain, and it takes the
                      ideal --anti-alias or none. A file that cannot be read,
                      is empty, truncated or no sound is refused with the
                      reason
  --channel N         the recording's channel, 1 to its count, or 0 (the
                      default) for the mean of them all
  --noise KIND        the noise: white (the default) or pink, partials at every
                      multiple of --frequency up to 1 MHz or the first 1000, at
                      phases drawn from --seed (the same seed, the same noise),
                      with the RMS of the sine at --amplitude
  --anti-alias KIND   the filter in front of the sampler: none (the default),
                      butterworth or chebyshev (the analog filters of
                      --filter, each partial scaled and shifted by its
                      response in steady state) or ideal (a brickwall: the
                      partials above the cutoff left out)
  --anti-alias-order N
                      its order, 1 to 10 (default 4)
  --anti-alias-cutoff HZ
                      its cutoff in hertz, at most 100 x the sample rate
                      (default half the sample rate)
  --anti-alias-ripple DB
                      the Chebyshev's passband ripple, 0.1 to 3 (default 1)
)";

const char kHelpEnd[] = R"(
An option's value may also follow an equals sign: --phase=-90.

Exit status:
  0  the picture or the sound was written, or the readouts printed
  1  a floating-point fault, as the program would report it in its error
     dialog; the message is printed on standard error. A fault while reading
     the fields writes nothing; a fault while painting writes the picture as
     far as it was drawn (where nothing was drawn, the grey of the window
     shows); a fault while making a sound writes nothing. Zero cycles, a span
     of no sample periods, is the fault the main window reports when it
     draws the samples ("Floating point division by zero"): so it is in the
     lab's views and for --measure, which always take the samples
  2  an unknown option, a malformed value, or a value beyond the range that
     the program can work with; the message names the value and its range,
     and nothing is written; so also a set-up file that cannot be read, from
     a newer version, with a key that is not known or a value of the wrong
     type or out of range (the message names the key), and an experiment
     that is not there
  3  the picture, the sound, the readouts or the set-up could not be written;
     the reason is printed on standard error, and a FILE that existed is left
     as it was

Examples:
  corvelle-render -o default.png
      the picture the program starts with
  corvelle-render --sample-rate 48e3 --frequency 6010 --cycles 75 \
                    -o artifact.png
      a 6.01 kHz tone sampled at 48 kHz: its samples trace the 80 Hz artifact
  corvelle-render --sample-rate 48e3 --frequency 10e3 --bits 24 \
                    --filter linear --measure
      the error of straight lines between the samples of a 10 kHz tone
  corvelle-render --frequency 30e3 --sound output -o alias.wav
      a 30 kHz tone sampled at 44.1 kHz: heard at 14.1 kHz
  corvelle-render --frequency 30e3 --view spectrum --size 800x300 -o alias.png
      where that alias comes from: the image of 30 kHz about 44.1 kHz
  corvelle-render --view both --theme light --size 800x560 -o lab.pdf
      the lab's two views as one figure for print, in a PDF
  corvelle-render --sample-rate 48e3 --frequency 997 --bits 8 \
                    --amplitude 0.97 --dither tpdf --measure
      8 bits with triangular dither, just below full scale: the noise floor
      rises by 4.8 dB
  corvelle-render --sample-rate 8e3 --frequency 1e3 --signal square \
                    --view spectrum -o square.png
      a 1 kHz square wave sampled at 8 kHz: its harmonics above 4 kHz fold
      back onto the ones below
  corvelle-render --sample-rate 8e3 --frequency 1e3 --signal square \
                    --anti-alias butterworth --anti-alias-order 8 \
                    --anti-alias-cutoff 3.5k --measure
      the same through an 8th-order Butterworth in front of the sampler
)";

enum class Answer { None, Help, Version, Experiments };

struct Options {
    ParameterInputs inputs;
    int width = 624;
    int height = 180;
    std::string output;
    FigureView view = FigureView::Main;
    std::optional<FigureFormat> format; // none: the one that -o's extension names, or PNG
    LabSettings labSettings;
    std::optional<dsp::SoundKind> sound;
    double seconds = 2.0;
    bool secondsGiven = false;
    std::optional<LabSweep> sweep;
    int rate = 48000;
    double errorGainDb = 0.0;
    std::optional<dsp::WavFormat> wav; // none: the one that holds the sound
    bool measure = false;
    bool quiet = false;            // no progress line on standard error
    std::string input;             // a recording as the input, or none
    int channel = 0;               // the recording's channel, 0 for their mix
    std::string inputFrom = "--input"; // what named the recording, for its message: the option or a set-up's file
    Answer answer = Answer::None; // --help, --version or --list-experiments: answer and stop
    std::string saveSetup;         // --save-setup's file, or empty
    std::string setupProblem;      // why --setup's file or --experiment's name was refused
};

// Returns the status as well as printing, so that a caller can report and stop in one return
// statement. Parse hands it on as a filled optional, and WriteSound uses it for a rate that does
// not suit the sound.
int UsageError(const std::string& problem)
{
    std::fprintf(stderr, "corvelle-render: %s\n%sTry 'corvelle-render --help' for more information.\n",
        problem.c_str(), kUsage);
    return kExitUsage;
}

// A number as the tool writes it, in its messages as in JSON: the shortest text that
// reads back as the same double, with "." under every locale; null where it is not finite.
std::string JsonNumber(double v)
{
    // JSON has no way to write an infinity or a NaN.
    if (!std::isfinite(v))
        return "null";
    char buffer[64];
    // The shortest form of a double is at most 24 characters, so the buffer has room to spare. It
    // may use an exponent, which JSON allows: 22050 gives "22050" but 100000 gives "1e+05".
    // to_chars writes no closing zero, so the string is made from the two pointers.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return ec == std::errc() ? std::string(buffer, end) : std::string("null");
}

// Reads one side of --size as plain decimal digits. The test for empty text comes before the look
// at text[0], which would otherwise read past the view. "624" gives 624; "624px" fails because
// reading stops before the end, "0" and "16385" fail on the range, and a number too big for int
// fails through ec.
std::optional<int> ParseSide(std::string_view text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text[0] < '0' || text[0] > '9' || ec != std::errc() || end != text.data() + text.size()
        || value < 1 || value > kMaxSide)
        return std::nullopt;
    return value;
}

bool ParseSize(std::string_view text, Options& options)
{
    // Splits at the first small "x": "624x180" gives "624" and "180". In "624x180x2" the second
    // part is "180x2", which ParseSide refuses, and a missing side leaves an empty part, refused
    // as well.
    const auto x = text.find('x');
    if (x == std::string_view::npos)
        return false;
    const auto width = ParseSide(text.substr(0, x));
    const auto height = ParseSide(text.substr(x + 1));
    // Both sides are checked before either is stored, so a bad size leaves the earlier width and
    // height as they were.
    if (!width || !height)
        return false;
    options.width = *width;
    options.height = *height;
    return true;
}

// A whole number from min to max, nothing else in the text.
std::optional<int> ParseWhole(std::string_view text, int min, int max)
{
    // from_chars reports overflow through ec and stops quietly at the first character it cannot
    // use, so the end pointer has to be compared too: "4.5" reads as 4 with ".5" left over and is
    // refused. It takes a minus sign but no plus sign or leading space; the range then decides
    // about negative numbers.
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return std::nullopt;
    return value;
}

// A whole number from 0 to 2^64 - 1, digits alone.
std::optional<std::uint64_t> ParseSeed(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A finite real number with "." as the decimal point under every locale, nothing else in
// the text.
std::optional<double> ParseFinite(std::string_view text)
{
    // from_chars also accepts "inf" and "nan", hence the test for a finite value. "1e3" gives
    // 1000, while "48k" is refused here although --sample-rate takes it, since the field options
    // do not pass through this function.
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A finite number as the lab's fields read it ("48k" is 48000), nothing else in the text.
std::optional<double> ParseLabNumber(std::string_view text)
{
    const std::optional<double> value = LabTextToNumber(text);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

std::optional<double> Within(std::optional<double> value, double min, double max)
{
    return value && *value >= min && *value <= max ? value : std::nullopt;
}

std::optional<double> Positive(std::optional<double> value) { return value && *value > 0.0 ? value : std::nullopt; }

// Stores a value that was read; false when there is none.
template <class T, class U>
bool Store(const std::optional<T>& value, U& to)
{
    if (value)
        to = *value;
    return value.has_value();
}

// The value that text names in a table of names, or none.
template <class T, std::size_t N>
std::optional<T> Named(std::string_view text, const std::pair<std::string_view, T> (&names)[N])
{
    for (const auto& [name, value] : names)
        if (text == name)
            return value;
    return std::nullopt;
}

// --sweep's F0:F1, each a positive number as the lab's fields read it.
bool ParseSweep(std::string_view text, std::optional<LabSweep>& sweep)
{
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    const auto from = Positive(ParseLabNumber(text.substr(0, colon)));
    const auto to = Positive(ParseLabNumber(text.substr(colon + 1)));
    if (!from || !to)
        return false;
    sweep = LabSweep {*from, *to, 10.0, 0};
    return true;
}

// Turns the list into the four display switches. Names must match exactly, without spaces; a
// repeated name does no harm. On false the switches may be partly set, which is acceptable because
// Parse then ends the run.
bool ParseShow(std::string_view list, ParameterInputs& inputs)
{
    // Clearing first makes the list replace the default traces instead of adding to them, and
    // makes a later --show replace an earlier one. "none" then needs nothing more, but it counts
    // only as the whole list: "none,input" is refused.
    inputs.Input = inputs.Digital = inputs.Output = inputs.Difference = false;
    if (list == "none")
        return true;
    while (true) {
        // For the last name there is no comma, and substr with npos takes the whole rest.
        // "input,error" gives "input", then "error", then stops.
        const auto comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        if (name == "input")
            inputs.Input = true;
        else if (name == "digital")
            inputs.Digital = true;
        else if (name == "output")
            inputs.Output = true;
        else if (name == "error")
            inputs.Difference = true;
        else
            return false;
        if (comma == std::string_view::npos)
            return true;
        // Drops the name and its comma. After "input," an empty name is left, which matches
        // nothing in the next round, so a trailing comma is refused, as is an empty list.
        list.remove_prefix(comma + 1);
    }
}

bool ParseTraces(std::string_view list, LabSettings& settings)
{
    unsigned traces = 0;
    if (list != "none") {
        while (true) {
            const auto comma = list.find(',');
            const std::string_view name = list.substr(0, comma);
            const auto row = std::find_if(std::begin(kLabTraceKeys), std::end(kLabTraceKeys),
                [name](const LabTraceKeyRow& r) { return r.Key == name; });
            if (row == std::end(kLabTraceKeys))
                return false;
            traces |= LabTraceBit(row->Trace);
            if (comma == std::string_view::npos)
                break;
            list.remove_prefix(comma + 1);
        }
    }
    settings.Traces = traces;
    return true;
}

// A set-up read from a file takes the place of every number and lab setting given so far;
// one that cannot be read keeps its reason for the message, which names the file.
bool UseSetup(const std::string& source, const SetupReading& read, Options& options)
{
    if (!read) {
        options.setupProblem = source + ": " + read.Problem;
        return false;
    }
    options.inputs = read.Value->Main;
    options.labSettings = read.Value->Lab;
    options.input = read.Value->Input;
    options.channel = read.Value->Channel;
    options.inputFrom = source;
    return true;
}

bool UseExperiment(std::string_view name, Options& options)
{
    for (const Experiment& experiment : ListExperiments().Experiments)
        if (experiment.Name == name)
            return UseSetup(experiment.Path, SetupReading {experiment.Value, {}}, options);
    options.setupProblem = "there is no experiment \"" + std::string(name)
        + "\" (corvelle-render --list-experiments lists them)";
    return false;
}

// A parameter option: the field's text as typed, read later as the main window reads it.
template <std::string ParameterInputs::*Text>
bool Field(std::string_view text, Options& options)
{
    options.inputs.*Text = std::string(text);
    return true;
}

// The kind whose row's key the text is: the reconstructions' for --filter, the quantisers',
// dithers' and shapings' for theirs.
template <class Row, std::size_t N>
auto KindNamed(std::string_view text, const Row (&rows)[N]) -> std::optional<decltype(rows[0].Kind)>
{
    for (const Row& row : rows)
        if (text == row.Key)
            return row.Kind;
    return std::nullopt;
}

// What an option of the rows takes, as its message says it: " takes zoh, linear or sinc".
template <class Row, std::size_t N>
std::string TakesKeys(const Row (&rows)[N])
{
    std::string takes = " takes ";
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0)
            takes += i + 1 == N ? " or " : ", ";
        takes += rows[i].Key;
    }
    return takes;
}

const std::string kFilterTakes = TakesKeys(dsp::kReconstructionRows);
const std::string kQuantiserTakes = TakesKeys(dsp::kQuantizerRows);
const std::string kDitherTakes = TakesKeys(dsp::kDitherRows);
const std::string kShapingTakes = TakesKeys(dsp::kShapingRows);
const std::string kSignalTakes = TakesKeys(dsp::kSignalRows);
const std::string kSlopeTakes = TakesKeys(dsp::kHarmonicSlopeRows);
const std::string kWhichTakes = TakesKeys(dsp::kHarmonicSetRows);
const std::string kAntiAliasTakes = TakesKeys(dsp::kAntiAliasRows);
const std::string kNoiseTakes = TakesKeys(dsp::kNoiseColourRows);
const std::string kViewTakes = TakesKeys(kFigureViewRows);
const std::string kFormatTakes = TakesKeys(kFigureFormatRows);
const std::string kThemeTakes = TakesKeys(kFigureThemeRows);
const std::pair<std::string_view, dsp::SoundKind> kSounds[] = {
    {"input", dsp::SoundKind::Input}, {"output", dsp::SoundKind::Output}, {"error", dsp::SoundKind::Error}};

// Every option of the command line: its names, what its value must be (told after the
// name when the value is missing or refused; an option without it takes no value), and
// what it sets, false when it refuses the value. Qt's QCommandLineParser would read the
// lines that are right alike, but not say what is wrong as these messages do: it words
// its own, with no option named for a value that is missing or unexpected, and it loses
// the order of unknown options against the others (--version --bogus answers, --bogus
// --version does not); it also takes "-ofile" for "-o file", and its arguments are text,
// where a file name is bytes.
struct OptionRow {
    std::string_view name;
    std::string_view shortName; // empty where there is none
    std::string_view takes;     // empty for an option that takes no value
    bool (*apply)(std::string_view value, Options& options);
};

using O = Options;
using V = std::string_view;
const OptionRow kOptionRows[] = {
    {"--sample-rate", "", " needs the field's text", Field<&ParameterInputs::SampleRate>},
    {"--frequency", "", " needs the field's text", Field<&ParameterInputs::SignalFrequency>},
    {"--amplitude", "", " needs the field's text", Field<&ParameterInputs::SignalAmplitude>},
    {"--phase", "", " needs the field's text", Field<&ParameterInputs::SignalPhase>},
    {"--cycles", "", " needs the field's text", Field<&ParameterInputs::ViewportCycles>},
    {"--bits", "", " needs the field's text", Field<&ParameterInputs::ViewportBits>},
    {"--zoom", "", " needs the field's text", Field<&ParameterInputs::AmplitudeZoom>},
    {"--show", "", " takes a comma-separated list of input, digital, output and error, or none",
        [](V v, O& o) { return ParseShow(v, o.inputs); }},
    {"--size", "", " takes WIDTHxHEIGHT, each from 1 to 16384", [](V v, O& o) { return ParseSize(v, o); }},
    {"--output", "-o", " needs a file name", [](V v, O& o) { return !v.empty() && Store(std::optional(v), o.output); }},
    {"--help", "-h", "", [](V, O& o) { o.answer = Answer::Help; return true; }},
    {"--version", "", "", [](V, O& o) { o.answer = Answer::Version; return true; }},
    {"--view", "", kViewTakes, [](V v, O& o) { return Store(KindNamed(v, kFigureViewRows), o.view); }},
    {"--format", "", kFormatTakes, [](V v, O& o) { return Store(KindNamed(v, kFigureFormatRows), o.format); }},
    {"--theme", "", kThemeTakes,
        [](V v, O& o) { return Store(KindNamed(v, kFigureThemeRows), o.labSettings.Theme); }},
    {"--limit", "", " takes a positive number of hertz",
        [](V v, O& o) { return Store(Positive(ParseLabNumber(v)), o.labSettings.SpectrumLimitHz); }},
    {"--log", "", "", [](V, O& o) { return o.labSettings.LogFrequency = true; }},
    {"--quantiser", "", kQuantiserTakes,
        [](V v, O& o) { return Store(KindNamed(v, dsp::kQuantizerRows), o.labSettings.Rounding); }},
    {"--dither", "", kDitherTakes,
        [](V v, O& o) { return Store(KindNamed(v, dsp::kDitherRows), o.labSettings.Dither); }},
    {"--seed", "", " takes a whole number from 0 to 18446744073709551615",
        [](V v, O& o) { return Store(ParseSeed(v), o.labSettings.Seed); }},
    {"--shaping", "", kShapingTakes,
        [](V v, O& o) { return Store(KindNamed(v, dsp::kShapingRows), o.labSettings.Shaping); }},
    {"--filter", "", kFilterTakes,
        [](V v, O& o) { return Store(KindNamed(v, dsp::kReconstructionRows), o.labSettings.Reconstruction); }},
    {"--taps", "", " takes a whole number from 1 to 1024",
        [](V v, O& o) { return Store(ParseWhole(v, dsp::kMinSincTaps, dsp::kMaxSincTaps), o.labSettings.Taps); }},
    {"--order", "", " takes a whole number from 1 to 10",
        [](V v, O& o) {
            return Store(ParseWhole(v, dsp::kMinFilterOrder, dsp::kMaxFilterOrder), o.labSettings.Order);
        }},
    {"--ripple", "", " takes a number of dB from 0.1 to 3",
        [](V v, O& o) {
            return Store(Within(ParseFinite(v), dsp::kMinRippleDb, dsp::kMaxRippleDb), o.labSettings.RippleDb);
        }},
    {"--cutoff", "", " takes a positive number of hertz",
        [](V v, O& o) { return Store(Positive(ParseLabNumber(v)), o.labSettings.CutoffHz); }},
    {"--no-delay", "", "", [](V, O& o) { return o.labSettings.RemoveDelay = true; }},
    {"--error-zoom", "", " takes a number from 1 to 1e12",
        [](V v, O& o) {
            return Store(Within(ParseLabNumber(v), kMinLabErrorZoom, kMaxLabErrorZoom), o.labSettings.ErrorZoom);
        }},
    {"--signal", "", kSignalTakes,
        [](V v, O& o) { return Store(KindNamed(v, dsp::kSignalRows), o.labSettings.Signal.Kind); }},
    {"--harmonics", "", " takes a whole number from 1 to 1000",
        [](V v, O& o) {
            return Store(ParseWhole(v, dsp::kMinHarmonics, dsp::kMaxHarmonics), o.labSettings.Signal.Harmonics);
        }},
    {"--slope", "", kSlopeTakes,
        [](V v, O& o) { return Store(KindNamed(v, dsp::kHarmonicSlopeRows), o.labSettings.Signal.Slope); }},
    {"--which", "", kWhichTakes,
        [](V v, O& o) { return Store(KindNamed(v, dsp::kHarmonicSetRows), o.labSettings.Signal.Which); }},
    {"--duty", "", " takes a percentage from 1 to 99",
        [](V v, O& o) {
            return Store(Within(ParseFinite(v), dsp::kMinDutyPercent, dsp::kMaxDutyPercent),
                o.labSettings.Signal.DutyPercent);
        }},
    {"--second-frequency", "", " takes a positive number of hertz",
        [](V v, O& o) { return Store(Positive(ParseLabNumber(v)), o.labSettings.Signal.SecondFrequencyHz); }},
    {"--second-level", "", " takes a number of dB up to 6165",
        [](V v, O& o) {
            return Store(Within(ParseFinite(v), -kMostDouble, kMaxErrorGainDb), o.labSettings.Signal.SecondLevelDb);
        }},
    {"--noise", "", kNoiseTakes,
        [](V v, O& o) { return Store(KindNamed(v, dsp::kNoiseColourRows), o.labSettings.Signal.Colour); }},
    {"--input", "", " needs a sound file's name",
        [](V v, O& o) {
            o.inputFrom = "--input";
            return !v.empty() && Store(std::optional(v), o.input);
        }},
    {"--channel", "", " takes a whole number from 0 (the channels mixed) to 1024",
        [](V v, O& o) { return Store(ParseWhole(v, 0, 1024), o.channel); }},
    {"--anti-alias", "", kAntiAliasTakes,
        [](V v, O& o) { return Store(KindNamed(v, dsp::kAntiAliasRows), o.labSettings.AntiAlias.Kind); }},
    {"--anti-alias-order", "", " takes a whole number from 1 to 10",
        [](V v, O& o) {
            return Store(ParseWhole(v, dsp::kMinFilterOrder, dsp::kMaxFilterOrder), o.labSettings.AntiAlias.Order);
        }},
    {"--anti-alias-cutoff", "", " takes a positive number of hertz",
        [](V v, O& o) { return Store(Positive(ParseLabNumber(v)), o.labSettings.AntiAlias.CutoffHz); }},
    {"--anti-alias-ripple", "", " takes a number of dB from 0.1 to 3",
        [](V v, O& o) {
            return Store(Within(ParseFinite(v), dsp::kMinRippleDb, dsp::kMaxRippleDb), o.labSettings.AntiAlias.RippleDb);
        }},
    {"--sound", "", " takes input, output or error", [](V v, O& o) { return Store(Named(v, kSounds), o.sound); }},
    {"--seconds", "", " takes a number of seconds more than 0 and at most 60",
        [](V v, O& o) {
            return o.secondsGiven = Store(Positive(Within(ParseFinite(v), 0.0, kMaxSoundSeconds)), o.seconds);
        }},
    {"--sweep", "", " takes F0:F1, two positive numbers of hertz", [](V v, O& o) { return ParseSweep(v, o.sweep); }},
    {"--rate", "", " takes a whole number of hertz from 8000 to 192000",
        [](V v, O& o) { return Store(ParseWhole(v, kMinSoundRate, kMaxSoundRate), o.rate); }},
    {"--error-gain", "", " takes a number of dB up to 6165",
        [](V v, O& o) { return Store(Within(ParseFinite(v), -kMostDouble, kMaxErrorGainDb), o.errorGainDb); }},
    {"--wav", "", " takes pcm16, pcm24 or float", [](V v, O& o) { return Store(dsp::WavFormatNamed(v), o.wav); }},
    {"--measure", "", "", [](V, O& o) { return o.measure = true; }},
    {"--quiet", "", "", [](V, O& o) { return o.quiet = true; }},
    {"--traces", "", " takes a comma-separated list of input, samples, output, error, response and floor, or none",
        [](V v, O& o) { return ParseTraces(v, o.labSettings); }},
    {"--setup", "", " needs a set-up file",
        [](V v, O& o) { return !v.empty() && UseSetup(std::string(v), ReadSetupFile(std::string(v)), o); }},
    {"--save-setup", "", " needs a file name", [](V v, O& o) { return !v.empty() && Store(std::optional(v), o.saveSetup); }},
    {"--experiment", "", " needs the name of an experiment", [](V v, O& o) { return !v.empty() && UseExperiment(v, o); }},
    {"--list-experiments", "", "", [](V, O& o) { o.answer = Answer::Experiments; return true; }},
};

const OptionRow* FindOption(std::string_view name)
{
    for (const OptionRow& row : kOptionRows)
        if (name == row.name || (!row.shortName.empty() && name == row.shortName))
            return &row;
    return nullptr;
}

// How a refused value is named after what the option takes: none where it is empty.
std::string Refused(std::string_view value) { return value.empty() ? "" : ", not \"" + std::string(value) + "\""; }

// --help's table of the reconstructions, each key in a column of 13 and its lines of help
// at column 37.
std::string FilterTable()
{
    std::string table;
    for (const dsp::ReconstructionRow& row : dsp::kReconstructionRows) {
        std::string key(row.Key);
        key.resize(std::max<std::size_t>(key.size() + 1, 13), ' ');
        table += "                        " + key;
        std::string_view help = row.Help;
        for (std::size_t end; (end = help.find('\n')) != std::string_view::npos; help.remove_prefix(end + 1))
            table += std::string(help.substr(0, end)) + "\n" + std::string(37, ' ');
        table += std::string(help) + "\n";
    }
    return table;
}

// --help's table of the signals, as the reconstructions' is laid out.
std::string SignalTable()
{
    std::string table;
    for (const dsp::SignalRow& row : dsp::kSignalRows) {
        std::string key(row.Key);
        key.resize(std::max<std::size_t>(key.size() + 1, 13), ' ');
        table += "                        " + key + std::string(row.Help) + "\n";
    }
    return table;
}

// The experiments, one a line: the name, then the title; the files that are not
// experiments are named on standard error.
void ListExperimentsAndProblems()
{
    const ExperimentListing listing = ListExperiments();
    std::size_t width = 0;
    for (const Experiment& e : listing.Experiments)
        width = std::max(width, e.Name.size());
    for (const Experiment& e : listing.Experiments)
        std::printf("%-*s  %s\n", int(width), e.Name.c_str(), e.Value.Title.c_str());
    for (const std::string& problem : listing.Problems)
        std::fprintf(stderr, "corvelle-render: %s\n", problem.c_str());
}

int AnswerAndStop(Answer answer)
{
    if (answer == Answer::Experiments)
        ListExperimentsAndProblems();
    else if (answer == Answer::Help)
        std::fputs((kHelp + FilterTable() + kHelpTail + kHelpSignal + SignalTable() + kHelpSignalTail + kHelpEnd).c_str(), stdout);
    else
        PrintVersion("corvelle-render");
    return FinishStandardOutput("corvelle-render", 0, kExitWrite);
}

// What the options ask of each other, once all are read.
std::optional<int> CheckTogether(const Options& options)
{
    if (options.measure && options.sound)
        return UsageError("--measure prints the readouts and --sound writes a sound: give one of them");
    if (options.sweep && !options.sound)
        return UsageError("--sweep glides the tone of a sound: give --sound too");
    if (options.sweep && !options.input.empty())
        return UsageError("--sweep glides the signal's frequency, and a recording (--input) has none");
    if (options.measure && !options.output.empty())
        return UsageError("--measure writes no file: leave out -o");
    if (!options.measure && options.output.empty() && (options.saveSetup.empty() || options.sound))
        return UsageError("no output file given (-o FILE)");
    if (options.format && (options.measure || options.sound))
        return UsageError("--format is a picture's: --measure and --sound write none");
    // A file named for one format holding another would open as neither.
    if (const auto named = FigureFormatOfFileName(options.output); options.format && named && *named != *options.format)
        return UsageError("--format " + std::string(FigureFormatRowOf(*options.format).Key) + " does not match "
            + options.output + ", whose extension names " + std::string(FigureFormatRowOf(*named).Key));
    if (!options.saveSetup.empty() && options.saveSetup == options.output)
        return UsageError("--save-setup and -o name the same file");
    // A length that rounds to no sample at all would make an empty sound.
    if (std::round(options.seconds * options.rate) < 1.0) {
        const std::string rate = std::to_string(options.rate);
        return UsageError("--seconds " + JsonNumber(options.seconds) + " is less than one sample at --rate " + rate
            + ": a sound lasts from one sample, 1/" + rate + " s (" + JsonNumber(1.0 / options.rate) + " s), to 60 s");
    }
    return std::nullopt;
}

// Parses the command line in order, each option as its row says; an exit status when the
// tool is to stop at once: at the first option that is refused, or at --help or --version.
std::optional<int> Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::optional<std::string_view> value;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        const OptionRow* row = FindOption(arg);
        if (!row)
            return UsageError((arg.starts_with("-") ? "unknown option " : "unexpected argument ") + std::string(arg));
        const std::string named(arg);
        if (row->takes.empty() && value)
            return UsageError(named + " takes no value");
        // The value: after "=", or the next argument whatever it looks like, so that
        // "--phase -90" works.
        if (!row->takes.empty() && !value && i + 1 < argc)
            value = std::string_view(argv[++i]);
        if (!row->takes.empty() && !value)
            return UsageError(named + std::string(row->takes));
        if (!row->apply(value.value_or(""), options)) {
            if (!options.setupProblem.empty())
                return UsageError(options.setupProblem);
            return UsageError(named + std::string(row->takes) + Refused(value.value_or("")));
        }
        if (options.answer != Answer::None)
            return AnswerAndStop(options.answer);
    }
    return CheckTogether(options);
}

// The reconstruction indexes the samples up to dsp::kMaxSamplePosition sample periods, and
// a sound's output and error reach past its ends by the device's low-pass, within 128 of
// the device's samples: a longer sound at that sample rate cannot be made. The input
// takes no sample, but every sound needs a sample rate above 0.
std::optional<std::string> SoundRangeProblem(const SignalParameters& params, const Options& options)
{
    const double rate = params.SampleRate;
    if (!(rate > 0.0))
        return "--sample-rate " + JsonNumber(rate) + " gives no sound: a sound takes a sample rate above 0 Hz";
    if (options.sound == dsp::SoundKind::Input)
        return std::nullopt;
    const double most = dsp::kMaxSamplePosition / rate - 128.0 / options.rate;
    if (options.seconds <= most)
        return std::nullopt;
    const std::string span = "--seconds " + JsonNumber(options.seconds) + " at --sample-rate " + JsonNumber(rate)
        + " spans " + JsonNumber(options.seconds * rate) + " sample periods: a sound's output or error spans at most "
        + JsonNumber(dsp::kMaxSamplePosition);
    if (!(most * options.rate >= 1.0))
        return span + ", which at that sample rate is less than one sample at --rate " + std::to_string(options.rate);
    // Four digits, rounded down, so that the length it names can be made.
    const double scale = std::pow(10.0, 3.0 - std::floor(std::log10(most)));
    double digits = std::floor(most * scale);
    if (digits / scale > most)
        digits -= 1.0;
    return span + ", at that sample rate at most " + JsonNumber(digits / scale) + " s";
}

// A figure of the readouts, null where the parameters leave it undefined.
QJsonValue Figure(double v) { return std::isfinite(v) ? QJsonValue(v) : QJsonValue(); }

int Measure(const SignalParameters& params, const LabSettings& settings)
{
    LabReadouts r;
    LabNoiseFigures noise;
    LabSignalFigures signal;
    try {
        FaultOnAnEmptyLabSpan(params);
        r = MeasureLab(params, settings);
        noise = MeasureLabNoise(params, settings);
        signal = MeasureLabSignal(params, settings, r);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return kExitFault;
    }
    QJsonArray images;
    for (double hz : noise.ImagesHz)
        images.append(Figure(hz));
    QJsonObject readouts {
        {"alias_hz", noise.AliasHz ? Figure(*noise.AliasHz) : QJsonValue()},
        {"images_hz", images},
        {"sqnr_theory_db", Figure(noise.SqnrTheoryDb)},
        {"snr_measured_db", Figure(noise.SnrMeasuredDb)},
        {"clipped_samples", noise.MeasuredSamples ? QJsonValue(qint64(noise.ClippedSamples)) : QJsonValue()},
        {"error_over_samples", Figure(r.ErrorOverSamples)},
    };
    for (const LabReadoutRow& row : kLabReadoutRows)
        readouts.insert(QString::fromUtf8(row.JsonKey.data(), qsizetype(row.JsonKey.size())), Figure(r.*row.Figure));
    QJsonArray partials;
    for (const dsp::PartialLanding& p : signal.Partials)
        partials.append(QJsonObject{{"hz", Figure(p.Hz)}, {"level_db", Figure(p.LevelDb)}, {"alias_hz", Figure(p.AliasHz)}});
    readouts.insert("partial_count", qint64(signal.PartialCount));
    readouts.insert("partials", partials);
    readouts.insert("aliases_in_band",
        signal.AliasesInBand ? QJsonValue(qint64(*signal.AliasesInBand)) : QJsonValue());
    readouts.insert("sinad_db", Figure(signal.SinadDb));
    const QByteArray text = QJsonDocument(readouts).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
    return FinishStandardOutput("corvelle-render", 0, kExitWrite);
}

// A line on standard error that tells how far a sound has come while it takes more than a
// second: only on a terminal, never with --quiet, redrawn at most ten times a second.
class SoundProgress {
public:
    explicit SoundProgress(bool quiet) : shown_(!quiet && ::isatty(STDERR_FILENO) == 1) {}

    void Report(std::size_t made, std::size_t frames)
    {
        if (!shown_ || frames == 0)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now - start_ < std::chrono::seconds(1) || (drawn_ && now - last_ < std::chrono::milliseconds(100)))
            return;
        last_ = now;
        drawn_ = true;
        std::fprintf(stderr, "\rcorvelle-render: making the sound, %3d%%", int(100.0 * double(made) / double(frames)));
        std::fflush(stderr);
    }
    // Ends the line, so that what follows starts on one of its own.
    void End(bool complete)
    {
        if (drawn_)
            std::fprintf(stderr, complete ? "\rcorvelle-render: making the sound, 100%%\n" : "\n");
        drawn_ = false;
    }

private:
    bool shown_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now(), last_;
};

int WriteSound(const SignalParameters& params, const Options& options)
{
    LabSoundRequest request;
    request.Kind = *options.sound;
    request.Seconds = options.seconds;
    request.DeviceRateHz = options.rate;
    request.ErrorGainDb = options.errorGainDb;
    if (options.sweep) {
        request.Sweep = options.sweep;
        request.Sweep->Seconds = options.seconds;
    }
    if (const LabSoundAdvice advice = AdviseLabSound(params, options.labSettings, request); !advice.Playable && request.Sweep) {
        return UsageError(advice.Message);
    } else if (!advice.Playable) {
        const double f = dsp::SoundMainFrequencyHz(LabTone(params), request.Kind);
        return UsageError("the sound's main frequency, " + JsonNumber(f) + " Hz, is above half of --rate "
            + std::to_string(options.rate) + ": it cannot be written");
    }
    // The sound goes to the file a block at a time as it is made, the file whole or not at
    // all. Without --wav the format follows the whole sound's level: its samples are kept
    // (8 bytes each, not the many more that making them takes) and written at the end.
    WholeFileWrite file(options.output);
    const auto cannotWrite = [&options](const std::string& reason) {
        std::fprintf(stderr, "corvelle-render: cannot write %s: %s\n", options.output.c_str(), reason.c_str());
        return kExitWrite;
    };
    if (!file.Ok())
        return cannotWrite(file.Finish().Reason);
    SoundProgress progress(options.quiet);
    std::size_t clipped = 0, frames = 0;
    try {
        const auto maker = LabSoundMaker(params, options.labSettings, request);
        frames = maker->Frames();
        std::vector<double> block(std::size_t(1) << 16);
        const auto next = [&] {
            const std::size_t n = maker->Next(block.data(), block.size());
            block.resize(n);
            CheckLabSoundBlock(block.data(), n);
            clipped += dsp::ClipToFullScale(block);
            progress.Report(maker->Made(), frames);
            return n;
        };
        const auto rate = std::uint32_t(options.rate);
        if (options.wav) {
            dsp::WavWriter wav(file, rate, *options.wav);
            while (const std::size_t n = next())
                if (!wav.Write(block.data(), n))
                    break;
            wav.Close();
        } else {
            std::vector<double> samples;
            samples.reserve(frames);
            while (next())
                samples.insert(samples.end(), block.begin(), block.end());
            dsp::WavWriter wav(file, rate, dsp::WavFormatFor(samples));
            if (wav.Write(samples.data(), samples.size()))
                wav.Close();
        }
    } catch (const std::bad_alloc&) {
        progress.End(false);
        file.Abandon();
        return cannotWrite("not enough memory for the sound");
    } catch (const Exception& e) {
        progress.End(false);
        file.Abandon();
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return kExitFault;
    }
    progress.End(true);
    const FileWriteResult written = file.Finish();
    if (!written)
        return cannotWrite(written.Reason);
    if (clipped > 0)
        std::fprintf(stderr, "corvelle-render: %zu of %zu samples clipped at full scale\n", clipped, frames);
    return 0;
}

// A line on standard error while a picture takes more than a second to paint, only on a
// terminal and never with --quiet: a paint is one call, so a thread of its own says that it
// is still at work, and the line is ended when the paint is. Without a thread to be had (a
// process limit) the picture is painted without it.
class PictureProgress {
public:
    explicit PictureProgress(bool quiet)
    {
        if (quiet || ::isatty(STDERR_FILENO) != 1)
            return;
        try {
            watch_ = std::thread([this] {
                std::unique_lock<std::mutex> lock(mutex_);
                if (!done_.wait_for(lock, std::chrono::seconds(1), [this] { return finished_; })) {
                    std::fputs("corvelle-render: painting the picture...", stderr);
                    std::fflush(stderr);
                    drawn_ = true;
                }
            });
        } catch (const std::system_error&) {
        }
    }
    ~PictureProgress()
    {
        if (!watch_.joinable())
            return;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        watch_.join();
        if (drawn_)
            std::fputc('\n', stderr);
    }
    PictureProgress(const PictureProgress&) = delete;
    PictureProgress& operator=(const PictureProgress&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    bool drawn_ = false;
    std::thread watch_;
};

// The picture's format: the one --format names, or else the one that the file's extension
// names, or else PNG.
FigureFormat PictureFormat(const Options& options)
{
    return options.format.value_or(FigureFormatOfFileName(options.output).value_or(FigureFormat::Png));
}

// Paints the view asked for on a new picture and writes it in its format; a fault while
// painting writes the picture as far as it was drawn.
int WritePicture(const SignalParameters& params, const Options& options, int argc, char** argv)
{
    // The lab's views write their labels, whose glyphs need the toolkit's fonts, and so does a
    // PDF: on Qt's offscreen platform, so that no display is needed.
    const FigureFormat format = PictureFormat(options);
    std::unique_ptr<QGuiApplication> glyphs;
    if (options.view != FigureView::Main || format == FigureFormat::Pdf) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        glyphs = std::make_unique<QGuiApplication>(argc, argv);
    }

    FigureRequest request;
    request.View = options.view;
    request.Width = options.width;
    request.Height = options.height;
    request.Params = params;
    request.Settings = options.labSettings;
    FigureBytes figure;
    {
        const PictureProgress progress(options.quiet);
        figure = MakeFigure(request, format);
    }
    // The file is made in memory and then written whole, so that a file that cannot be
    // written is never left half done; a fault while painting writes the picture as far as
    // it was drawn.
    if (!figure.Problem.empty()) {
        std::fprintf(stderr, "corvelle-render: cannot write %s: %s\n", options.output.c_str(), figure.Problem.c_str());
        return kExitWrite;
    }
    if (!figure.Fault.empty())
        std::fprintf(stderr, "%s\n", figure.Fault.c_str());
    const FileWriteResult written = WriteFileWhole(options.output, figure.Bytes);
    if (!written) {
        std::fprintf(stderr, "corvelle-render: cannot write %s: %s\n", options.output.c_str(),
            written.Reason.c_str());
        return kExitWrite;
    }
    return figure.Fault.empty() ? 0 : kExitFault;
}

} // namespace

int main(int argc, char** argv)
{
    // Past a file-size limit a write then fails with its reason instead of killing the tool.
    std::signal(SIGXFSZ, SIG_IGN);
    Options options;
    if (const auto status = Parse(argc, argv, options))
        return *status;
    // A sweep lasts 10 s unless told.
    if (options.sweep && !options.secondsGiven)
        options.seconds = 10.0;
    // The recording first: one that cannot be read writes nothing, not even the set-up.
    if (!options.input.empty()) {
        const dsp::RecordingRead read = dsp::ReadRecording(options.input, options.channel);
        if (!read.Recording)
            return UsageError(options.inputFrom + (options.inputFrom == "--input" ? " " : ": ") + read.Problem);
        options.labSettings.Recording = read.Recording;
    }
    if (!options.saveSetup.empty()) {
        Setup setup;
        setup.Main = options.inputs;
        setup.Lab = options.labSettings;
        setup.Input = options.input;
        setup.Channel = options.channel;
        if (const FileWriteResult written = WriteSetupFile(options.saveSetup, setup); !written) {
            std::fprintf(stderr, "corvelle-render: cannot write %s: %s\n", options.saveSetup.c_str(),
                written.Reason.c_str());
            return kExitWrite;
        }
        if (options.output.empty() && !options.measure)
            return 0;
    }

    // The record as the main window holds it before its first reading.
    SignalParameters params;
    try {
        ReadParameters(params, options.inputs);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return kExitFault;
    }
    // A cutoff or a spectrum limit above 100 x the sample rate is brought down to it, as in the lab.
    BoundLabSettings(options.labSettings, params);
    if (!options.input.empty()) {
        const std::string problem = LabSettingsProblem(options.labSettings);
        if (!problem.empty())
            return UsageError(problem);
    }

    if (options.measure)
        return Measure(params, options.labSettings);
    if (options.sound) {
        if (const auto problem = SoundRangeProblem(params, options))
            return UsageError(*problem);
        return WriteSound(params, options);
    }
    return WritePicture(params, options, argc, argv);
}
