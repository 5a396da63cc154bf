#include "dsp/Recording.h"

#include "dsp/Bessel.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string_view>

namespace dsp {

namespace {

// The Kaiser window over |x| <= 1, tabulated over y = x^2 and read by linear
// interpolation, as the reconstruction's sinc reads its own.
class RecordingWindow {
public:
    static const RecordingWindow& Instance()
    {
        static const RecordingWindow window;
        return window;
    }
    double At(double x) const
    {
        const double y = x * x;
        if (!(y < 1.0))
            return y == 1.0 ? values_.back() : 0.0;
        const double position = y * kIntervals;
        const auto i = std::size_t(position);
        return values_[i] + (values_[i + 1] - values_[i]) * (position - double(i));
    }

private:
    static constexpr std::size_t kIntervals = 1 << 14;
    RecordingWindow() : values_(kIntervals + 1)
    {
        const double peak = BesselI0(kRecordingKaiserBeta);
        for (std::size_t i = 0; i <= kIntervals; ++i)
            values_[i] = BesselI0(kRecordingKaiserBeta * std::sqrt(1.0 - double(i) / kIntervals)) / peak;
    }
    std::vector<double> values_;
};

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
    const RecordingWindow& window = RecordingWindow::Instance();
    const auto k = std::int64_t(whole);
    double sum = 0.0;
    for (std::int64_t m = std::max<std::int64_t>(k - kRecordingTaps + 1, 0);
         m <= std::min<std::int64_t>(k + kRecordingTaps, std::int64_t(Samples.size()) - 1); ++m) {
        const double d = position - double(m);
        const double x = std::numbers::pi * band * d;
        const double sinc = x == 0.0 ? 1.0 : std::sin(x) / x;
        sum += Samples[std::size_t(m)] * band * sinc * window.At(d / double(kRecordingTaps));
    }
    return sum;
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
