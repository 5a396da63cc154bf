#pragma once
// A 16-bit PCM WAV file written byte by byte, so that a test makes the recording it opens
// without a sound library: `frames` holds the channels' samples interleaved.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace wavwriter {

inline void Write(const std::string& path, int channels, int rateHz, const std::vector<std::int16_t>& frames)
{
    std::string bytes;
    const auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes += char((value >> (8 * i)) & 0xFF);
    };
    const auto data = std::uint32_t(frames.size() * 2);
    bytes += "RIFF";
    put(36 + data, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2); // PCM
    put(std::uint32_t(channels), 2);
    put(std::uint32_t(rateHz), 4);
    put(std::uint32_t(rateHz * channels * 2), 4);
    put(std::uint32_t(channels * 2), 2);
    put(16, 2);
    bytes += "data";
    put(data, 4);
    for (const std::int16_t sample : frames)
        put(std::uint16_t(sample), 2);
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace wavwriter
