/*
 * Turns floating-point samples into WAV file bytes in two separate steps: ToPcm16 scales and clips
 * them to 16-bit values, then EncodeWav16Mono puts the header before them, writing every number
 * through PutLittleEndian.
 */
#include "dsp/Wav.h"

#include <cassert>
#include <cmath>

namespace dsp {

namespace {

// Low byte first: 44100 (0xAC44) in four bytes gives 44 AC 00 00.
void PutLittleEndian(std::string& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(char((value >> (8 * i)) & 0xFF));
}

} // namespace

std::vector<std::int16_t> ToPcm16(const std::vector<double>& samples)
{
    std::vector<std::int16_t> pcm;
    pcm.reserve(samples.size());
    for (double v : samples) {
        double scaled = std::round(v * 32767.0);
        // Must come before the clipping: fmax ignores a NaN and would turn it into -32768.
        if (std::isnan(scaled))
            scaled = 0.0;
        scaled = std::fmin(32767.0, std::fmax(-32768.0, scaled));
        pcm.push_back(std::int16_t(scaled));
    }
    return pcm;
}

std::string EncodeWav16Mono(const std::vector<std::int16_t>& samples, std::uint32_t sampleRateHz)
{
    assert(samples.size() <= kMaxWavSamples);
    const auto dataBytes = std::uint32_t(samples.size() * 2);
    std::string bytes;
    bytes.reserve(44 + dataBytes);
    bytes += "RIFF";
    // The RIFF size leaves out its own first eight bytes, hence 44 - 8 = 36; at kMaxWavSamples the
    // sum is 4294967294, which still fits 32 bits.
    PutLittleEndian(bytes, 36 + dataBytes, 4);
    bytes += "WAVE";
    bytes += "fmt ";
    PutLittleEndian(bytes, 16, 4);             // the format chunk's size
    PutLittleEndian(bytes, 1, 2);              // PCM
    PutLittleEndian(bytes, 1, 2);              // one channel
    PutLittleEndian(bytes, sampleRateHz, 4);
    PutLittleEndian(bytes, sampleRateHz * 2, 4); // bytes per second
    PutLittleEndian(bytes, 2, 2);              // bytes per frame
    PutLittleEndian(bytes, 16, 2);             // bits per sample
    bytes += "data";
    PutLittleEndian(bytes, dataBytes, 4);
    for (std::int16_t s : samples)
        PutLittleEndian(bytes, std::uint16_t(s), 2);
    return bytes;
}

} // namespace dsp
