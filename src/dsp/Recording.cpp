#include "dsp/Recording.h"

#include "dsp/Fft.h"
#include "dsp/Reconstruction.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <complex>
#include <cstring>
#include <mutex>
#include <numbers>
#include <string_view>

namespace dsp {

namespace {

// The recording's window is the sinc's, read from the same table.
static_assert(kRecordingKaiserBeta == kSincKaiserBeta);

std::string Refused(const std::string& path, std::string_view reason) { return path + ": " + std::string(reason); }

// Why a file that libsndfile would not open is refused, where its own words say too little:
// an empty file, and a WAV file whose format chunk gives no channels or a rate of 0.
std::string OwnReason(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return "";
    unsigned char head[4096];
    const std::size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (n == 0)
        return "the file is empty";
    const auto u16 = [&](std::size_t at) { return unsigned(head[at]) | unsigned(head[at + 1]) << 8; };
    const auto u32 = [&](std::size_t at) { return u16(at) | std::uint32_t(u16(at + 2)) << 16; };
    if (n < 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return "";
    for (std::size_t at = 12; at + 8 <= n;) {
        const std::uint32_t size = u32(at + 4);
        if (std::memcmp(head + at, "fmt ", 4) == 0 && at + 16 <= n) {
            if (u16(at + 10) == 0)
                return "the file has no channels";
            if (at + 16 <= n && u32(at + 12) == 0)
                return "the file has a sample rate of 0 Hz";
            return "";
        }
        at += 8 + std::size_t(size) + (size & 1);
    }
    return "";
}

} // namespace

double Recording::ValueAt(double timeSeconds, double cutoffHz) const
{
    if (Samples.empty() || !(RateHz > 0.0))
        return 0.0;
    const double position = timeSeconds * RateHz;
    const double last = double(Samples.size() - 1);
    if (!(position > -double(kRecordingTaps) && position < last + double(kRecordingTaps)))
        return std::isnan(position) ? position : 0.0;
    // The cutoff as a share of the rate: 2 fc / rate, at most 1.
    const double band = cutoffHz > 0.0 && cutoffHz < RateHz * 0.5 ? 2.0 * cutoffHz / RateHz : 1.0;
    const double whole = std::floor(position);
    // At a sample instant, that sample (silence before the first and after the last).
    if (band == 1.0 && position == whole)
        return whole >= 0.0 && whole <= last ? Samples[std::size_t(whole)] : 0.0;
    const auto k = std::int64_t(whole);
    const std::int64_t from = std::max<std::int64_t>(k - kRecordingTaps + 1, 0);
    const std::int64_t to = std::min<std::int64_t>(k + kRecordingTaps, std::int64_t(Samples.size()) - 1);
    double sum = 0.0;
    if (band == 1.0) {
        // sin(pi (position - m)) is +/- sin(pi x the fraction), by the parity of k - m.
        const double fraction = position - whole;
        const double s = std::sin(std::numbers::pi * fraction) / std::numbers::pi;
        for (std::int64_t m = from; m <= to; ++m) {
            const double d = position - double(m);
            const double sinc = ((k - m) % 2 == 0 ? s : -s) / d;
            sum += Samples[std::size_t(m)] * sinc * SincKaiserWindow(d / double(kRecordingTaps));
        }
        return sum;
    }
    for (std::int64_t m = from; m <= to; ++m) {
        const double d = position - double(m);
        const double x = std::numbers::pi * band * d;
        const double sinc = x == 0.0 ? 1.0 : std::sin(x) / x;
        sum += Samples[std::size_t(m)] * band * sinc * SincKaiserWindow(d / double(kRecordingTaps));
    }
    return sum;
}

namespace {

// The samples through a windowed sinc whose transition band ends at cutoffHz, by
// overlap-add of FFT blocks.
std::vector<double> Brickwalled(const std::vector<double>& x, double rateHz, double cutoffHz)
{
    constexpr std::size_t kTaps = kBrickwallTaps;
    constexpr std::size_t kLength = std::size_t(1) << 16; // the transform's
    constexpr std::size_t kBlock = kLength - 2 * kTaps;   // the input's samples a block
    // The Kaiser window's stopband attenuation A for its beta (beta = 0.1102 (A - 8.7)) and
    // its transition band (A - 8) / (2.285 x 2 pi x its length), as a share of the rate; the
    // sinc's own cutoff lies 0.6 of that band below cutoffHz, so that all of it stands below.
    const double attenuation = kRecordingKaiserBeta / 0.1102 + 8.7;
    const double transition = (attenuation - 8.0) / (2.285 * 2.0 * std::numbers::pi * double(2 * kTaps));
    const double band = 2.0 * (cutoffHz / rateHz - 0.6 * transition);
    std::vector<double> out(x.size(), 0.0);
    if (!(band > 0.0))
        return out;
    std::vector<std::complex<double>> h(kLength);
    for (std::size_t j = 0; j <= 2 * kTaps; ++j) {
        const double d = double(j) - double(kTaps);
        const double a = std::numbers::pi * band * d;
        h[j] = band * (a == 0.0 ? 1.0 : std::sin(a) / a) * SincKaiserWindow(d / double(kTaps + 1));
    }
    const std::vector<std::complex<double>> response = ForwardFft(h);
    std::vector<std::complex<double>> block(kLength);
    for (std::size_t start = 0; start < x.size(); start += kBlock) {
        std::fill(block.begin(), block.end(), 0.0);
        for (std::size_t i = 0; i < kBlock && start + i < x.size(); ++i)
            block[i] = x[start + i];
        std::vector<std::complex<double>> spectrum = ForwardFft(block);
        // The inverse transform as the conjugate of the forward one of the conjugate.
        for (std::size_t i = 0; i < kLength; ++i)
            spectrum[i] = std::conj(spectrum[i] * response[i]);
        const std::vector<std::complex<double>> y = ForwardFft(spectrum);
        // Output i of the block is sample start + i - kTaps of the whole.
        for (std::size_t i = 0; i < kLength; ++i) {
            const auto n = std::int64_t(start + i) - std::int64_t(kTaps);
            if (n >= 0 && std::size_t(n) < out.size())
                out[std::size_t(n)] += y[i].real() / double(kLength);
        }
    }
    return out;
}

} // namespace

std::shared_ptr<const Recording> BrickwallRecording(const std::shared_ptr<const Recording>& recording, double cutoffHz)
{
    if (!recording || !(cutoffHz > 0.0) || !(cutoffHz < recording->RateHz * 0.5)
        || (recording->BandHz > 0.0 && recording->BandHz <= cutoffHz))
        return recording;
    struct Entry {
        std::weak_ptr<const Recording> Source;
        const Recording* Raw;
        double CutoffHz;
        std::shared_ptr<const Recording> Result;
    };
    static std::mutex mutex;
    static std::vector<Entry> cache; // the last used last
    constexpr std::size_t kKept = 4;
    const std::lock_guard<std::mutex> lock(mutex);
    std::erase_if(cache, [](const Entry& e) { return e.Source.expired(); });
    for (auto it = cache.begin(); it != cache.end(); ++it)
        if (it->Raw == recording.get() && it->CutoffHz == cutoffHz && it->Source.lock() == recording) {
            Entry e = *it;
            cache.erase(it);
            cache.push_back(e);
            return e.Result;
        }
    auto filtered = std::make_shared<Recording>();
    filtered->RateHz = recording->RateHz;
    filtered->Name = recording->Name;
    filtered->Channels = recording->Channels;
    filtered->Mixed = recording->Mixed;
    filtered->Channel = recording->Channel;
    filtered->BandHz = cutoffHz;
    filtered->Samples = Brickwalled(recording->Samples, recording->RateHz, cutoffHz);
    if (cache.size() == kKept)
        cache.erase(cache.begin());
    cache.push_back(Entry{recording, recording.get(), cutoffHz, filtered});
    return filtered;
}

RecordingRead ReadRecording(const std::string& path, int channel)
{
    RecordingRead result;
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        const std::string said = sf_strerror(nullptr);
        const std::string own = OwnReason(path);
        result.Problem = Refused(path, own.empty() ? "the file cannot be read as a sound: " + said : own);
        return result;
    }
    const auto close = [&](std::string problem) {
        sf_close(file);
        result.Problem = Refused(path, problem);
        return result;
    };
    if (info.channels < 1)
        return close("the file has no channels");
    if (!(info.samplerate > 0))
        return close("the file has a sample rate of " + std::to_string(info.samplerate) + " Hz");
    if (info.frames <= 0)
        return close("the file holds no samples");
    if (std::uint64_t(info.frames) > kMaxRecordingFrames)
        return close("the file holds " + std::to_string(info.frames) + " samples, more than the "
            + std::to_string(kMaxRecordingFrames) + " taken");
    if (channel < 0 || channel > info.channels)
        return close("the file has " + std::to_string(info.channels) + (info.channels == 1 ? " channel" : " channels")
            + ", no channel " + std::to_string(channel));
    // A chunk longer than the file is cut short by libsndfile, which then reads what is
    // there and notes in its log what the length should be.
    std::vector<char> log(16384, '\0');
    sf_command(file, SFC_GET_LOG_INFO, log.data(), int(log.size()) - 1);
    if (std::string_view(log.data()).find("should be") != std::string_view::npos)
        return close("the file is truncated: it is shorter than its header says");

    auto recording = std::make_shared<Recording>();
    recording->RateHz = double(info.samplerate);
    recording->Name = path;
    recording->Channels = std::size_t(info.channels);
    recording->Mixed = channel == 0;
    recording->Channel = channel;
    const auto channels = std::size_t(info.channels);
    const auto frames = std::size_t(info.frames);
    recording->Samples.reserve(frames);
    std::vector<double> block(4096 * channels);
    while (recording->Samples.size() < frames) {
        const sf_count_t n = sf_readf_double(file, block.data(), sf_count_t(4096));
        if (n <= 0)
            break;
        for (sf_count_t i = 0; i < n; ++i) {
            const double* frame = block.data() + std::size_t(i) * channels;
            double v = 0.0;
            if (channel == 0) {
                for (std::size_t c = 0; c < channels; ++c)
                    v += frame[c];
                v /= double(channels);
            } else {
                v = frame[channel - 1];
            }
            if (!std::isfinite(v))
                return close("the file holds a sample that is not a finite number");
            recording->Samples.push_back(v);
        }
    }
    if (sf_error(file) != SF_ERR_NO_ERROR)
        return close(std::string("the file could not be read to its end: ") + sf_strerror(file));
    if (recording->Samples.size() < frames)
        return close("the file is truncated: " + std::to_string(recording->Samples.size()) + " of its "
            + std::to_string(frames) + " samples could be read");
    sf_close(file);
    result.Recording = std::move(recording);
    return result;
}

} // namespace dsp
