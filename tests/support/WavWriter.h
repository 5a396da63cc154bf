#pragma once
// A 16-bit PCM WAV file written byte by byte, so that a test makes the recording it opens
// without a sound library: `frames` holds the channels' samples interleaved.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace wavwriter {

// The bytes of a 16-bit PCM WAV file: its header, which says that `declared` bytes of data
// follow (the hostile files of the tests say more than they hold), then data.
inline std::string Bytes(int channels, int rateHz, std::uint32_t declared, const std::string& data)
{
    std::string bytes;
    const auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes += char((value >> (8 * i)) & 0xFF);
    };
    const auto align = std::uint32_t((channels > 1 ? channels : 1) * 2);
    bytes += "RIFF";
    put(36 + declared, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2); // PCM
    put(std::uint32_t(channels), 2);
    put(std::uint32_t(rateHz), 4);
    put(std::uint32_t(rateHz) * align, 4);
    put(align, 2);
    put(16, 2);
    bytes += "data";
    put(declared, 4);
    return bytes + data;
}

inline void Write(const std::string& path, int channels, int rateHz, const std::vector<std::int16_t>& frames)
{
    std::string data;
    for (const std::int16_t sample : frames) {
        data += char(std::uint16_t(sample) & 0xFF);
        data += char(std::uint16_t(sample) >> 8);
    }
    std::ofstream(path, std::ios::binary) << Bytes(channels, rateHz, std::uint32_t(data.size()), data);
}

} // namespace wavwriter
