#pragma once
// A mono WAV file read back by hand, chunk by chunk, as a player would: the RIFF header,
// the format chunk (PCM of 16 or 24 bits, or 32-bit IEEE float) and the data chunk, the
// other chunks stepped over. PCM samples are scaled by the format's largest code (32767,
// 8388607), so that a value v written as round(v x code) reads back within half a code.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

struct WavFile {
    std::uint32_t formatTag = 0; // 1 PCM, 3 float
    std::uint32_t channels = 0, rateHz = 0, bits = 0;
    std::vector<double> samples;
};

inline std::uint32_t LittleEndian(std::string_view b, std::size_t at, int size)
{
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | std::uint8_t(b[at + std::size_t(i)]);
    return v;
}

inline WavFile ReadWavFile(std::string_view bytes)
{
    WavFile wav;
    EXPECT_GE(bytes.size(), 12u);
    if (bytes.size() < 12)
        return wav;
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(LittleEndian(bytes, 4, 4), bytes.size() - 8);
    EXPECT_EQ(bytes.substr(8, 4), "WAVE");
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string_view id = bytes.substr(at, 4);
        const std::uint32_t size = LittleEndian(bytes, at + 4, 4);
        EXPECT_LE(at + 8 + size, bytes.size()) << id;
        if (id == "fmt ") {
            wav.formatTag = LittleEndian(bytes, at + 8, 2);
            wav.channels = LittleEndian(bytes, at + 10, 2);
            wav.rateHz = LittleEndian(bytes, at + 12, 4);
            wav.bits = LittleEndian(bytes, at + 22, 2);
            const std::uint32_t frame = wav.channels * wav.bits / 8;
            EXPECT_EQ(LittleEndian(bytes, at + 16, 4), wav.rateHz * frame); // bytes per second
            EXPECT_EQ(LittleEndian(bytes, at + 20, 2), frame);
        } else if (id == "data") {
            const std::size_t width = wav.bits / 8;
            EXPECT_TRUE(width == 2 || width == 3 || width == 4) << wav.bits;
            for (std::size_t i = 0; width > 1 && i + width <= size; i += width) {
                const std::size_t p = at + 8 + i;
                if (wav.formatTag == 3 && width == 4) {
                    const std::uint32_t raw = LittleEndian(bytes, p, 4);
                    float f;
                    std::memcpy(&f, &raw, 4);
                    wav.samples.push_back(f);
                } else if (width == 3) {
                    // Sign-extended from the top byte.
                    const auto code = std::int32_t(LittleEndian(bytes, p, 3) << 8) / 256;
                    wav.samples.push_back(double(code) / 8388607.0);
                } else {
                    wav.samples.push_back(double(std::int16_t(LittleEndian(bytes, p, 2))) / 32767.0);
                }
            }
        }
        at += 8 + size + (size & 1);
    }
    return wav;
}
