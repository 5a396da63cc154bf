#pragma once
// Sounds as WAV files (RIFF, one channel), encoded in memory by libsndfile: 16-bit or
// 24-bit PCM, or 32-bit float.

#include "platform_base/FileWrite.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dsp {

enum class WavFormat {
    Pcm16, // full scale is 32767, each value rounded to nearest
    Pcm24, // full scale is 8388607, each value rounded to nearest
    Float, // 32-bit IEEE float, full scale 1.0
};

// "pcm16", "pcm24", "float", and back (nullopt for any other text).
std::string_view WavFormatName(WavFormat format);
std::optional<WavFormat> WavFormatNamed(std::string_view name);
// What the file says of its samples: "16-bit", "24-bit" or "32-bit float".
std::string_view WavFormatText(WavFormat format);

// The format that holds the samples: 16 bits when their RMS is at least -80 dB relative
// to a full-scale sine (1 / sqrt 2), 24 bits when it is at least -128 dB, 32-bit float
// below; each keeps the sound at least 18 dB above its own rounding noise (about -98 dB
// and -146 dB). Silence, and no samples at all, are 16 bits.
inline constexpr double kPcm16LowestRmsDb = -80.0;
inline constexpr double kPcm24LowestRmsDb = -128.0;
WavFormat WavFormatFor(const std::vector<double>& samples);

// The bytes of a mono WAV file of the samples (full scale -1 to +1) at sampleRateHz.
// Values beyond full scale are brought to it, NaN to 0. The format's sizes are 32 bits:
// at most kMaxWavSamples samples. Throws std::bad_alloc when memory runs out.
inline constexpr std::size_t kMaxWavSamples = (0xFFFFFFFFu - 80u) / 4u;
std::string EncodeWav(const std::vector<double>& samples, std::uint32_t sampleRateHz, WavFormat format);

// A mono WAV file written into a whole-or-nothing file as its samples are made, each
// sample as EncodeWav gives it: the same bytes as EncodeWav of all the samples, without
// holding them. Write and Close return false once the file has failed (its Finish then
// says why) or the samples are more than kMaxWavSamples; Close completes the header, and
// the file is put in place by its own Finish.
class WavWriter {
public:
    WavWriter(WholeFileWrite& file, std::uint32_t sampleRateHz, WavFormat format);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool Write(const double* samples, std::size_t count);
    bool Close();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace dsp
