#pragma once
// 16-bit PCM and the WAV file format (RIFF, one channel).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dsp {

// Each value (full scale -1 to +1) times 32767, rounded to nearest and clipped to the
// 16-bit range; NaN gives 0.
std::vector<std::int16_t> ToPcm16(const std::vector<double>& samples);

// The bytes of a 16-bit mono PCM WAV file: the 44-byte RIFF header, then the samples,
// little-endian. The format's sizes are 32 bits: at most kMaxWavSamples samples.
inline constexpr std::size_t kMaxWavSamples = (0xFFFFFFFFu - 36u) / 2u;
std::string EncodeWav16Mono(const std::vector<std::int16_t>& samples, std::uint32_t sampleRateHz);

} // namespace dsp
